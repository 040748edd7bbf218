/*
 * Lets the user enter or change one contact in a modal dialog and hands the result back as a
 * record. Execute calls FormShow, which copies the record into rec_, fills the controls and
 * fetches the stored memo; the button handlers then move the controls back into rec_ or drop the
 * input. changed_ decides whether Speichern stores and whether Abbrechen asks first, and loading_
 * keeps the filling itself from counting as input. Closing by key or by the window system runs
 * through the Abbrechen handler, with closing_ marking an end already decided.
 */
#include "contacts/KontEditForm.h"
#include "ui/StoreAttempt.h"

#include "contacts/ContactRules.h"
#include "platform/Cp1252.h"
#include "ui/Dialogs.h"
#include "ui/MaskEdit.h"
#include "ui/Placement.h"
#include "ui/RecordEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvalo {

namespace {
const QString kPhoneMask = QStringLiteral("(999999) 9999999999;1;_");
const QString kMobileMask = QStringLiteral("(9999) 99999999;1;_");
} // namespace

TKontEditForm::TKontEditForm(QWidget* owner, TDataBase& db) : QDialog(owner), db_(db) {
    setObjectName(QStringLiteral("KontEditForm"));
    setWindowTitle(QStringLiteral("Kontakte-Definition"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(570, 637);

    auto* details = new QGroupBox(QStringLiteral("Kontakte-Details:"), this);
    auto* form = new QFormLayout(details);
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    kategorie_ = named(new QComboBox(details), "ComboBoxKategorie");
    kategorie_->setEditable(true);
    // A new category stays plain edit text; it turns up in the list once a contact carrying it is
    // stored and CategoryList is read again.
    kategorie_->setInsertPolicy(QComboBox::NoInsert);
    MakeRecordField(kategorie_->lineEdit(), 40);
    kategorie_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    kategorie_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    vorname_ = named(new TRecordEdit(40, details), "EditVorname");
    name_ = named(new TRecordEdit(40, details), "EditName");
    strasse_ = named(new TRecordEdit(40, details), "EditStrasse");
    plz_ = named(new TMaskEdit(QStringLiteral("999999;0;_"), details), "MaskEditPlz");
    ort_ = named(new TRecordEdit(40, details), "EditOrt");
    telePriv_ = named(new TMaskEdit(kPhoneMask, details), "MaskEditTelePriv");
    teleBeruf_ = named(new TMaskEdit(kPhoneMask, details), "MaskEditTeleBeruf");
    mobilPriv_ = named(new TMaskEdit(kMobileMask, details), "MaskEditMobilPriv");
    mobilBeruf_ = named(new TMaskEdit(kMobileMask, details), "MaskEditMobilBeruf");
    faxPriv_ = named(new TMaskEdit(kPhoneMask, details), "MaskEditFaxPriv");
    faxBeruf_ = named(new TMaskEdit(kPhoneMask, details), "MaskEditFaxBeruf");
    email_ = named(new TRecordEdit(40, details), "EditEMail");
    site_ = named(new TRecordEdit(40, details), "EditSite");
    memo_ = named(new TRecordMemo(details), "MemoKontakt");
    form->addRow(QStringLiteral("Kategorie (auswählen oder neu):"), kategorie_);
    form->addRow(QStringLiteral("Vorname:"), vorname_);
    form->addRow(QStringLiteral("Nachname / Firma:"), name_);
    form->addRow(QStringLiteral("Straße:"), strasse_);
    form->addRow(QStringLiteral("PLZ:"), plz_);
    form->addRow(QStringLiteral("Ort:"), ort_);
    form->addRow(QStringLiteral("Telefon privat:"), telePriv_);
    form->addRow(QStringLiteral("Telefon beruflich:"), teleBeruf_);
    form->addRow(QStringLiteral("Mobil privat:"), mobilPriv_);
    form->addRow(QStringLiteral("Mobil beruflich:"), mobilBeruf_);
    form->addRow(QStringLiteral("Fax privat:"), faxPriv_);
    form->addRow(QStringLiteral("Fax beruflich:"), faxBeruf_);
    form->addRow(QStringLiteral("eMail:"), email_);
    form->addRow(QStringLiteral("Website:"), site_);
    form->addRow(new QLabel(QStringLiteral("Notizen zum Kontakt:"), details));
    form->addRow(memo_);

    auto* buttons = new QGroupBox(this);
    auto* row = new QHBoxLayout(buttons);
    abbrechen_ = named(new QPushButton(QStringLiteral("&Abbrechen"), buttons), "BitBtnAbbrechen");
    speichern_ = named(new QPushButton(QStringLiteral("&Speichern"), buttons), "BitBtnSpeichern");
    row->addWidget(abbrechen_);
    row->addStretch();
    row->addWidget(speichern_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(details, 1);
    layout->addWidget(buttons);

    connect(abbrechen_, &QPushButton::clicked, this, &TKontEditForm::BitBtnAbbrechenClick);
    connect(speichern_, &QPushButton::clicked, this, &TKontEditForm::BitBtnSpeichernClick);
    // textEdited fires for typing, not for text set from code or picked from the category list;
    // eventFilter catches a picked category.
    for (QLineEdit* e :
         std::initializer_list<QLineEdit*>{vorname_, name_, strasse_, plz_, ort_, telePriv_, teleBeruf_, mobilPriv_,
                                           mobilBeruf_, faxPriv_, faxBeruf_, email_, site_, kategorie_->lineEdit()}) {
        connect(e, &QLineEdit::textEdited, this, &TKontEditForm::InputChange);
    }
    // Unlike textEdited, textChanged also fires when FormShow sets the memo, which is why
    // InputChange checks loading_.
    connect(memo_, &QPlainTextEdit::textChanged, this, &TKontEditForm::InputChange);
    kategorie_->installEventFilter(this);
    kategorie_->lineEdit()->installEventFilter(this);
}

// Enter presses the given button; nullptr leaves neither of the two as default.
void TKontEditForm::SetDefault(QPushButton* button) {
    abbrechen_->setDefault(button == abbrechen_);
    speichern_->setDefault(button == speichern_);
}

void TKontEditForm::InputChange() {
    if (loading_) {
        return;
    }
    changed_ = true;
    SetDefault(speichern_);
}

// Fills the dialog from contact and returns false when a stored contact could not be read back.
// The controls are filled even then, so a caller must look at the result before showing the
// dialog.
bool TKontEditForm::FormShow(const TKontakteRec& contact) {
    loading_ = true;
    rec_ = contact;
    kategorie_->clear();
    for (const std::string& c : CategoryList(db_)) {
        kategorie_->addItem(FromCp1252(c));
    }
    // Set after the loop: adding the first item to an empty box selects it and puts its text into
    // the edit field.
    kategorie_->setEditText(FromCp1252(rec_.Kategorie.view()));
    vorname_->SetRecordText(rec_.Vorname.view());
    name_->SetRecordText(rec_.Name.view());
    strasse_->SetRecordText(rec_.Strasse.view());
    plz_->SetText(rec_.Plz.view());
    ort_->SetRecordText(rec_.Ort.view());
    telePriv_->SetText(rec_.TelePriv.view());
    teleBeruf_->SetText(rec_.TeleBeruf.view());
    mobilPriv_->SetText(rec_.MobilPriv.view());
    mobilBeruf_->SetText(rec_.MobilBeruf.view());
    faxPriv_->SetText(rec_.FaxPriv.view());
    faxBeruf_->SetText(rec_.FaxBeruf.view());
    email_->SetRecordText(rec_.EMail.view());
    site_->SetRecordText(rec_.Site.view());

    // The memo comes from the file: a row of a list carries none. A stored
    // contact that cannot be read back must not be saved with an empty memo.
    bool ok = true;
    // With neither number above zero the contact is new: nothing is read and ok stays true.
    // Otherwise memo and MemoId come from the store, while the other fields keep what the caller
    // passed.
    if (rec_.RecNo > 0 || rec_.KontId > 0) {
        TKontakteRec stored;
        if (rec_.RecNo > 0) {
            ok = RereadContact(db_, rec_, stored);
        } else {
            // Without a record number the contact is looked up by KontId; a read that yields no
            // positive RecNo counts as failed.
            stored.KontId = rec_.KontId;
            ok = db_.ReadKontakt(stored) && stored.RecNo > 0;
        }
        if (ok) {
            rec_.Memo = stored.Memo;
            rec_.MemoId = stored.MemoId;
        }
    }
    memo_->SetRecordText(rec_.Memo);
    // The flags are reset after the last control is filled, otherwise the memo's textChanged would
    // mark an untouched contact as changed.
    SetDefault(abbrechen_);
    changed_ = false;
    loading_ = false;
    name_->setFocus();
    return ok;
}

// Folds the dialog's result into mrOk or mrCancel and writes contact just on mrOk. After a failed
// read the dialog is not shown and the caller gets mrCancel, as if the user had backed out.
int TKontEditForm::Execute(TKontakteRec& contact) {
    if (!FormShow(contact)) {
        Dialogs::Message(QStringLiteral("Kontakte-Definition"),
                         QStringLiteral("Der Kontakt konnte nicht gelesen werden. Er wurde nicht geändert."),
                         DialogIcon::Warning, Dialogs::OkButton(), mrOk);
        return mrCancel;
    }
    CentreOver(this, parentWidget());
    const int result = exec() == mrOk ? mrOk : mrCancel;
    if (result == mrOk) {
        contact = rec_;
    }
    return result;
}

// Without a change there is nothing to store, so the dialog ends with mrCancel and the caller
// keeps its record. The name is checked before rec_ is touched; then the controls are moved into
// rec_ and, if a store function is set, written through it.
void TKontEditForm::BitBtnSpeichernClick() {
    if (!changed_) {
        done(mrCancel);
        return;
    }
    if (NameIsEmpty(name_->RecordText())) {
        Dialogs::ShowMessagePos(QStringLiteral("Der Nachname sollte schon gefüllt sein!"), x() + 180, y() + 280);
        name_->setFocus();
        return;
    }
    rec_.Kategorie = ToCp1252(CleanRecordText(kategorie_->currentText(), TextLines::Single));
    rec_.Vorname = vorname_->RecordText();
    rec_.Name = name_->RecordText();
    rec_.Strasse = strasse_->RecordText();
    rec_.Plz = plz_->Text();
    rec_.Ort = ort_->RecordText();
    rec_.TelePriv = telePriv_->Text();
    rec_.TeleBeruf = teleBeruf_->Text();
    rec_.MobilPriv = mobilPriv_->Text();
    rec_.MobilBeruf = mobilBeruf_->Text();
    rec_.FaxPriv = faxPriv_->Text();
    rec_.FaxBeruf = faxBeruf_->Text();
    rec_.EMail = email_->RecordText();
    rec_.Site = site_->RecordText();
    rec_.Memo = memo_->RecordText();
    if (store_) {
        // The store function may change the record it gets, so it works on a copy. rec_ takes the
        // copy over after success; after a failure the dialog stays open with changed_ still set.
        TKontakteRec stored = rec_;
        if (!StoreFromDialog([&] { return store_(stored); },
                             QStringLiteral("Der Kontakt konnte nicht gespeichert werden."))) {
            return;
        }
        rec_ = stored;
    }
    closing_ = true;
    done(mrOk);
}

// Any answer but Ja keeps the dialog open with its input.
void TKontEditForm::BitBtnAbbrechenClick() {
    if (changed_ && Dialogs::Message(QStringLiteral("Achtung, ungesicherte Daten!"),
                                     QStringLiteral("Wirklich schließen?"), DialogIcon::Warning,
                                     {{QStringLiteral("Ja"), mrYes}, {QStringLiteral("Nein"), mrNo}}, mrNo) != mrYes) {
        return;
    }
    closing_ = true;
    done(mrCancel);
}

// Escape ends up in reject; QDialog's own version would close without the question about unsaved
// data.
void TKontEditForm::reject() {
    BitBtnAbbrechenClick();
}

// Once a handler has set closing_, or the dialog is hidden, the close goes through without asking
// a second time.
void TKontEditForm::closeEvent(QCloseEvent* event) {
    if (closing_ || !isVisible()) {
        event->accept();
        return;
    }
    // The window system's close asks like "&Abbrechen".
    event->ignore();
    BitBtnAbbrechenClick();
}

// Takes the default role from the buttons while the category has the focus and gives it back
// afterwards. defaultOnEnter_ doubles as a flag: null means the focus is outside, so a second
// FocusIn cannot overwrite the remembered button.
bool TKontEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == kategorie_->lineEdit() || watched == kategorie_) {
        if (event->type() == QEvent::FocusIn && defaultOnEnter_ == nullptr) {
            // Enter confirms a completion while the category has the focus.
            defaultOnEnter_ = speichern_->isDefault() ? speichern_ : abbrechen_;
            SetDefault(nullptr);
            categoryOnEnter_ = kategorie_->currentText();
        } else if (event->type() == QEvent::FocusOut && defaultOnEnter_ != nullptr &&
                   !kategorie_->isAncestorOf(QApplication::focusWidget()) &&
                   QApplication::focusWidget() != kategorie_) {
            SetDefault(defaultOnEnter_);
            defaultOnEnter_ = nullptr;
            // Picking from the list raises no textEdited, so the texts are compared: "Kunde" on
            // entry and "Privat" on leaving marks the contact as changed.
            if (kategorie_->currentText() != categoryOnEnter_ && !loading_) {
                changed_ = true;
                SetDefault(speichern_);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mirvalo
