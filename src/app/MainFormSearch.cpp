// The main window's search commands: each selects, sorts by date and opens a list.
#include "app/MainForm.h"
#include "app/TextSuchForm.h"
#include "store/Cipher.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "views/ListForm.h"

namespace mirvalo {

// Runs the searches that end in a list of appointments. Each command starts from
// TKalRec::Template, sets just the fields to select by and leaves the rest to OpenSearchList,
// whose kind argument tells the list which search it shows.
TListForm* TMainForm::OpenSearchList(const TKalRec& selection, int kind, const std::string& searchText) {
    BusyCursor busy;
    // A reference, so the sort works on the very list that SelectTermine hands out, and that list
    // goes on to the window.
    TKalRecList& found = DataBase().SelectTermine(selection);
    found.SortByDate();
    return TListForm::Create(this, found, kind, 0, searchText);
}

void TMainForm::MenuZeitspannenClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TKalRec t = TKalRec::Template();
    t.EndDay = 1;
    OpenSearchList(t, kListSpans, {});
}

void TMainForm::MenuZeichenkettenClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    // Created on first use and kept for later searches; the main window is passed as its parent.
    if (textSuchForm_ == nullptr) {
        textSuchForm_ = new TTextSuchForm(this);
    }
    std::string term;
    bool inMemos = false;
    if (textSuchForm_->Execute(term, inMemos) != mrOk) {
        return;
    }
    TKalRec t = TKalRec::Template();
    t.Text = term;
    // Stays empty unless the user asked to search the memos as well.
    t.Memo = inMemos ? term : std::string();
    OpenSearchList(t, kListText, term);
}

void TMainForm::MenuAllEncodedClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TKalRec t = TKalRec::Template();
    t.Secret = "*";
    OpenSearchList(t, kListEncoded, {});
}

void TMainForm::MenuMyEncodedClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    // Without a password there is no check value to select by, so nothing is opened.
    if (ActivePassword().empty()) {
        return;
    }
    TKalRec t = TKalRec::Template();
    // Selects by the check value of the active password, whereas MenuAllEncodedClick uses "*" in
    // the same field.
    t.Secret = CheckValue(ActivePassword());
    OpenSearchList(t, kListEncoded, {});
}

void TMainForm::MenuReminderBearbeitenClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    OpenSearchList(t, kListReminder, {});
}

void TMainForm::MenuReminderOverBearbeitenClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    // The one selection field that differs from MenuReminderBearbeitenClick.
    t.RemindAfter = 1;
    OpenSearchList(t, kListOverdue, {});
}

} // namespace mirvalo
