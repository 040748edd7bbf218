#pragma once
// The import window "iCalendar-Import": reads the events of a file into a table,
// lets the user delete, sort and select rows, and stores the selected ones as
// new appointments. At most one exists; it frees itself when closed.
#include "exchange/ICalReader.h"

#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace mirvalo {

class TDataBase;
class TKalRecList;
class TMainForm;
class TMaskEdit;

// The list window's "Export...": asks for the file, writes every entry in row
// order as an iCalendar event and advances LastUID. password is Windows-1252.
void ExportICalendarList(const TKalRecList& entries, TDataBase& db, const std::string& password);

class TiCalendarForm : public QWidget {
    Q_OBJECT
public:
    static TiCalendarForm* Create(TMainForm* main);

    QTableWidget* ListViewImport() const { return table_; }
    int SortColumn() const { return sortColumn_; }
    // The row as the reader made it (columns 1..8, the note of column 0).
    ICalEvent Row(int row) const;

    void BitBtnImportClick();
    void BitBtnDeleteClick();
    void BitBtnSelAllClick();
    void BitBtnOKClick();
    void BitBtnAbbruchClick();
    void ListViewImportColumnClick(int column);

    // Fills the table from file as "Einlesen" does after the file was chosen.
    void ReadIcsFile(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit TiCalendarForm(TMainForm* main);
    void FormShow();
    // Adds the row; true when its texts lose characters in the records.
    bool AddRow(const ICalEvent& e);
    void UpdateCount();
    std::vector<int> SelectedRows() const;

    TMainForm* main_;
    bool shownOnce_ = false;
    int sortColumn_ = 0;

    TMaskEdit* vor_;
    TMaskEdit* nach_;
    QCheckBox* ort_;
    QCheckBox* bemerkungen_;
    QRadioButton* radioA_;
    QRadioButton* radioQ_;
    QRadioButton* radioAutom_;
    QPushButton* import_;
    QLineEdit* file_;
    QTableWidget* table_;
    QLabel* count_;
    QPushButton* delete_;
    QPushButton* selAll_;
    QPushButton* ok_;
    QPushButton* abbruch_;
};

} // namespace mirvalo
