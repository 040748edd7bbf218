// The main window's start pieces: the password at start and its menu commands,
// the reminder commands, the start reminder and the run with "/reminder".
#include "app/MainForm.h"
#include "app/Password.h"
#include "app/PwdForm.h"
#include "platform/FileError.h"
#include "platform/Timing.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "views/ReminderForm.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace mirvalo {

// The dialog is built on first use and then reused, so the password check here and the options
// dialog's change of password work with one instance.
TPWDForm& TMainForm::PwdForm() {
    if (pwdForm_ == nullptr) {
        pwdForm_ = new TPWDForm(this);
    }
    return *pwdForm_;
}

// Each menu is reached through the parent of one of its items; if that parent is no QMenu the cast
// gives null and the connection is skipped. The timer is only prepared here, not started.
void TMainForm::WireStartMenus() {
    // The two menus set their items' state each time they open.
    if (auto* menu = qobject_cast<QMenu*>(MenuItem(QStringLiteral("MenuPWDeingebenClick"))->parent())) {
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::MenuDatenbankClick);
    }
    if (auto* menu = qobject_cast<QMenu*>(MenuItem(QStringLiteral("MenuMyEncodedClick"))->parent())) {
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::MenuSucheClick);
    }
    startReminderTimer_ = new QTimer(this);
    startReminderTimer_->setObjectName(QStringLiteral("StartReminderTimer"));
    startReminderTimer_->setSingleShot(true);
    connect(startReminderTimer_, &QTimer::timeout, this, &TMainForm::StartReminderTimerTimer);
}

// The quit goes through a zero timer because QCoreApplication::quit does nothing before the event
// loop runs. connectFailed_ stays set until then and keeps the sync from being configured or run.
void TMainForm::StartFailed(const QString& text) {
    Dialogs::Message(QStringLiteral("Starten von Mirvalo"), text, DialogIcon::Error,
                     {{QStringLiteral("Abbruch"), mrAbort}}, mrAbort);
    connectFailed_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// With no stored password the active one is left as it is. Otherwise the result of the check
// becomes the active password, whatever it is, and the lambda lends the check the dialog to ask
// with.
void TMainForm::StartPasswordCheck() {
    const std::string stored = ReadStoredPassword();
    if (stored.empty()) {
        return;
    }
    SetActivePassword(
        RunPasswordCheck(stored, [this](std::string& entered) { return PwdForm().Execute(0, entered) == mrOk; }));
}

// The password check comes first, so the active password is settled before the reminder form
// opens. An exception from either step is shown and turned into the result 1; a normal end gives
// 0.
int TMainForm::RunReminderMode() {
    hide();
    try {
        StartPasswordCheck();
        MenuStartReminderClick();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
        return 1;
    }
    return 0;
}

void TMainForm::MenuStartReminderClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    // A reminder the new day left waiting is this one.
    pendingReminder_ = PendingReminder::None;
    // Emptied before exec(), which blocks until the form is closed, so events handled meanwhile no
    // longer find the old entries.
    dueEntries_.Clear();
    TReminderForm form(this, kReminderDue);
    form.exec();
}

void TMainForm::MenuOverClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TReminderForm form(this, kReminderOverdue);
    form.exec();
}

// Triggers the menu item instead of calling the method, so the timer takes the same way as a user
// who picks the command.
void TMainForm::StartReminderTimerTimer() {
    startReminderTimer_->stop();
    MenuItem(QStringLiteral("MenuStartReminderClick"))->trigger();
}

void TMainForm::MenuDatenbankClick() {
    // Read each time, so a settings file changed meanwhile is noticed.
    const PasswordMenuState state = PasswordMenuStateFor(activePassword_, ReadStoredPassword());
    MenuItem(QStringLiteral("MenuPWDeingebenClick"))->setEnabled(state.enterEnabled);
    MenuItem(QStringLiteral("MenuPWDentfernenClick"))->setEnabled(state.removeEnabled);
}

// An empty active password means that none is in force, and the item is then greyed out.
void TMainForm::MenuSucheClick() {
    QAction* own = MenuItem(QStringLiteral("MenuMyEncodedClick"));
    own->setEnabled(!activePassword_.empty());
}

void TMainForm::MenuPWDeingebenClick() {
    StartPasswordCheck();
}

void TMainForm::MenuPWDentfernenClick() {
    SetActivePassword(std::string());
}

} // namespace mirvalo
