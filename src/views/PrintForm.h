#pragma once
// "Ausgabe-Auswahl": where and how a list is printed, and the printing itself.
#include <QDialog>
#include <string>

class QCheckBox;
class QPrinter;
class QLineEdit;
class QRadioButton;

namespace mirvalo {

class TListForm;

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* owner);

    // dispoCount -1 disables the planning lines; afterwards it holds the count
    // chosen, 0 without planning lines.
    int Execute(bool& toFile, bool& withRemarks, int& dispoCount);

    // The steps of Execute for callers that drive the dialog themselves.
    void Prepare(int dispoCount);
    // False when the planning count is needed and empty (the focus goes there).
    bool Collect(bool& toFile, bool& withRemarks, int& dispoCount);
    void CheckBoxDispoClick();
    void BitBtnOKClick();

private:
    QRadioButton* printer_;
    QRadioButton* file_;
    QCheckBox* bems_;
    QCheckBox* dispo_;
    QLineEdit* dispoCount_;
};

// The list window's "Drucken...": asks, then appends the list to the print file or
// prints it. Returns whether anything was written.
bool PrintList(TListForm* list);

// Prints lines on a printer already set up: a fixed-pitch font, the lines of one
// record kept together on a page, page numbers at the foot.
bool PrintLines(QPrinter& printer, const std::string& text);

} // namespace mirvalo
