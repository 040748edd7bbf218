#pragma once
#include <functional>
// The appointment dialog: creates and edits one appointment. The periodicity
// follows from the parts of the start date given (day only: monthly; day and
// month: yearly; a full date: one-off). The caller stores the record.
#include "contacts/ContactRules.h"
#include "editing/TerminInput.h"
#include "store/KalRec.h"
#include "store/KontakteRec.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mirvalo {

class TDataBase;
class TMaskEdit;
class TRecordEdit;
class TRecordMemo;
class ExitGuard;

class TTerminForm : public QDialog {
    Q_OBJECT
public:
    // presetDate: the day the dialog is opened for, a date value; 0 = none.
    TTerminForm(QWidget* owner, double presetDate);

    // Shows the dialog modally. The caller's record takes the result only when the
    // dialog ends with OK. A record with RecNo 0 is new, above 0 stored, -1 made by
    // the generator (not stored yet; its memo cannot be changed here).
    int Execute(TKalRec& rec);
    // How OK stores the record (AddTermin or UpdateTermin). With one set, the
    // dialog ends with OK only once the record is stored; a failed store keeps
    // it open with its contents. Without one, the caller stores after OK.
    void SetStore(std::function<bool(TKalRec&)> store) { store_ = std::move(store); }

    // The steps of Execute, for callers that drive the dialog themselves (tests).
    // False when the record must not be edited: a stored record that cannot be read
    // again or now holds another appointment, or one the active password does not
    // open; the user has been told.
    bool FormShow(const TKalRec& rec);
    const TKalRec& Rec() const { return rec_; }
    const TKontakteRec& Contact() const { return contact_; }
    bool Modified() const { return modified_; }

    void InputChange();
    void CheckBoxEncodeClick();
    bool MaskEditDatumExit(TMaskEdit* field);
    bool MaskEditZeitExit(TMaskEdit* field);
    void BitBtnSuchKontaktClick();
    void BitBtnDeleteKontaktClick();
    void BitBtnOkClick();
    void BitBtnCancelClick();

    // Where BitBtnOkClick sent the focus last (None when it ended the dialog).
    TerminField LastRejection() const { return lastRejection_; }

private:
    void StateFocusChain();
    std::function<bool(TKalRec&)> store_;
    void SetDefault(QPushButton* button);
    QWidget* FieldWidget(TerminField field) const;
    void ShowContact();

    double presetDate_;
    TKalRec rec_;
    TKontakteRec contact_;
    bool modified_ = false;
    bool loading_ = false;
    char origState_ = 'A';
    std::string dayNames_;
    TerminField lastRejection_ = TerminField::None;

    TMaskEdit* datumVon_;
    TMaskEdit* datumBis_;
    TMaskEdit* zeitVon_;
    TMaskEdit* zeitBis_;
    TMaskEdit* remindVor_;
    TMaskEdit* remindNach_;
    QRadioButton* aktiv_;
    QRadioButton* quitt_;
    QRadioButton* delete_;
    TRecordEdit* text_;
    TRecordMemo* memo_;
    QLineEdit* kontakt_;
    QPushButton* suchKontakt_;
    QPushButton* deleteKontakt_;
    QPushButton* cancel_;
    QPushButton* print_;
    QPushButton* ok_;
    QCheckBox* encode_;
};

} // namespace mirvalo
