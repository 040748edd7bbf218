/*
 * Serves the rows of a list window to its table view without keeping texts of its own. Each
 * request reads the referenced entries and the password afresh, so a cell follows their state at
 * that moment. The model does not change the entries; their holder does so and tells the model
 * through the notification methods, whose order relative to the change matters. Display texts,
 * state images and the right to drag come from the shared row functions.
 */
#include "views/ListFormModel.h"
#include "views/ReminderRules.h"

#include "platform/Cp1252.h"
#include "views/ListRows.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace mirvalo {

namespace {

// The order is that of the cells from ListRowTexts; both must change together, along with the
// column count 9.
const char* const kHeaders[] = {
    "      Datum von - bis", "Zeit von - bis", "Termin", "Z", "P", "M", "K", "V", "Besitzer"};

// The five state images of reminder rows: overdue, yesterday, today, tomorrow, later.
const QIcon& StateIcon(int image) {
    // Drawn once, on the first call, and kept for later ones. QPixmap needs the GUI application to
    // exist by then.
    static const std::array<QIcon, 5> icons = [] {
        const std::array<QColor, 5> colours = {QColor(200, 0, 0), QColor(240, 120, 0), QColor(230, 200, 0),
                                               QColor(0, 160, 0), QColor(0, 90, 200)};
        std::array<QIcon, 5> out;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(colours[i]);
            p.setPen(Qt::black);
            p.drawEllipse(2, 2, 11, 11);
            out[i] = QIcon(pm);
        }
        return out;
    }();
    // No range check here: image must be 0 to 4, and the caller has already sorted out -1.
    return icons[static_cast<std::size_t>(image)];
}

} // namespace

ListTableModel::ListTableModel(const TKalRecList& entries, const std::vector<char>& updated,
                               const std::string& password, int kind, QObject* parent)
    : QAbstractTableModel(parent), entries_(entries), updated_(updated), password_(password), kind_(kind) {}

// The entries are already exchanged when this is called; the reset makes the view drop its indexes
// and selection and read all again.
void ListTableModel::ResetAll() {
    beginResetModel();
    endResetModel();
}

// Call it after the entries were appended, with count at least 1. With 10 entries of which 2 are
// new, it reports rows 8 to 9.
void ListTableModel::Appended(int count) {
    const int last = entries_.Count() - 1;
    beginInsertRows({}, last - count + 1, last);
    endInsertRows();
}

void ListTableModel::Changed(int row) {
    emit dataChanged(index(row, 0), index(row, 8));
}

// Must come before the entry is erased, with AfterRemove following the erasure; the view's row
// bookkeeping relies on this pair.
void ListTableModel::BeforeRemove(int row) {
    beginRemoveRows({}, row, row);
}

void ListTableModel::AfterRemove() {
    endRemoveRows();
}

int ListTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no children, since this is a flat table.
    return parent.isValid() ? 0 : entries_.Count();
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 9;
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.Count()) {
        return {};
    }
    const TKalRec& rec = entries_[index.row()];
    if (role == Qt::DisplayRole) {
        // The marks may be fewer than the entries; a row without a mark counts as not updated.
        const bool updated =
            static_cast<std::size_t>(index.row()) < updated_.size() && updated_[static_cast<std::size_t>(index.row())];
        // All nine texts are built for one cell, but only the requested one is converted.
        return FromCp1252(ListRowTexts(rec, password_, updated)[static_cast<std::size_t>(index.column())]);
    }
    if (role == Qt::AccessibleDescriptionRole && (kind_ == kListReminder || kind_ == kListOverdue)) {
        // The state image of a reminder row, in words.
        return ReminderUrgencyText(rec.DaysAway, kind_ == kListOverdue ? kReminderOverdue : kReminderDue);
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        // A negative image means the list shows none, and the cell stays without decoration.
        const int image = ListStateImage(kind_, rec.DaysAway);
        if (image >= 0) {
            return StateIcon(image);
        }
    }
    return {};
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= entries_.Count()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // CanStartDrag asks the same question, so the view and the form agree on which rows can be
    // dragged.
    if (Draggable(entries_[index.row()], password_)) {
        f |= Qt::ItemIsDragEnabled;
    }
    return f;
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < 9) {
        if (role == Qt::DisplayRole) {
            return QString::fromLatin1(kHeaders[section]);
        }
        if (role == Qt::TextAlignmentRole && section == 0) {
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        }
    }
    return {};
}

} // namespace mirvalo
