/*
 * Shows the password dialog and carries out a password change from the options dialog. Prepare
 * sets up one of two overlapping fields, a button handler fills entered_ and closes the dialog,
 * and Execute hands the result to the caller. ChangePassword asks for the repetition, then keeps
 * four things in step: the active password, the stored password, the appointments and the notes.
 * The order of these steps decides which password remains in force when one of them fails.
 */
#include "app/PwdForm.h"
#include "sync/SyncRunner.h"
#include "ui/Accessible.h"

#include "app/MainForm.h"
#include "app/Password.h"
#include "notes/NotesFile.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/Cipher.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"
#include "ui/RecordEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mirvalo {

namespace {

QLineEdit* MakePasswordField(QWidget* parent, const QString& name, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Only 16 characters are kept in the stored form, and only characters the
    // records' code page holds can be compared with it.
    MakePasswordRecordField(edit, static_cast<int>(kStoredPasswordMax));
    edit->setGeometry(16, top, 200, 24);
    return edit;
}

} // namespace

TPWDForm::TPWDForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PWDForm"));
    setWindowTitle(QStringLiteral("Password"));
    setFont(FormFont());
    label1_ = new QLabel(QStringLiteral("Bitte Password eingeben:"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(16, 12, 200, 18);
    field1_ = MakePasswordField(this, QStringLiteral("MaskEdit1"), 32);
    label2_ = new QLabel(QStringLiteral("Wiederholung:"), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setGeometry(16, 12, 200, 18);
    field2_ = MakePasswordField(this, QStringLiteral("MaskEdit2"), 32);
    bitBtnKeinPwd_ = new QPushButton(QStringLiteral("&Kein Paßwort"), this);
    bitBtnKeinPwd_->setObjectName(QStringLiteral("BitBtnKeinPwd"));
    // Push buttons in a QDialog are auto-default, so this one would take the Enter key while
    // focused; switched off, Enter stays with OK.
    bitBtnKeinPwd_->setAutoDefault(false);
    bitBtnKeinPwd_->setGeometry(16, 72, 110, 28);
    bitBtnOK_ = new QPushButton(QStringLiteral("&OK"), this);
    bitBtnOK_->setObjectName(QStringLiteral("BitBtnOK"));
    bitBtnOK_->setDefault(true);
    bitBtnOK_->setGeometry(136, 72, 80, 28);
    connect(bitBtnOK_, &QPushButton::clicked, this, &TPWDForm::BitBtnOKClick);
    connect(bitBtnKeinPwd_, &QPushButton::clicked, this, &TPWDForm::BitBtnKeinPwdClick);
    // Only one of the two fields shows at a time, at the same place.
    NameControl(field1_, QStringLiteral("Password"), label1_);
    NameControl(field2_, QStringLiteral("Wiederholung"), label2_);
    setFixedSize(232, 112);
}

void TPWDForm::showEvent(QShowEvent* event) {
    // In the middle of the desktop, also when the main window is hidden (/reminder).
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

// The form is reused, so the entry and both fields are emptied first; otherwise the last password
// would still be there at the next use. A mode other than 1 counts as 0. The focus is set last,
// once the right field is visible.
void TPWDForm::Prepare(int mode) {
    mode_ = mode == 1 ? 1 : 0;
    entered_.clear();
    field1_->clear();
    field2_->clear();
    label1_->setVisible(mode_ == 0);
    field1_->setVisible(mode_ == 0);
    label2_->setVisible(mode_ == 1);
    field2_->setVisible(mode_ == 1);
    (mode_ == 0 ? field1_ : field2_)->setFocus();
}

int TPWDForm::Execute(int mode, std::string& password) {
    Prepare(mode);
    // Escape and the close box end up as mrCancel like the "no password" button, so callers have
    // just two results to handle. The caller's password is overwritten in both cases.
    const int result = exec() == mrOk ? mrOk : mrCancel;
    password = result == mrOk ? entered_ : std::string();
    return result;
}

// Converts the entry to Windows-1252 because passwords are compared and enciphered as bytes. It
// must be stored before done(), as Execute reads it once the modal loop ends. An empty field also
// gives mrOk, with an empty password.
void TPWDForm::BitBtnOKClick() {
    const QLineEdit* field = mode_ == 0 ? field1_ : field2_;
    entered_ = ToCp1252(CleanRecordText(field->text(), TextLines::Single));
    done(mrOk);
}

void TPWDForm::BitBtnKeinPwdClick() {
    entered_.clear();
    done(mrCancel);
}

// Returns the password in force afterwards. That is the old one when the repetition is cancelled
// or differs, or when re-enciphering fails; otherwise the new one, even if the user declines
// re-enciphering or the notes can't be converted.
std::string TPWDForm::ChangePassword(TMainForm& main, TPWDForm& form, const std::string& oldPassword,
                                     const std::string& newPassword) {
    if (newPassword == oldPassword) {
        return oldPassword;
    }
    // Only a new password has to be repeated; removing one goes straight on.
    if (!newPassword.empty()) {
        std::string repeated;
        if (form.Execute(1, repeated) != mrOk) {
            return oldPassword;
        }
        if (repeated != newPassword) {
            Dialogs::Message(QStringLiteral("Fehler"),
                             QStringLiteral("Die beiden Passwörter sind ungleich!\nDaher: keine Änderung"),
                             DialogIcon::Error, Dialogs::OkButton(), mrOk);
            return oldPassword;
        }
    }
    // Where the appointments may be re-enciphered, the stored password changes
    // with them (at the switch of the re-enciphered database), so it always
    // opens what the files hold: a crash or a failure in between leaves the old one.
    const bool mayReencipher = !oldPassword.empty();
    // Without an old password there are no appointments to convert, so the new one can be stored
    // right away.
    if (!mayReencipher) {
        WriteStoredPassword(newPassword);
    }
    // Becomes active before the questions are asked; a failed re-enciphering below has to set it
    // back.
    main.SetActivePassword(newPassword);

    const auto ask = [](const QString& text) {
        return Dialogs::Message(QStringLiteral("Abfrage"), text, DialogIcon::Question,
                                {{QStringLiteral("Ja"), mrYes}, {QStringLiteral("Nein"), mrNo}}, mrNo) == mrYes;
    };
    bool reencipher = false;
    // Three cases remain, as equal passwords returned above: "abc" to "xyz" offers re-enciphering,
    // "abc" to empty offers deciphering, and empty to "abc" only informs.
    if (!oldPassword.empty() && !newPassword.empty()) {
        reencipher = ask(QStringLiteral("Das Passwort wurde geändert!\nSollen die vorhandenen und zum alten Passwort "
                                        "passenden\nTermine mit dem neuen Passwort umgeschlüsselt werden?"));
    } else if (!oldPassword.empty()) {
        reencipher = ask(QStringLiteral("Das Passwort wurde entfernt!\nSollen die vorhandenen und zum alten Passwort "
                                        "passenden\nTermine entschlüsselt werden?"));
    } else {
        Dialogs::Message(QStringLiteral("Hinweis"),
                         QStringLiteral("Es wurde ein Passwort angelegt!\nBeim Start des Kalenders wird jetzt "
                                        "jedesmal\ndas Passwort abgefragt!"),
                         DialogIcon::Information, Dialogs::OkButton(), mrOk);
    }
    // After "Nein" no rebuild stores the password, so it is done here. The appointments keep the
    // old password's cipher and don't open under the new one.
    if (mayReencipher && !reencipher) {
        WriteStoredPassword(newPassword);
    }
    if (reencipher) {
        main.Sync().Stop(); // it would write back records as it read them before
        ReencipherResult result;
        {
            // The inner block ends the busy cursor before a message box can open.
            const BusyCursor busy;
            result = ReencipherAppointments(main.DataBase(), oldPassword, newPassword);
        }
        // Open windows hold the old cipher texts: lists are closed, calendars reload.
        main.CloseListWindows();
        main.RefreshCalendars();
        // The notes haven't been touched at this point, so returning here leaves them under the
        // old password together with the appointments.
        if (!result.Ok()) {
            main.SetActivePassword(oldPassword);
            Dialogs::Message(QStringLiteral("Fehler"),
                             result.error + QStringLiteral("\nDie Termine bleiben mit dem alten Passwort "
                                                           "verschlüsselt; das bisherige Passwort bleibt gespeichert "
                                                           "und gilt weiter."),
                             DialogIcon::Error, Dialogs::OkButton(), mrOk);
            return oldPassword;
        }
        WriteStoredPassword(newPassword); // also when no appointment carried the old one
        // The notes follow the appointments, so that they open under the new password.
        TIniFile ini(QString::fromStdString(SettingsFileName()));
        const NotesReencipherResult notes = ReencipherNotesFile(NotesFileName(), ini, oldPassword, newPassword);
        // A failure here is only reported. The appointments and the stored password have already
        // changed, so the new password stays in force and the function still returns it.
        if (!notes.Ok()) {
            Dialogs::Message(QStringLiteral("Fehler"),
                             QStringLiteral("Die Notizen konnten nicht umgeschlüsselt werden:\n") + notes.error,
                             DialogIcon::Error, Dialogs::OkButton(), mrOk);
        }
    }
    return newPassword;
}

} // namespace mirvalo
