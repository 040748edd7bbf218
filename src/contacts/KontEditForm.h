#pragma once
#include <functional>
// The dialog in which one contact is entered or changed. It edits the record it
// is given; the caller stores it.
#include "store/DataBase.h"
#include "store/KontakteRec.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace mirvalo {

class TRecordEdit;
class TRecordMemo;
class TMaskEdit;

class TKontEditForm : public QDialog {
    Q_OBJECT
public:
    TKontEditForm(QWidget* owner, TDataBase& db);

    // Shows the dialog modally on contact; contact takes the entered values only
    // when the dialog ends with OK (saved).
    int Execute(TKontakteRec& contact);
    // How "Speichern" stores the contact; with one set, a failed store keeps the
    // dialog open with its contents (see TTerminForm::SetStore).
    void SetStore(std::function<bool(TKontakteRec&)> store) { store_ = std::move(store); }

    // The steps of Execute, for callers that show the dialog themselves (tests):
    // fills the controls and reads the stored memo. False when a stored contact
    // cannot be read again or the record now holds another contact.
    bool FormShow(const TKontakteRec& contact);
    const TKontakteRec& Contact() const { return rec_; }
    bool Changed() const { return changed_; }

    void BitBtnSpeichernClick();
    void BitBtnAbbrechenClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InputChange();
    void SetDefault(QPushButton* button);

    TDataBase& db_;
    std::function<bool(TKontakteRec&)> store_;
    TKontakteRec rec_;
    bool changed_ = false;
    bool loading_ = false;
    bool closing_ = false;
    QString categoryOnEnter_;
    QPushButton* defaultOnEnter_ = nullptr;

    QComboBox* kategorie_;
    TRecordEdit* vorname_;
    TRecordEdit* name_;
    TRecordEdit* strasse_;
    TMaskEdit* plz_;
    TRecordEdit* ort_;
    TMaskEdit* telePriv_;
    TMaskEdit* teleBeruf_;
    TMaskEdit* mobilPriv_;
    TMaskEdit* mobilBeruf_;
    TMaskEdit* faxPriv_;
    TMaskEdit* faxBeruf_;
    TRecordEdit* email_;
    TRecordEdit* site_;
    TRecordMemo* memo_;
    QPushButton* abbrechen_;
    QPushButton* speichern_;
};

} // namespace mirvalo
