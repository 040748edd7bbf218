/*
 * Lets the user edit one appointment in a modal dialog and hands back the record only when it ends
 * with OK. Execute has FormShow load the record into rec_ and the fields, then runs the dialog; OK
 * collects the fields into a TerminInput, has BuildTermin check them and write rec_, and stores
 * through store_ if one is set. The fields report changes to InputChange, which sets modified_ and
 * the default button; loading_ keeps the filling by FormShow from counting as a change. FormShow
 * must have run before the other handlers, since they work on rec_ and contact_.
 */
#include "editing/TerminForm.h"
#include "ui/Accessible.h"
#include "ui/StoreAttempt.h"

#include "app/MainForm.h"
#include "contacts/KontEditForm.h"
#include "contacts/KontListForm.h"
#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "store/Cipher.h"
#include "ui/Dialogs.h"
#include "ui/ExitGuard.h"
#include "ui/MaskEdit.h"
#include "ui/Placement.h"
#include "ui/RecordEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mirvalo {

namespace {

// Date and time texts reach BuildTermin with their separators, the reminder texts as bare digits.
const QString kDateMask = QStringLiteral("99/99/9999;1;_");
const QString kTimeMask = QStringLiteral("99:99;1;_");
const QString kRemindMask = QStringLiteral("9999;0;_");

// Dereferences the instance unchecked, so the main form must exist before FormShow, ShowContact or
// the OK and contact buttons run. The constructor does not need it.
TMainForm& Main() {
    return *TMainForm::Instance();
}

void Fail(const QString& text) {
    Dialogs::Message(QStringLiteral("Termin"), text, DialogIcon::Warning, Dialogs::OkButton(), mrOk);
}

} // namespace

// Builds the widgets and their connections only; no record is read here. The radio button gets its
// first check before anything is connected, so construction does not mark the dialog as modified
// by it.
TTerminForm::TTerminForm(QWidget* owner, double presetDate) : QDialog(owner), presetDate_(presetDate) {
    setObjectName(QStringLiteral("TerminForm"));
    setWindowTitle(QStringLiteral("Termin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(650, 507);

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* dates = new QGroupBox(QStringLiteral("Datum / Zeitraum"), this);
    auto* dl = new QGridLayout(dates);
    datumVon_ = named(new TMaskEdit(kDateMask, dates), "MaskEditDatumVon");
    datumBis_ = named(new TMaskEdit(kDateMask, dates), "MaskEditDatumBis");
    dl->addWidget(new QLabel(QStringLiteral("von"), dates), 0, 0);
    dl->addWidget(datumVon_, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("bis"), dates), 1, 0);
    dl->addWidget(datumBis_, 1, 1);

    auto* times = new QGroupBox(QStringLiteral("Uhrzeit"), this);
    auto* tl = new QGridLayout(times);
    zeitVon_ = named(new TMaskEdit(kTimeMask, times), "MaskEditZeitVon");
    zeitBis_ = named(new TMaskEdit(kTimeMask, times), "MaskEditZeitBis");
    tl->addWidget(new QLabel(QStringLiteral("von"), times), 0, 0);
    tl->addWidget(zeitVon_, 0, 1);
    tl->addWidget(new QLabel(QStringLiteral("bis"), times), 1, 0);
    tl->addWidget(zeitBis_, 1, 1);

    auto* remind = new QGroupBox(QStringLiteral("Erinnern"), this);
    auto* rl = new QGridLayout(remind);
    remindVor_ = named(new TMaskEdit(kRemindMask, remind), "MaskEditRemindVor");
    remindNach_ = named(new TMaskEdit(kRemindMask, remind), "MaskEditRemindNach");
    rl->addWidget(new QLabel(QStringLiteral("Tage vorher"), remind), 0, 0);
    rl->addWidget(remindVor_, 0, 1);
    rl->addWidget(new QLabel(QStringLiteral("Tage nachher"), remind), 1, 0);
    rl->addWidget(remindNach_, 1, 1);

    auto* state = new QGroupBox(QStringLiteral("Status"), this);
    auto* sl = new QVBoxLayout(state);
    aktiv_ = named(new QRadioButton(QStringLiteral("aktiv"), state), "RadioButtonAktiv");
    quitt_ = named(new QRadioButton(QStringLiteral("quittiert"), state), "RadioButtonQuitt");
    delete_ = named(new QRadioButton(QStringLiteral("zu Löschen"), state), "RadioButtonDelete");
    aktiv_->setChecked(true);
    sl->addWidget(aktiv_);
    sl->addWidget(quitt_);
    sl->addWidget(delete_);

    auto* textBox = new QGroupBox(QStringLiteral("Text zum Termin"), this);
    auto* xl = new QVBoxLayout(textBox);
    text_ = named(new TRecordEdit(80, textBox), "EditText");
    xl->addWidget(text_);

    auto* memoBox = new QGroupBox(QStringLiteral("Notizen zum Termin"), this);
    auto* ml = new QVBoxLayout(memoBox);
    memo_ = named(new TRecordMemo(memoBox), "Memo");
    memo_->setTabChangesFocus(true); // Ctrl+Tab types a tab
    ml->addWidget(memo_);

    auto* contactBox = new QGroupBox(QStringLiteral("Kontakt / Adresse"), this);
    auto* cl = new QHBoxLayout(contactBox);
    kontakt_ = named(new QLineEdit(contactBox), "EditKontakt");
    kontakt_->setReadOnly(true);
    suchKontakt_ =
        named(new QPushButton(QStringLiteral("&Suchen, Ändern, Details..."), contactBox), "BitBtnSuchKontakt");
    deleteKontakt_ = named(new QPushButton(QStringLiteral("&Entfernen"), contactBox), "BitBtnDeleteKontakt");
    cl->addWidget(kontakt_, 1);
    cl->addWidget(suchKontakt_);
    cl->addWidget(deleteKontakt_);

    cancel_ = named(new QPushButton(QStringLiteral("&Abbrechen"), this), "BitBtnCancel");
    print_ = named(new QPushButton(QStringLiteral("Drucken..."), this), "BitBtnPrint");
    print_->setEnabled(false); // a single appointment is not printed
    ok_ = named(new QPushButton(QStringLiteral("&OK"), this), "BitBtnOk");
    encode_ = named(new QCheckBox(QStringLiteral("Termin verschlüsseln"), this), "CheckBoxEncode");

    // Speech names each field by group and row: the group alone would name both
    // date fields "Datum / Zeitraum".
    NameControl(datumVon_, QStringLiteral("Datum von"));
    NameControl(datumBis_, QStringLiteral("Datum bis"));
    NameControl(zeitVon_, QStringLiteral("Uhrzeit von"));
    NameControl(zeitBis_, QStringLiteral("Uhrzeit bis"));
    NameControl(remindVor_, QStringLiteral("Tage vorher"));
    NameControl(remindNach_, QStringLiteral("Tage nachher"));
    NameControl(text_, QStringLiteral("Text zum Termin"));
    NameControl(memo_, QStringLiteral("Notizen zum Termin"));
    NameControl(kontakt_, QStringLiteral("Kontakt / Adresse"));

    auto* top = new QHBoxLayout;
    top->addWidget(dates);
    top->addWidget(times);
    top->addWidget(remind);
    top->addWidget(state);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cancel_);
    bottom->addWidget(print_);
    bottom->addStretch();
    bottom->addWidget(encode_);
    bottom->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(textBox);
    layout->addWidget(memoBox, 1);
    layout->addWidget(contactBox);
    layout->addLayout(bottom);

    // The contact field is read-only for the user but listed all the same: choosing or removing a
    // contact changes its text from code, and that signal is what marks the dialog as modified.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{datumVon_, datumBis_, zeitVon_, zeitBis_, remindVor_,
                                                          remindNach_, text_, kontakt_}) {
        connect(e, &QLineEdit::textChanged, this, &TTerminForm::InputChange);
    }
    connect(memo_, &QPlainTextEdit::textChanged, this, &TTerminForm::InputChange);
    // A change of state emits toggled from the button left and from the one entered, so both slots
    // run twice; they must stay harmless when repeated.
    for (QRadioButton* r : {aktiv_, quitt_, delete_}) {
        connect(r, &QRadioButton::toggled, this, &TTerminForm::InputChange);
        connect(r, &QRadioButton::toggled, this, &TTerminForm::StateFocusChain);
    }
    // The first check above came before the connections, so the focus policies have to be set once
    // by hand.
    StateFocusChain();
    connect(encode_, &QCheckBox::toggled, this, &TTerminForm::CheckBoxEncodeClick);
    connect(suchKontakt_, &QPushButton::clicked, this, &TTerminForm::BitBtnSuchKontaktClick);
    connect(deleteKontakt_, &QPushButton::clicked, this, &TTerminForm::BitBtnDeleteKontaktClick);
    connect(ok_, &QPushButton::clicked, this, &TTerminForm::BitBtnOkClick);
    connect(cancel_, &QPushButton::clicked, this, &TTerminForm::BitBtnCancelClick);

    // Leaving a date or time field checks it silently; Cancel is always reachable.
    const QList<QWidget*> escapes = {cancel_};
    // For these two fields the check also rewrites the text in its standard form, see
    // MaskEditDatumExit.
    for (TMaskEdit* f : {datumVon_, datumBis_}) {
        new ExitGuard(
            f, [this, f] { return MaskEditDatumExit(f); }, escapes);
    }
    for (TMaskEdit* f : {zeitVon_, zeitBis_}) {
        new ExitGuard(
            f, [this, f] { return MaskEditZeitExit(f); }, escapes);
    }
    // Reminder counts are only checked here, never rewritten, so the lambda needs no access to the
    // dialog.
    for (TMaskEdit* f : {remindVor_, remindNach_}) {
        new ExitGuard(
            f, [f] { return RemindDaysValid(f->Text()); }, escapes);
    }
}

// Has to run after every toggle, because the policy follows the check. With "quittiert" checked,
// quitt_ gets StrongFocus and the other two ClickFocus: the mouse still reaches them, Tab does
// not.
void TTerminForm::StateFocusChain() {
    // Tab and Shift+Tab into the state group land on the checked button, never on
    // "zu Löschen" by its place in the chain: the arrows move within the group.
    for (QRadioButton* r : {aktiv_, quitt_, delete_}) {
        r->setFocusPolicy(r->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// Decides which button Enter presses from an input line: Cancel while nothing has changed, OK from
// the first change on. Exactly one of the two is the default when either is passed.
void TTerminForm::SetDefault(QPushButton* button) {
    ok_->setDefault(button == ok_);
    cancel_->setDefault(button == cancel_);
}

// The flag only goes up: typing a value and then restoring the old one still counts as a change.
// FormShow alone resets it.
void TTerminForm::InputChange() {
    if (loading_) {
        return;
    }
    SetDefault(ok_);
    modified_ = true;
}

// Loads by the sign of RecNo: 0 gets the defaults for a new record, above 0 is read again from the
// database, below 0 is taken as given. The refusals come before the first field is filled, but
// rec_ has already been replaced by then, so Rec() is of no use after false.
bool TTerminForm::FormShow(const TKalRec& given) {
    TMainForm& main = Main();
    TDataBase& db = main.DataBase();
    const std::string& password = main.ActivePassword();
    modified_ = false;
    lastRejection_ = TerminField::None;
    rec_ = given;
    QString caption;
    if (rec_.RecNo == 0) {
        caption = QStringLiteral("Neuer ");
        // Clamped before the cast, because the record field is unsigned with 16 bits: a setting of
        // -5 would otherwise become 65531 days.
        rec_.RemindBefore = static_cast<std::uint16_t>(std::clamp(main.Settings().remind_vor, 0, int{kMaxRemindDays}));
        rec_.RemindAfter = static_cast<std::uint16_t>(std::clamp(main.Settings().remind_nach, 0, int{kMaxRemindDays}));
        rec_.State = 'A';
        rec_.Owner = main.Settings().user_name;
        // Presets the start date only, and only for a new record; the end date stays as given.
        if (presetDate_ > 0) {
            DateValueToParts(presetDate_, rec_.Day, rec_.Month, rec_.Year);
        }
    } else if (rec_.RecNo > 0) {
        // A row carries no memo: read the stored record, and only that one.
        TKalRec stored;
        stored.RecNo = rec_.RecNo;
        // The record number is just a place in the store, so the id is compared too. If the row
        // shown had KalId 40 and the place now holds KalId 57, editing would overwrite a different
        // appointment.
        if (!db.ReadTermin(stored) || stored.KalId != rec_.KalId) {
            Fail(QStringLiteral("Der Termin konnte nicht gelesen werden. Er wurde nicht geändert."));
            return false;
        }
        // Everything else comes from the stored record, which may be newer than the row; the
        // number is put back so that it is the caller's whatever the read left in it.
        const std::int32_t recNo = rec_.RecNo;
        rec_ = stored;
        rec_.RecNo = recNo;
    }
    // Must come before the deciphering further down, which uses the same password without asking
    // again.
    if (!rec_.Secret.view().empty() && !PasswordOpens(rec_.Secret.view(), password)) {
        Fail(QStringLiteral("Der Termin ist mit einem anderen Password verschlüsselt und kann nicht bearbeitet "
                            "werden."));
        return false;
    }
    if (presetDate_ > 0) {
        // Counts days from 30.12.1899, the day of date value 0: a difference of 45651 days gives
        // 25.12.2024.
        const QDate d = QDate(1899, 12, 30).addDays(DateValueToDayNumber(presetDate_) - kDateValueDayNumber);
        caption += FormatDateTime(QStringLiteral("\"Termin für \"dddd, ddddd"), d);
    } else {
        caption += QStringLiteral("Termin");
    }
    dayNames_ = presetDate_ > 0 ? HolidayNames(presetDate_) : std::string();
    if (!dayNames_.empty()) {
        caption += QStringLiteral(" (%1)").arg(FromCp1252(dayNames_));
    }
    setWindowTitle(caption);

    // From here to the reset below the setters fire the same signals as the user's typing, and
    // InputChange ignores them. No return may be added in between, or the dialog would stay deaf
    // to changes.
    loading_ = true;
    datumVon_->SetText(FormatDate(rec_.Day, rec_.Month, rec_.Year));
    datumBis_->SetText(FormatDate(rec_.EndDay, rec_.EndMonth, rec_.EndYear));
    zeitVon_->SetText(rec_.Time.view());
    zeitBis_->SetText(rec_.EndTime.view());
    remindVor_->SetText(std::to_string(rec_.RemindBefore));
    remindNach_->SetText(std::to_string(rec_.RemindAfter));
    // Any state letter other than Q and L shows as active, and OK then hands on 'A'. origState_
    // keeps the letter as it was loaded, so BuildTermin gets both the old and the new state.
    aktiv_->setChecked(rec_.State != 'Q' && rec_.State != 'L');
    quitt_->setChecked(rec_.State == 'Q');
    delete_->setChecked(rec_.State == 'L');
    origState_ = rec_.State;
    // rec_ holds readable text from here on, while Secret keeps its value: the check box below
    // still needs it to tell that the record was enciphered.
    if (!rec_.Secret.view().empty()) {
        rec_.Text = DecipherText(rec_.Text.view(), password);
        rec_.Memo = DecipherText(rec_.Memo, password);
    }
    // The limit is widened before the text is set. An earlier showing with the box ticked leaves
    // it at 60, which would cut a longer text.
    text_->setMaxLength(80);
    text_->SetRecordText(rec_.Text.view());
    memo_->SetRecordText(rec_.Memo);
    // A generated record is not stored yet: its memo belongs to the whole series.
    memo_->setReadOnly(rec_.RecNo < 0);

    SetDefault(cancel_);
    ShowContact();
    // Without a password the box is disabled but may still be ticked by the default setting. That
    // is why the tests on it ask for both checked and enabled.
    encode_->setEnabled(!password.empty());
    encode_->setChecked(rec_.RecNo != 0 ? !rec_.Secret.view().empty() : main.Settings().Encrypt_Default);
    // Called directly because setChecked emits toggled only when the value changes, and the length
    // limit must fit in either case.
    CheckBoxEncodeClick();
    loading_ = false;
    if (modified_) {
        SetDefault(ok_); // a dangling contact link is removed when the user confirms
    }
    if (rec_.RecNo == 0) {
        text_->setFocus();
    }
    return true;
}

// Shows the linked contact, or drops the link when no active contact is found for it. An id of 17
// without such a contact becomes 0 and sets modified_ directly, since InputChange is muted while
// loading; an id that was already 0 changes nothing. The database keeps the old link until the
// user confirms.
void TTerminForm::ShowContact() {
    if (rec_.KontId > 0 && FindActiveContact(Main().DataBase(), rec_.KontId, contact_)) {
        kontakt_->setText(FromCp1252(ContactLine(contact_)));
        deleteKontakt_->setEnabled(true);
        return;
    }
    deleteKontakt_->setEnabled(false);
    kontakt_->clear();
    contact_ = EmptyContact();
    if (rec_.KontId != 0) {
        rec_.KontId = 0;
        modified_ = true;
    }
}

// Every ending other than mrOk, such as Escape, is turned into mrCancel, and so is a refusal by
// FormShow, where the dialog never opens. In these cases rec is untouched.
int TTerminForm::Execute(TKalRec& rec) {
    if (!FormShow(rec)) {
        return mrCancel;
    }
    CentreOver(this, parentWidget());
    const int result = exec() == mrOk ? mrOk : mrCancel;
    if (result == mrOk) {
        rec = rec_;
    }
    return result;
}

// Ticking cuts the text for good: of 70 characters the last 10 are lost, and unticking only raises
// the limit again.
void TTerminForm::CheckBoxEncodeClick() {
    if (encode_->isChecked() && encode_->isEnabled()) {
        // Sixty characters encipher to the eighty the record holds.
        text_->setMaxLength(60);
        text_->setText(text_->text().left(60));
    } else {
        text_->setMaxLength(80);
    }
    InputChange();
}

// Asks for AnyParts because a start date may lack its month or year, which makes the appointment
// recur. On success the field is rewritten from the parsed parts; on failure it keeps what was
// typed.
bool TTerminForm::MaskEditDatumExit(TMaskEdit* field) {
    std::uint16_t d = 0;
    std::uint16_t m = 0;
    std::uint16_t y = 0;
    if (!CheckDate(field->Text(), d, m, y, AnyParts)) {
        return false;
    }
    field->SetText(FormatDate(d, m, y));
    return true;
}

bool TTerminForm::MaskEditZeitExit(TMaskEdit* field) {
    return LeaveTimeField(field);
}

// Does two different things: with a contact linked it edits that contact, without one it lets the
// user choose. An edited contact is stored by its own dialog, so cancelling the appointment
// afterwards does not take that change back.
void TTerminForm::BitBtnSuchKontaktClick() {
    TDataBase& db = Main().DataBase();
    if (rec_.KontId != 0) {
        TKontEditForm edit(this, db);
        edit.SetStore([&db](TKontakteRec& c) { return db.UpdateKontakt(c); });
        if (edit.Execute(contact_) == mrOk) {
            kontakt_->setText(FromCp1252(ContactLine(contact_)));
            contact_.Memo.clear();
        }
        return;
    }
    TKontListForm chooser(this, db);
    TKontakteRec chosen = contact_;
    // OK alone is not enough: the choice needs a real id and state 'A', as ShowContact would drop
    // a link to an inactive contact at the next showing.
    if (chooser.ExecuteSelect(chosen) == mrOk && chosen.KontId > 0 && chosen.State == 'A') {
        contact_ = chosen;
        kontakt_->setText(FromCp1252(ContactLine(contact_)));
        rec_.KontId = contact_.KontId;
        deleteKontakt_->setEnabled(true);
        ok_->setFocus();
        return;
    }
    kontakt_->setFocus();
    kontakt_->clear();
    contact_ = EmptyContact();
}

// Removes the link only; the contact itself stays stored. Clearing the text also marks the dialog
// as modified, through textChanged.
void TTerminForm::BitBtnDeleteKontaktClick() {
    kontakt_->clear();
    rec_.KontId = 0;
    // Moved before the button is disabled below, since Qt would otherwise pass the focus on to the
    // next widget in the chain.
    kontakt_->setFocus();
    contact_ = EmptyContact();
    deleteKontakt_->setEnabled(false);
}

// A new TerminField value needs its case here, because BitBtnOkClick uses the result without a
// null check. None is the one value that gives nullptr, and it is ruled out there first.
QWidget* TTerminForm::FieldWidget(TerminField field) const {
    switch (field) {
    case TerminField::DatumVon:
        return datumVon_;
    case TerminField::DatumBis:
        return datumBis_;
    case TerminField::ZeitVon:
        return zeitVon_;
    case TerminField::ZeitBis:
        return zeitBis_;
    case TerminField::RemindVor:
        return remindVor_;
    case TerminField::RemindNach:
        return remindNach_;
    case TerminField::Text:
        return text_;
    case TerminField::None:
        break;
    }
    return nullptr;
}

// Without a change OK ends as a cancel, so the caller stores nothing. Otherwise the dialog closes
// only when the input passes BuildTermin and the store, if set, succeeds.
void TTerminForm::BitBtnOkClick() {
    if (!modified_) {
        done(mrCancel);
        return;
    }
    TMainForm& main = Main();
    TerminInput in;
    in.DatumVon = datumVon_->Text();
    in.DatumBis = datumBis_->Text();
    in.ZeitVon = zeitVon_->Text();
    in.ZeitBis = zeitBis_->Text();
    in.RemindVor = remindVor_->Text();
    in.RemindNach = remindNach_->Text();
    in.State = quitt_->isChecked() ? 'Q' : (delete_->isChecked() ? 'L' : 'A');
    in.Text = text_->RecordText();
    // The memo field is read-only for a generated record, so its memo is passed on from rec_
    // rather than read back from the widget.
    in.Memo = rec_.RecNo < 0 ? rec_.Memo : memo_->RecordText();
    in.Encode = encode_->isChecked() && encode_->isEnabled();
    TerminContext ctx;
    ctx.Password = main.ActivePassword();
    ctx.UserName = main.Settings().user_name;
    ctx.Now = FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), Clock::Now()).toStdString();
    ctx.OrigState = origState_;
    // Also true for a generated record, whose number is -1, although it is not stored yet.
    ctx.Existing = rec_.RecNo != 0;
    // A rejection leaves rec_ as it was, so the user can correct the field and press OK again.
    lastRejection_ = BuildTermin(in, ctx, rec_);
    if (lastRejection_ == TerminField::None) {
        // The store works on a copy, and what it writes there, such as an id, reaches rec_ only
        // after success. On failure the dialog stays open with its fields as typed.
        TKalRec stored = rec_;
        if (store_ && !StoreFromDialog([&] { return store_(stored); },
                                       QStringLiteral("Der Termin konnte nicht gespeichert werden."))) {
            return;
        }
        if (store_) {
            rec_ = stored;
        }
        done(mrOk);
        return;
    }
    // Only the missing text is explained in a message; for the other fields the moved focus is the
    // sole hint.
    FieldWidget(lastRejection_)->setFocus();
    if (lastRejection_ == TerminField::Text) {
        Dialogs::ShowMessagePos(QStringLiteral("Der Text zum Termin sollte gefüllt sein"), x() + 200, y() + 220);
    }
}

// Drops changed input without asking.
void TTerminForm::BitBtnCancelClick() {
    done(mrCancel);
}

} // namespace mirvalo
