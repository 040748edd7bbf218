/*
 * Feeds a caller's contact list to a Qt view as nine text columns, converting from Cp1252 only the
 * cell asked for. The caller changes the list first and then calls the matching notification; the
 * link flags are kept here and dropped on Reset.
 */
#include "contacts/ContactTable.h"

#include "contacts/ContactRules.h"
#include "platform/Cp1252.h"

namespace mirvalo {

namespace {
const char* const kHeaders[] = {"Kategorie", "Name", "Vorname", "Ort", "Telefon 1", "Telefon2", "email", "M", "V"};
} // namespace

ContactTableModel::ContactTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ContactTableModel::Reset(const TKontakteRecList* contacts) {
    beginResetModel();
    contacts_ = contacts;
    linked_.clear();
    endResetModel();
}

void ContactTableModel::RowAppended() {
    // The contact must already be in the list: with five contacts after the addition, row 4 is
    // announced.
    const int row = rowCount() - 1;
    beginInsertRows({}, row, row);
    endInsertRows();
}

void ContactTableModel::RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, 8));
}

void ContactTableModel::SetLinked(std::vector<char> linked) {
    linked_ = std::move(linked);
    // Only column 8 depends on the flags. Without rows there is no valid index to announce.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 8), index(rowCount() - 1, 8));
    }
}

int ContactTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children, which keeps a tree view flat.
    return parent.isValid() || contacts_ == nullptr ? 0 : contacts_->Count();
}

int ContactTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 9;
}

QVariant ContactTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const bool linked = row < linked_.size() && linked_[row] != 0;
    const auto cells = ContactRowTexts((*contacts_)[index.row()], linked);
    return FromCp1252(cells[static_cast<std::size_t>(index.column())]);
}

QVariant ContactTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 9) {
        return QString::fromLatin1(kHeaders[section]);
    }
    return {};
}

} // namespace mirvalo
