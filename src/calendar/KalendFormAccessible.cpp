/*
 * Presents the painted month grid to assistive technology as a table with a cell for each day
 * shown. A factory, installed from the paint box's constructor, makes the table object when Qt
 * asks for one. The table creates cells on demand and keeps them until it is destroyed. A cell
 * stores just its index and looks the day up in the form's list of shown days at each question, so
 * paging needs no new cells. That index ties cells, shown days and the cursor together and must
 * mean the same in all three.
 */
#include "calendar/KalendFormAccessible.h"

#include "calendar/KalendForm.h"
#include "platform/DateFormat.h"

#include <QAccessible>

namespace mirvalo {

namespace {

// One day of the grid. It knows only the table and its index; everything it
// says it asks the window for, so it stays right when the months change.
class TKalendDayAccessible : public QAccessibleInterface,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
public:
    TKalendDayAccessible(TKalendPaintBox* box, int index) : box_(box), index_(index) {}

    // A cell outlives the day it stands for: when fewer months show, indexes past the end become
    // invalid, and they are valid again once the list is long enough.
    bool isValid() const override { return Day() != nullptr; }
    // A day is not a QObject, so Qt cannot find its interface through an object. That is why the
    // table registers each cell itself.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return box_ != nullptr ? box_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return box_ != nullptr ? QAccessible::queryAccessibleInterface(box_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Day() != nullptr) {
            return Form()->DayCellText(index_);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const TShownDay* d = Day();
        if (d == nullptr) {
            return {};
        }
        // The box is in the paint box's coordinates, while assistive technology expects screen
        // coordinates. Right and bottom are exclusive, so plain differences give the size.
        const QPoint topLeft = box_->mapToGlobal(QPoint(d->box.left, d->box.top));
        return QRect(topLeft, QSize(d->box.right - d->box.left, d->box.bottom - d->box.top));
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        // A cell without a day reports nothing but invalid; the questions to the form below need a
        // day that exists.
        if (Day() == nullptr) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.multiSelectable = true;
        const bool atCursor = Form()->CursorCell() == index_;
        // The cursor's cell is active all the time but focused only while the grid has the
        // keyboard, so no focus is claimed when another widget has it.
        s.focused = atCursor && box_->hasFocus();
        s.active = atCursor;
        s.selected = Form()->CellSelected(index_);
        s.invisible = !box_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface) {
            // The result is a void pointer, so the cast to the exact base has to happen here: with
            // several base classes each one may lie at a different address within the object.
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (t == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // The cell.
    bool isSelected() const override { return Day() != nullptr && Form()->CellSelected(index_); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return Day() != nullptr ? Day()->column : -1; }
    int rowIndex() const override { return Day() != nullptr ? Day()->row : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Pressing a day lists it, as a click on it does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // The months may have changed since the action was offered, so the day is checked again
        // before it is opened.
        if (name == pressAction() && Day() != nullptr) {
            Form()->OpenDayCell(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {QStringLiteral("Return")}; }

private:
    // Uses box_ unchecked. Callers test Day() first, which is null once the paint box is gone.
    TKalendForm* Form() const { return box_->Form(); }
    // The pointer leads into the form's list and is good only until that list changes, so it is
    // fetched for each question and not stored.
    const TShownDay* Day() const {
        if (box_ == nullptr) {
            return nullptr;
        }
        const auto& days = Form()->ShownDayCells();
        return index_ >= 0 && index_ < static_cast<int>(days.size()) ? &days[static_cast<std::size_t>(index_)]
                                                                     : nullptr;
    }

    // Becomes null by itself when the paint box is destroyed, which turns a cell still held
    // elsewhere invalid and keeps it from using a dead widget.
    QPointer<TKalendPaintBox> box_;
    int index_;
};

// Qt asks the installed factories with a class name and the object. Null means "not mine" and lets
// Qt go on to other factories or base classes.
QAccessibleInterface* CalendarFactory(const QString& className, QObject* object) {
    auto* box = qobject_cast<TKalendPaintBox*>(object);
    if (box != nullptr && className == QLatin1String(TKalendPaintBox::staticMetaObject.className())) {
        return new TKalendAccessible(box);
    }
    return nullptr;
}

} // namespace

// Each paint box calls this, but the static is initialised once, so the factory is installed a
// single time however many calendars open.
void InstallCalendarAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&CalendarFactory);
        return true;
    }();
    (void)installed;
}

TKalendAccessible::TKalendAccessible(TKalendPaintBox* box) : QAccessibleWidget(box, QAccessible::Table) {}

// Registering handed the cells to Qt's cache, so they are deleted through their ids. A plain
// delete would leave the cache with entries for objects that no longer exist.
TKalendAccessible::~TKalendAccessible() {
    for (const QAccessible::Id id : cellIds_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

TKalendPaintBox* TKalendAccessible::Box() const {
    // The cast holds because the constructor accepts nothing but a TKalendPaintBox.
    return static_cast<TKalendPaintBox*>(widget());
}

TKalendForm* TKalendAccessible::Form() const {
    return Box()->Form();
}

// Adds the table to what a widget offers; other requests go to the base class.
void* TKalendAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

QString TKalendAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        return Form()->GridName();
    }
    if (t == QAccessible::Description) {
        return QStringLiteral("Strg+Pfeiltasten wählen einen Tag, mit Umschalt einen Bereich; Eingabe listet ihn");
    }
    return QAccessibleWidget::text(t);
}

// Counts the days shown, not the cells made, which may be fewer or, after the view shrinks, more.
int TKalendAccessible::childCount() const {
    return static_cast<int>(Form()->ShownDayCells().size());
}

QAccessibleInterface* TKalendAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // Fills the gap up to the index, so a cell's place in cells_ equals its index: asking for 30
    // first makes 31 cells. Later calls return the same object, which keeps its id stable for
    // assistive technology.
    while (static_cast<int>(cells_.size()) <= index) {
        auto* cell = new TKalendDayAccessible(Box(), static_cast<int>(cells_.size()));
        cells_.push_back(cell);
        cellIds_.push_back(QAccessible::registerAccessibleInterface(cell));
    }
    return cells_[static_cast<std::size_t>(index)];
}

int TKalendAccessible::indexOfChild(const QAccessibleInterface* c) const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i] == c) {
            // A cell left over from a wider view is no child at present: after narrowing from 59
            // days to 31, cell 40 gives -1.
            return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

// Takes screen coordinates. Points between the day boxes, on titles or on week numbers belong to
// no cell and give null.
QAccessibleInterface* TKalendAccessible::childAt(int x, int y) const {
    const QPoint p = Box()->mapFromGlobal(QPoint(x, y));
    const auto& days = Form()->ShownDayCells();
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i].box.Contains(p.x(), p.y())) {
            return child(static_cast<int>(i));
        }
    }
    return nullptr;
}

QAccessibleInterface* TKalendAccessible::focusChild() const {
    const int cell = Form()->CursorCell();
    return cell >= 0 ? child(cell) : nullptr;
}

// The table has holes: in a month that starts on a Friday the rows above it in the first column
// have no day, and null is returned for them.
QAccessibleInterface* TKalendAccessible::cellAt(int row, int column) const {
    const auto& days = Form()->ShownDayCells();
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i].row == row && days[i].column == column) {
            return child(static_cast<int>(i));
        }
    }
    return nullptr;
}

int TKalendAccessible::columnCount() const {
    return ShownColumns(Form()->View());
}

int TKalendAccessible::selectedCellCount() const {
    return static_cast<int>(selectedCells().size());
}

QList<QAccessibleInterface*> TKalendAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int i = 0; i < childCount(); ++i) {
        if (Form()->CellSelected(i)) {
            cells << child(i);
        }
    }
    return cells;
}

QString TKalendAccessible::columnDescription(int column) const {
    for (const TShownDay& d : Form()->ShownDayCells()) {
        if (d.column == column) {
            // The week is the first week of the day's month plus the day's column within that
            // month, not within the whole grid. With a first week of 0, column 3 gives week 3, and
            // column 0 gives no text, just as the painting leaves it unlabelled.
            const int week = FirstWeekNumber(d.month, d.year) + DayCellOf(d.day, d.month, d.year).column;
            return week != 0 ? QStringLiteral("Woche %1").arg(week) : QString();
        }
    }
    return {};
}

QString TKalendAccessible::rowDescription(int row) const {
    // Rows count from 0 and the day names from 1, so row 0 asks for name 1. Rows outside 0 to 6
    // give an empty text.
    return row >= 0 && row < 7 ? LongDayName(row + 1) : QString();
}

} // namespace mirvalo
