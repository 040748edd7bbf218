// The main window's editing commands: a new appointment, the generator and the contact list.
#include "app/MainForm.h"
#include "contacts/KontListForm.h"
#include "dates/Helper.h"
#include "editing/GeneratorForm.h"
#include "editing/TerminForm.h"
#include "exchange/ICalendarForm.h"
#include "notes/NotizenForm.h"
#include "platform/Clock.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"

namespace mirvalo {

// Supplies factories for four windows that exist once each, and the commands that open them or
// create an appointment. The factories must be registered before a command runs, because
// OpenSingleWindow does nothing without one. Notes open without a database; the other commands ask
// DatabaseAvailable first.
void TMainForm::RegisterEditingWindows() {
    SetSingleWindowFactory(SingleWindow::Contacts, [](TMainForm* main) { return TKontListForm::CreateBrowser(main); });
    SetSingleWindowFactory(SingleWindow::Generator, [](TMainForm* main) { return TGeneratorForm::Create(main); });
    SetSingleWindowFactory(SingleWindow::ICalImport, [](TMainForm* main) { return TiCalendarForm::Create(main); });
    SetSingleWindowFactory(SingleWindow::Notes, [](TMainForm* main) { return TNotizenForm::Create(main); });
}

void TMainForm::MenuNeuerTerminClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TKalRec rec;
    const QDate today = Clock::Today();
    TTerminForm dialog(this, DateValueFromParts(today.day(), today.month(), today.year()));
    dialog.SetStore([this](TKalRec& r) {
        // The new record is written here, from within the dialog; nothing after Execute stores it.
        DataBase().AddTermin(r);
        return true;
    });
    if (dialog.Execute(rec) != mrOk) {
        return;
    }
    // AddTermin has already run, so this affects just the record handed to the list windows, which
    // get it without the memo text.
    rec.Memo.clear();
    NotifyListWindows(this, rec);
    ProcessMessages();
    RefreshCalendars();
}

void TMainForm::MenuKontListClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    OpenSingleWindow(SingleWindow::Contacts);
}

void TMainForm::MenuNotizenClick() {
    OpenSingleWindow(SingleWindow::Notes);
}

void TMainForm::MenuOpenTermingeneratorClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    OpenSingleWindow(SingleWindow::Generator);
}

void TMainForm::MenuImportiCalClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    OpenSingleWindow(SingleWindow::ICalImport);
}

} // namespace mirvalo
