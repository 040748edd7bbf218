#pragma once
// The reminder window: the appointments due now (or long overdue), coloured by
// how far away they are, to be acknowledged, marked for deletion or made active
// again. Modal; created and freed by the command that opens it.
#include "store/KalRec.h"
#include "views/ReminderRules.h"

#include <QDialog>
#include <QIcon>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace mirvalo {

class TMainForm;
class ReminderRowModel;

class TReminderForm : public QDialog {
    Q_OBJECT
public:
    TReminderForm(TMainForm* owner, int mode);
    ~TReminderForm() override;

    // The special-day step, the selection and the rows; runs once, when the
    // window is first shown (tests call it directly).
    void FormShow();
    // Rows already selected by the caller (the new day's reminder): FormShow then
    // shows them without running the special-day step and the selection again.
    void UseEntries(const TKalRecList& selected);
    void ListViewSelectItem();
    void BitBtnCloseClick();
    void BitBtnQuittierenClick();
    void BitBtnLoeschenClick();
    void BitBtnAktivClick();
    void BitBtnMehrClick();
    // A character typed anywhere in the window; true when the window used it.
    bool FormKeyPress(QChar key);

    int ReminderMode() const { return mode_; }
    bool ShowMore() const { return showMore_; }
    const TKalRecList& Entries() const { return entries_; }
    const TKalRec& CurrentRec() const { return currentRec_; }
    QTableView* ListView() const { return listView_; }
    // The text the table shows in a cell.
    QString CellText(int row, int column) const;
    QLabel* LabelTermin() const { return labelTermin_; }
    QPlainTextEdit* Memo();
    TRgb RowColour(int row) const;
    int RowStateImage(int row) const;
    // The pictures: 0 yesterday / overdue, 1 today (also the window icon), 2 tomorrow.
    static QIcon ImageListIcon(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetReminderState(char newState);
    void FillDetails();
    int SelectedRow() const;

    TMainForm* owner_;
    int mode_;
    bool showMore_ = false;
    bool shown_ = false;
    bool prepared_ = false;
    TKalRecList entries_;
    TKalRec currentRec_;

    ReminderRowModel* model_ = nullptr;
    QTableView* listView_ = nullptr;
    QLabel* labelTermin_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* bitBtnClose_ = nullptr;
    QPushButton* bitBtnMehr_ = nullptr;
    QPushButton* bitBtnLoeschen_ = nullptr;
    QPushButton* bitBtnAktiv_ = nullptr;
    QPushButton* bitBtnQuittieren_ = nullptr;
};

// Creates and retires the automatic appointments of the special days whose
// reminder window covers today, tells the open windows (sender is the window that
// runs it) and reports records the store refused.
void RunSpecialDayStep(TMainForm& main, QObject* sender);

} // namespace mirvalo
