#pragma once
// What assistive technology sees of a month calendar: the painted grid as a
// table of days, one cell per day, seven weekday rows and a column per week of
// the shown months.
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace mirvalo {

class TKalendForm;
class TKalendPaintBox;

// Installs the factory that gives every calendar's paint box its table (once).
void InstallCalendarAccessibility();

class TKalendAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TKalendAccessible(TKalendPaintBox* box);
    ~TKalendAccessible() override;

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override { return 7; }
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    TKalendForm* Form() const;
    TKalendPaintBox* Box() const;

private:
    // Cells are made on demand and kept by index: a cell reads its day from the
    // window each time, so a change of month only changes how many are valid.
    mutable std::vector<QAccessibleInterface*> cells_;
    mutable std::vector<QAccessible::Id> cellIds_;
};

} // namespace mirvalo
