/*
 * Builds a series of appointments from a period, a repetition rule and common details, lets the
 * user prune or change the result, and then stores it. BitBtnCreateClick has the fields checked,
 * generates the dates and turns each into a record in genList_; nothing reaches the database
 * before BitBtnOKClick. The list box mirrors genList_ row by row, and the handlers that change one
 * must change the other in the same step, because rows serve as indexes into genList_. Text,
 * reminders and encryption are fixed when the series is created, whereas the times are read from
 * their fields again on storing, except for entries that were given their own.
 */
#include "editing/GeneratorForm.h"
#include "ui/Accessible.h"

#include "app/MainForm.h"
#include "dates/Helper.h"
#include "editing/TerminForm.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/Cipher.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/ExitGuard.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace mirvalo {

namespace {

const QString kDateMask = QStringLiteral("99/99/9999;1;_");
const QString kTimeMask = QStringLiteral("99:99;1;_");
const QString kTwoDigits = QStringLiteral("99;0;_");
const QString kRemindMask = QStringLiteral("9999;0;_");
// Below this many appointments storing is over before a progress dialog would be seen.
constexpr int kProgressFrom = 500;
// Cancelling is noticed only at multiples of this number, so up to 99 more appointments may be
// stored after the click.
constexpr int kProgressStep = 100;

// Names of parameter sets become keys of the settings file: characters that would
// break its lines are refused as they are typed or pasted.
class MerkmalNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate answer: a keystroke or paste that would give a forbidden name is
    // refused as a whole and the old text stays.
    State validate(QString& input, int&) const override {
        return ParameterSetNameAllowed(input) ? Acceptable : Invalid;
    }
};

// A month step: up to three digits, nothing else.
class MonthStepValidator : public QValidator {
public:
    using QValidator::QValidator;
    // An empty text is acceptable, since the user must be able to clear the field before typing a
    // new number. A pasted "1234" is refused whole, not cut to three digits.
    State validate(QString& input, int&) const override {
        if (input.size() > 3) {
            return Invalid;
        }
        for (const QChar c : input) {
            if (c < u'0' || c > u'9') {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

} // namespace

// The window deletes itself on closing, so the returned pointer must not be used after that. A
// form made with the constructor alone lives until its parent or its creator deletes it.
TGeneratorForm* TGeneratorForm::Create(TMainForm* main) {
    auto* form = new TGeneratorForm(main);
    form->setAttribute(Qt::WA_DeleteOnClose);
    return form;
}

// Creates and wires the controls. The values set here are mostly provisional, because FormShow
// sets the starting state when the window first appears.
TGeneratorForm::TGeneratorForm(TMainForm* main) : QWidget(main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("GeneratorForm"));
    setWindowTitle(QStringLiteral("Generator für periodische Termine"));
    setProperty("Tag", 2); // reached by "Fenster › Wechseln"
    resize(618, 595);

    // Returns the pointer with its own type, so a control can be created, named and assigned in
    // one expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    auto* period = new QGroupBox(QStringLiteral("Zeitraum"), this);
    auto* pl = new QGridLayout(period);
    ab_ = named(new TMaskEdit(kDateMask, period), "MaskEditAb");
    heute_ = named(new QPushButton(QStringLiteral("heute"), period), "BitBtnHeute");
    bis_ = named(new QRadioButton(QStringLiteral("bis"), period), "RadioButtonBis");
    bisDate_ = named(new TMaskEdit(kDateMask, period), "MaskEditBis");
    mal_ = named(new QRadioButton(QStringLiteral("Anzahl:"), period), "RadioButtonMal");
    malCount_ = named(new TMaskEdit(kTwoDigits, period), "MaskEditMal");
    malCount_->SetText("1");
    bis_->setChecked(true);
    pl->addWidget(new QLabel(QStringLiteral("ab"), period), 0, 0);
    pl->addWidget(ab_, 0, 1);
    pl->addWidget(heute_, 0, 2);
    pl->addWidget(bis_, 1, 0);
    pl->addWidget(bisDate_, 1, 1);
    pl->addWidget(mal_, 2, 0);
    pl->addWidget(malCount_, 2, 1);
    pl->addWidget(new QLabel(QStringLiteral("mal"), period), 2, 2);

    pages_ = named(new QTabWidget(this), "PageControl");
    auto* page1 = new QWidget;
    auto* l1 = new QGridLayout(page1);
    xter_ = named(new QComboBox(page1), "ComboBoxXter");
    // The position in this list is what Input passes on as XterIndex, with the blank entry 0
    // meaning no choice. Reordering the entries changes the rule that is generated.
    xter_->addItems({QString(), QStringLiteral("1."), QStringLiteral("2."), QStringLiteral("3."), QStringLiteral("4."),
                     QStringLiteral("letzter")});
    tag_ = named(new QComboBox(page1), "ComboBoxTag");
    // Here too the index is the value passed on: 1 is Sunday and 7 is Saturday, unlike the
    // day-number weekdays in dates/Helper.h, where 0 is Monday.
    tag_->addItems({QString(), QStringLiteral("Sonntag"), QStringLiteral("Montag"), QStringLiteral("Dienstag"),
                    QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                    QStringLiteral("Samstag")});
    tagRule_ = named(new QRadioButton(QStringLiteral("oder Tag:"), page1), "RadioButtonTag");
    monthDay_ = named(new TMaskEdit(QStringLiteral("99.;0;_"), page1), "MaskEditTag");
    monthDay_->SetText("15");
    monthDay_->setEnabled(false);
    monatRule_ = named(new QRadioButton(QStringLiteral("oder Monatsletzter"), page1), "RadioButtonMonat");
    // Neither box checked is the weekday rule, so the two are kept apart by hand.
    tagRule_->setAutoExclusive(false);
    monatRule_->setAutoExclusive(false);
    alleMonate_ = named(new QComboBox(page1), "ComboBoxAlleMonate");
    // The entries are only suggestions; any step of up to three digits can be typed.
    alleMonate_->setEditable(true);
    for (int i = 1; i <= 12; ++i) {
        alleMonate_->addItem(QString::number(i));
    }
    alleMonate_->addItems({QStringLiteral("18"), QStringLiteral("24")});
    alleMonate_->lineEdit()->setValidator(new MonthStepValidator(alleMonate_));
    l1->addWidget(xter_, 0, 0);
    l1->addWidget(tag_, 0, 1);
    l1->addWidget(tagRule_, 1, 0);
    l1->addWidget(monthDay_, 1, 1);
    l1->addWidget(monatRule_, 2, 0, 1, 2);
    l1->addWidget(new QLabel(QStringLiteral("alle"), page1), 3, 0);
    l1->addWidget(alleMonate_, 3, 1);
    l1->addWidget(new QLabel(QStringLiteral("Monate"), page1), 3, 2);
    pages_->addTab(page1, QStringLiteral("Variante 1"));

    auto* page2 = new QWidget;
    auto* l2 = new QGridLayout(page2);
    alleTage_ = named(new QRadioButton(QStringLiteral("alle "), page2), "RadioButtonAlleTage");
    alleTageCount_ = named(new TMaskEdit(kTwoDigits, page2), "MaskEditAlleTage");
    alleWochen_ = named(new QRadioButton(QStringLiteral("alle "), page2), "RadioButtonAlleWochen");
    alleWochenCount_ = named(new TMaskEdit(kTwoDigits, page2), "MaskEditAlleWochen");
    alleTage_->setChecked(true);
    alleTageCount_->SetText("1");
    alleWochenCount_->SetText("1");
    l2->addWidget(alleTage_, 0, 0);
    l2->addWidget(alleTageCount_, 0, 1);
    l2->addWidget(new QLabel(QStringLiteral("Tage"), page2), 0, 2);
    l2->addWidget(alleWochen_, 1, 0);
    l2->addWidget(alleWochenCount_, 1, 1);
    l2->addWidget(new QLabel(QStringLiteral("Wochen"), page2), 1, 2);
    pages_->addTab(page2, QStringLiteral("Variante 2"));

    auto* details = new QGroupBox(this);
    auto* dl = new QGridLayout(details);
    zeitVon_ = named(new TMaskEdit(kTimeMask, details), "MaskEditZeitVon");
    zeitBis_ = named(new TMaskEdit(kTimeMask, details), "MaskEditZeitBis");
    vorher_ = named(new TMaskEdit(kRemindMask, details), "MaskEditVorher");
    nachher_ = named(new TMaskEdit(kRemindMask, details), "MaskEditNachher");
    vorher_->SetText("0");
    nachher_->SetText("0");
    crypt_ = named(new QCheckBox(QStringLiteral("verschlüsseln"), details), "CheckBoxCrypt");
    create_ = named(new QPushButton(QStringLiteral("Termine erzeugen"), details), "BitBtnCreate");
    dl->addWidget(new QLabel(QStringLiteral("Uhrzeit:"), details), 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("von"), details), 0, 1);
    dl->addWidget(zeitVon_, 0, 2);
    dl->addWidget(new QLabel(QStringLiteral("bis"), details), 0, 3);
    dl->addWidget(zeitBis_, 0, 4);
    dl->addWidget(new QLabel(QStringLiteral("Erinnern vorher:"), details), 1, 0);
    dl->addWidget(vorher_, 1, 2);
    dl->addWidget(new QLabel(QStringLiteral("Tage"), details), 1, 3);
    dl->addWidget(new QLabel(QStringLiteral("Erinnern nachher:"), details), 2, 0);
    dl->addWidget(nachher_, 2, 2);
    dl->addWidget(new QLabel(QStringLiteral("Tage"), details), 2, 3);
    dl->addWidget(crypt_, 3, 0);
    dl->addWidget(create_, 3, 2, 1, 3);

    auto* textBox = new QGroupBox(QStringLiteral("Text zum Termin:"), this);
    auto* xl = new QVBoxLayout(textBox);
    text_ = named(new TRecordEdit(80, textBox), "EditText");
    xl->addWidget(text_);

    auto* listBox = new QGroupBox(QStringLiteral("Erzeugte Termine:"), this);
    auto* ll = new QGridLayout(listBox);
    list_ = named(new QListWidget(listBox), "ListBox");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hinweis_ = named(new QLabel(listBox), "LabelHinweis");
    hinweis_->setTextFormat(Qt::PlainText);
    hinweis_->setWordWrap(true);
    delete_ = named(new QPushButton(QStringLiteral("diese(n) Termin(e) löschen"), listBox), "BitBtnDelete");
    change_ = named(new QPushButton(QStringLiteral("diesen Termin ändern"), listBox), "BitBtnChange");
    ok_ = named(new QPushButton(QStringLiteral("Termine übernehmen"), listBox), "BitBtnOK");
    close_ = named(new QPushButton(QStringLiteral("S&chließen"), listBox), "BitBtnClose");
    for (QPushButton* b : {delete_, change_, ok_}) {
        b->setEnabled(false);
    }
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(delete_);
    buttons->addWidget(change_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(close_);
    ll->addWidget(list_, 0, 0);
    ll->addLayout(buttons, 0, 1, 2, 1);
    ll->addWidget(hinweis_, 1, 0);

    // Spoken names: the labels beside these fields ("ab", "alle", "Tage") say
    // too little on their own, and the radio buttons "alle " twice.
    NameControl(ab_, QStringLiteral("Zeitraum ab"));
    NameControl(bisDate_, QStringLiteral("Zeitraum bis"));
    NameControl(malCount_, QStringLiteral("Anzahl der Termine"));
    NameControl(xter_, QStringLiteral("am wievielten Wochentag"));
    NameControl(tag_, QStringLiteral("Wochentag"));
    NameControl(monthDay_, QStringLiteral("Tag des Monats"));
    NameControl(alleMonate_, QStringLiteral("alle wieviel Monate"));
    NameControl(alleTage_, QStringLiteral("alle n Tage"));
    NameControl(alleTageCount_, QStringLiteral("alle wieviel Tage"));
    NameControl(alleWochen_, QStringLiteral("alle n Wochen"));
    NameControl(alleWochenCount_, QStringLiteral("alle wieviel Wochen"));
    NameControl(zeitVon_, QStringLiteral("Uhrzeit von"));
    NameControl(zeitBis_, QStringLiteral("Uhrzeit bis"));
    NameControl(vorher_, QStringLiteral("Erinnern, Tage vorher"));
    NameControl(nachher_, QStringLiteral("Erinnern, Tage nachher"));
    NameControl(text_, QStringLiteral("Text zum Termin"));
    NameControl(list_, QStringLiteral("Erzeugte Termine"));

    auto* merkmalBox = new QGroupBox(QStringLiteral("Generator-Merkmale laden / Speichern / Löschen"), this);
    auto* ml = new QHBoxLayout(merkmalBox);
    merkmale_ = named(new QComboBox(merkmalBox), "ComboBoxMerkmale");
    merkmale_->setEditable(true);
    // Pressing Enter in the field must not add the typed name to the list.
    merkmale_->setInsertPolicy(QComboBox::NoInsert);
    merkmale_->lineEdit()->setValidator(new MerkmalNameValidator(merkmale_));
    loadM_ = named(new QPushButton(QStringLiteral("Laden"), merkmalBox), "BitBtnLoadM");
    saveM_ = named(new QPushButton(QStringLiteral("Speichern"), merkmalBox), "BitBtnSaveM");
    deleteM_ = named(new QPushButton(QStringLiteral("Löschen"), merkmalBox), "BitBtnDeleteM");
    ml->addWidget(merkmale_, 1);
    ml->addWidget(loadM_);
    ml->addWidget(saveM_);
    ml->addWidget(deleteM_);

    auto* top = new QHBoxLayout;
    top->addWidget(period);
    top->addWidget(pages_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(details);
    layout->addWidget(textBox);
    layout->addWidget(listBox, 1);
    layout->addWidget(merkmalBox);

    connect(heute_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnHeuteClick);
    connect(bis_, &QRadioButton::clicked, this, &TGeneratorForm::RadioButtonBisClick);
    connect(mal_, &QRadioButton::clicked, this, &TGeneratorForm::RadioButtonBisClick);
    // The activated signal comes from the user's choice only. The setCurrentIndex(0) calls in
    // RadioButtonTagClick and RadioButtonMonatClick therefore do not lead back into
    // ComboBoxTagChange.
    connect(xter_, &QComboBox::activated, this, [this] { ComboBoxTagChange(xter_); });
    connect(tag_, &QComboBox::activated, this, [this] { ComboBoxTagChange(tag_); });
    connect(tagRule_, &QRadioButton::clicked, this, &TGeneratorForm::RadioButtonTagClick);
    connect(monatRule_, &QRadioButton::clicked, this, &TGeneratorForm::RadioButtonMonatClick);
    connect(monthDay_, &QLineEdit::textEdited, this, &TGeneratorForm::MaskEditTagChange);
    connect(alleMonate_, &QComboBox::editTextChanged, this, &TGeneratorForm::ComboBoxAlleMonateChange);
    connect(alleTage_, &QRadioButton::clicked, this, &TGeneratorForm::RadioButtonAlleTageClick);
    connect(alleWochen_, &QRadioButton::clicked, this, &TGeneratorForm::RadioButtonAlleTageClick);
    connect(crypt_, &QCheckBox::toggled, this, &TGeneratorForm::CheckBoxCryptClick);
    connect(create_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnCreateClick);
    connect(delete_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnDeleteClick);
    connect(change_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnChangeClick);
    connect(ok_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnOKClick);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(list_, &QListWidget::itemSelectionChanged, this, &TGeneratorForm::ListSelectClick);
    // A double click with a modifier key can leave no row or several rows selected, and changing
    // works on exactly one.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        if (list_->selectedItems().size() == 1) {
            BitBtnChangeClick();
        }
    });
    connect(loadM_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnLoadMerkmaleClick);
    connect(saveM_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnSaveMerkmaleClick);
    connect(deleteM_, &QPushButton::clicked, this, &TGeneratorForm::BitBtnDeleteMerkmaleClick);

    // Leaving a date or time field checks it silently; closing is always possible.
    const QList<QWidget*> escapes = {close_};
    // Each guard's check captures f by value because it runs long after this loop has ended.
    for (TMaskEdit* f : {ab_, bisDate_}) {
        new ExitGuard(
            f, [this, f] { return MaskEditAbBisExit(f); }, escapes);
    }
    for (TMaskEdit* f : {zeitVon_, zeitBis_}) {
        new ExitGuard(
            f, [this, f] { return MaskEditZeitVonBisExit(f); }, escapes);
    }
}

void TGeneratorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing sets the starting values; a later one would overwrite what the user
    // has entered.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TGeneratorForm::FormShow() {
    move(x(), y() + 120);
    BitBtnHeuteClick();
    // The quoted part of the format is literal text, so only the year comes from the clock: any
    // day in 2024 gives 31.12.2024.
    bisDate_->SetText(FormatDateTime(QStringLiteral("\"31.12.\"yyyy"), Clock::Today()).toStdString());
    bis_->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called by hand to enable the field
    // that belongs to the chosen button. The same holds for RadioButtonAlleTageClick below.
    RadioButtonBisClick();
    pages_->setCurrentIndex(0);
    // Index 0 is the blank entry in both boxes, so the window starts with the rule "1." and
    // "Sonntag".
    xter_->setCurrentIndex(1);
    tag_->setCurrentIndex(1);
    alleMonate_->setEditText(QStringLiteral("1"));
    tagRule_->setChecked(false);
    monatRule_->setChecked(false);
    monthDay_->setEnabled(false);
    alleTage_->setChecked(true);
    RadioButtonAlleTageClick();
    const TProgramSettings& s = main_->Settings();
    // The field has four places, so a setting outside 0 to 9999 is pulled to the nearest end
    // before it is shown.
    vorher_->SetText(std::to_string(std::clamp(s.remind_vor, 0, 9999)));
    nachher_->SetText(std::to_string(std::clamp(s.remind_nach, 0, 9999)));
    crypt_->setChecked(s.Encrypt_Default);
    crypt_->setEnabled(!main_->ActivePassword().empty());
    // The toggled signal comes only when the tick changes, and it came before the box was enabled
    // or disabled. With encryption as the default but no password, the tick first sets the limit
    // to 60 characters, then the box is disabled, and this call puts the limit back to 80.
    CheckBoxCryptClick();
    LoadMerkmalNames();
}

void TGeneratorForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TGeneratorForm::BitBtnHeuteClick() {
    ab_->SetText(FormatDateTime(QStringLiteral("dd.mm.yyyy"), Clock::Today()).toStdString());
}

// Both states follow from bis_ alone, because it and mal_ are exclusive buttons in the same group
// box.
void TGeneratorForm::RadioButtonBisClick() {
    bisDate_->setEnabled(bis_->isChecked());
    malCount_->setEnabled(!bis_->isChecked());
}

// Writes the parts back even when the check fails, so the field shows what was understood, with
// parts that are 0 left blank. AnyParts lets incomplete dates pass here; CheckGeneratorInput
// judges the field again when the series is created.
bool TGeneratorForm::MaskEditAbBisExit(TMaskEdit* field) {
    std::uint16_t d = 0;
    std::uint16_t m = 0;
    std::uint16_t y = 0;
    const bool ok = CheckDate(field->Text(), d, m, y, AnyParts);
    field->SetText(FormatDate(d, m, y));
    return ok;
}

bool TGeneratorForm::MaskEditZeitVonBisExit(TMaskEdit* field) {
    return LeaveTimeField(field);
}

// Choosing an ordinal or a weekday switches to the weekday rule, which is in force when neither
// radio button is checked. The rule needs both boxes, so a blank partner gets its first entry:
// after the day rule, picking "Freitag" gives "1." and "Freitag". Picking the blank entry changes
// nothing else.
void TGeneratorForm::ComboBoxTagChange(QComboBox* changed) {
    if (changed->currentIndex() <= 0) {
        return;
    }
    if (xter_->currentIndex() <= 0) {
        xter_->setCurrentIndex(1);
    }
    if (tag_->currentIndex() <= 0) {
        tag_->setCurrentIndex(1);
    }
    tagRule_->setChecked(false);
    monatRule_->setChecked(false);
    monthDay_->setEnabled(false);
}

// With auto-exclusion off, a click on a button that is already on turns it off. Setting it on
// again here keeps a second click from silently falling back to the weekday rule.
void TGeneratorForm::RadioButtonTagClick() {
    tagRule_->setChecked(true);
    monatRule_->setChecked(false);
    monthDay_->setEnabled(true);
    xter_->setCurrentIndex(0);
    tag_->setCurrentIndex(0);
}

void TGeneratorForm::RadioButtonMonatClick() {
    monatRule_->setChecked(true);
    tagRule_->setChecked(false);
    monthDay_->setEnabled(false);
    xter_->setCurrentIndex(0);
    tag_->setCurrentIndex(0);
}

// Clears the field as soon as the number exceeds 31: 31 stays and 32 is removed. Empty text and 0
// both read as 0 and are left for the check on creation.
void TGeneratorForm::MaskEditTagChange() {
    if (ParseCount(monthDay_->Text()) > 31) {
        monthDay_->SetText("");
    }
}

// The validator restrains typing, but not text set by code, which is tested here. Emptying the
// field fires the signal once more; that call finds no character to test and ends.
void TGeneratorForm::ComboBoxAlleMonateChange() {
    const QString t = alleMonate_->currentText();
    for (const QChar c : t) {
        if (c < u'0' || c > u'9') {
            alleMonate_->setEditText(QString());
            return;
        }
    }
}

void TGeneratorForm::RadioButtonAlleTageClick() {
    alleTageCount_->setEnabled(alleTage_->isChecked());
    alleWochenCount_->setEnabled(!alleTage_->isChecked());
}

void TGeneratorForm::CheckBoxCryptClick() {
    // A box that is ticked but disabled counts as off, and BuildOccurrence applies the same test.
    // The two must agree, or a text of 80 characters could be enciphered.
    if (crypt_->isChecked() && crypt_->isEnabled()) {
        // Sixty characters encipher to the eighty the record holds.
        text_->setMaxLength(60);
        // What lies beyond 60 characters is lost; unticking the box raises the limit again but
        // does not bring it back.
        text_->setText(text_->text().left(60));
    } else {
        text_->setMaxLength(80);
    }
}

// The switch has no default, so a compiler can warn when a new GeneratorField value is not handled
// here.
QWidget* TGeneratorForm::FieldWidget(GeneratorField field) const {
    switch (field) {
    case GeneratorField::ZeitVon:
        return zeitVon_;
    case GeneratorField::ZeitBis:
        return zeitBis_;
    case GeneratorField::Ab:
        return ab_;
    case GeneratorField::Text:
        return text_;
    case GeneratorField::Bis:
        return bisDate_;
    case GeneratorField::Mal:
        return malCount_;
    case GeneratorField::AlleMonate:
        return alleMonate_;
    case GeneratorField::Xter:
        return xter_;
    case GeneratorField::Tag:
        return tag_;
    case GeneratorField::MonthDay:
        return monthDay_;
    // For the day and week rules the focus goes to the count, not to the radio button, since the
    // number is what has to be corrected.
    case GeneratorField::AlleTage:
        return alleTageCount_;
    case GeneratorField::AlleWochen:
        return alleWochenCount_;
    case GeneratorField::Vorher:
        return vorher_;
    case GeneratorField::Nachher:
        return nachher_;
    case GeneratorField::None:
        break;
    }
    return nullptr;
}

// Gives no message: the user sees only where the focus lands. lastRejection_ keeps the field, and
// the create and store handlers reset it before they check.
void TGeneratorForm::Reject(GeneratorField field) {
    lastRejection_ = field;
    if (QWidget* w = FieldWidget(field)) {
        w->setFocus();
    }
}

// Takes the fields as they stand, unchecked and from both pages; Page says which page's rule is
// meant. CheckGeneratorInput turns this into SeriesParams.
GeneratorInput TGeneratorForm::Input() const {
    GeneratorInput in;
    in.Ab = ab_->Text();
    in.Bis = bisDate_->Text();
    in.Mal = malCount_->Text();
    in.UntilMode = bis_->isChecked();
    in.Page = pages_->currentIndex();
    in.XterIndex = xter_->currentIndex();
    in.TagIndex = tag_->currentIndex();
    in.DayRule = tagRule_->isChecked();
    in.MonthEndRule = monatRule_->isChecked();
    in.MonthDay = monthDay_->Text();
    in.MonthStep = alleMonate_->currentText();
    in.DaysChosen = alleTage_->isChecked();
    in.AlleTage = alleTageCount_->Text();
    in.AlleWochen = alleWochenCount_->Text();
    in.ZeitVon = zeitVon_->Text();
    in.ZeitBis = zeitBis_->Text();
    in.Vorher = vorher_->Text();
    in.Nachher = nachher_->Text();
    // A text of blanks only counts as empty: with no other character found, the search returns
    // npos.
    in.TextEmpty = text_->RecordText().find_first_not_of(' ') == std::string::npos;
    return in;
}

// Makes the record for one date of the series from the fields as they stand at this moment, so
// later changes to text, reminders or encryption do not reach entries already in the list. The
// times stay blank because the series' times are handed over on storing.
TKalRec TGeneratorForm::BuildOccurrence(const SeriesDate& date) const {
    TKalRec work;
    work.Day = date.Day;
    work.Month = date.Month;
    work.Year = date.Year;
    work.ShowMonth = date.Month;
    work.ShowYear = date.Year;
    work.EndDay = 0;
    work.EndMonth = 0;
    work.EndYear = 0;
    work.Time = std::string(5, ' ');
    work.EndTime = std::string(5, ' ');
    work.RemindBefore = ParseCount(vorher_->Text()); // an empty field is 0
    work.RemindAfter = ParseCount(nachher_->Text());
    work.State = 'A';
    work.Period = 'E';
    work.Text = text_->RecordText();
    // A password removed while the window is open enciphers nothing.
    const std::string& password = main_->ActivePassword();
    if (crypt_->isChecked() && crypt_->isEnabled() && !password.empty()) {
        // Secret and the enciphered text belong together and must come from the same password.
        // BitBtnChangeClick takes a non-empty Secret as the sign that the record is enciphered.
        work.Secret = CheckValue(password);
        work.Text = EncipherText(work.Text.view(), password);
    } else {
        work.Secret = "";
    }
    work.Memo.clear();
    return work;
}

QString TGeneratorForm::Line(const TKalRec& rec) const {
    return FromCp1252(SeriesLine({rec.Day, rec.Month, rec.Year}));
}

// Rebuilds the list box so that row i again shows genList_[i]. It must follow any wholesale change
// to genList_, as the buttons' states are derived here too.
void TGeneratorForm::FillList() {
    list_->clear();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(genList_.size()));
    for (const GeneratedTermin& g : genList_) {
        lines << Line(g.Rec);
    }
    list_->addItems(lines);
    // Nothing is selected after a refill: changing and deleting wait for a selection.
    change_->setEnabled(false);
    delete_->setEnabled(false);
    ok_->setEnabled(!genList_.empty());
}

void TGeneratorForm::ShowEnd(const SeriesResult& result, const SeriesParams& params) {
    switch (result.End) {
    case SeriesEnd::Complete:
        hinweis_->clear();
        break;
    case SeriesEnd::Capped: {
        // back() needs at least one date, so a result marked Capped must never come with an empty
        // list.
        const SeriesDate& last = result.Dates.back();
        hinweis_->setText(QStringLiteral("Höchstens %1 Termine auf einmal: die Reihe endet hier am %2.")
                              .arg(kMaxSeriesDates)
                              .arg(QString::fromStdString(FormatDate(last.Day, last.Month, last.Year))));
        break;
    }
    case SeriesEnd::NoMonth:
        hinweis_->setText(QStringLiteral("In %1 Monaten nacheinander gab es keinen %2. Tag: die Suche wurde beendet.")
                              .arg(kMaxMissedMonths)
                              .arg(params.MonthDay));
        break;
    case SeriesEnd::LastYear:
        hinweis_->setText(QStringLiteral("Die Reihe endet mit dem Jahr %1.").arg(kLastSeriesYear));
        break;
    }
}

void TGeneratorForm::BitBtnCreateClick() {
    // The old series goes before the new input is checked, so rejected input leaves an empty list
    // and nothing to store.
    genList_.clear();
    hinweis_->clear();
    lastRejection_ = GeneratorField::None;
    SeriesParams params;
    const GeneratorField rejected = CheckGeneratorInput(Input(), params);
    if (rejected != GeneratorField::None) {
        FillList();
        Reject(rejected);
        return;
    }
    BusyCursor busy;
    const SeriesResult result = GenerateSeries(params);
    genList_.reserve(result.Dates.size());
    for (const SeriesDate& d : result.Dates) {
        // The flag is false for an entry as generated; BitBtnChangeClick sets it to true when it
        // replaces one.
        genList_.push_back({BuildOccurrence(d), false});
    }
    FillList();
    ShowEnd(result, params);
}

void TGeneratorForm::BitBtnDeleteClick() {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Sorting through reverse iterators gives descending order, so a removal never shifts a row
    // still to be removed. With rows 1 and 3 selected, 3 goes first; if 1 went first, index 3
    // would then be the former row 4.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(genList_.size())) {
            // takeItem hands the item over to the caller, so it has to be deleted here. The
            // matching record goes in the next statement to keep rows and indexes equal.
            delete list_->takeItem(row);
            genList_.erase(genList_.begin() + row);
        }
    }
    ok_->setEnabled(!genList_.empty());
    delete_->setEnabled(false);
    change_->setEnabled(false);
    list_->clearSelection();
}

void TGeneratorForm::ListSelectClick() {
    const qsizetype selected = list_->selectionModel()->selectedRows().size();
    change_->setEnabled(selected == 1);
    delete_->setEnabled(selected >= 1);
}

// Edits a copy of the selected entry in the appointment dialog and puts it back only on OK;
// cancelling leaves genList_ untouched.
void TGeneratorForm::BitBtnChangeClick() {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.size() != 1) {
        return;
    }
    const int row = selected.front().row();
    if (row < 0 || row >= static_cast<int>(genList_.size())) {
        return;
    }
    const GeneratedTermin& entry = genList_[static_cast<std::size_t>(row)];
    TKalRec work = entry.Rec;
    work.RecNo = -1;
    // The dialog shows the times the entry will get: its own, or the series' as the
    // time fields stand (blank while they hold no valid times).
    std::string seriesVon(5, ' ');
    std::string seriesBis(5, ' ');
    if (CheckGeneratorTimes(zeitVon_->Text(), zeitBis_->Text(), seriesVon, seriesBis) != GeneratorField::None) {
        // Both times are blanked together, whatever the failed check left in them, so the dialog
        // never shows half a time range.
        seriesVon = seriesBis = std::string(5, ' ');
    }
    // The record of such an entry may hold blanks or times the series had at an earlier change, so
    // the current ones replace them.
    if (!entry.OwnTimes) {
        work.Time = seriesVon;
        work.EndTime = seriesBis;
    }
    work.Memo = ToCp1252(QStringLiteral("Bei generierten Terminen z.Zt. KEINE Memofunktion!!!"));
    const std::string& password = main_->ActivePassword();
    // The notice is enciphered when the record is, so that text and memo reach the dialog in the
    // same form.
    if (!work.Secret.view().empty() && !password.empty()) {
        work.Memo = EncipherText(work.Memo, password);
    }
    TTerminForm dialog(this, DateValueFromParts(work.Day, work.Month, work.Year));
    const int result = dialog.Execute(work);
    // The memo was only a notice for the dialog and must not be stored with the appointment.
    work.Memo.clear();
    // The list may have been refilled meanwhile only through this window, which the
    // modal dialog blocks; the row still belongs to the record.
    if (result != mrOk || row >= static_cast<int>(genList_.size())) {
        return;
    }
    // Times left as the dialog showed the series' ones follow the series' fields on storing.
    const bool ownTimes = work.Time.view() != seriesVon || work.EndTime.view() != seriesBis;
    // If the dialog showed 09:00 to 10:00 and came back unchanged, ownTimes is false and the entry
    // still follows the time fields; a start of 09:30 makes it true. The entry keeps its row even
    // when its date was changed, because the list is not sorted again.
    genList_[static_cast<std::size_t>(row)] = {work, true, ownTimes};
    // Only this line is rewritten, since FillList would drop the selection.
    list_->item(row)->setText(Line(work));
    list_->item(row)->setSelected(true);
}

void TGeneratorForm::BitBtnOKClick() {
    lastRejection_ = GeneratorField::None;
    std::string von;
    std::string bis;
    // The time fields may have changed since the series was created, so they are checked again and
    // the results are used for storing.
    if (const GeneratorField f = CheckGeneratorTimes(zeitVon_->Text(), zeitBis_->Text(), von, bis);
        f != GeneratorField::None) {
        Reject(f);
        return;
    }
    if (genList_.empty()) {
        return;
    }
    TDataBase& db = main_->DataBase();
    const std::string owner = main_->Settings().user_name;
    const int total = static_cast<int>(genList_.size());
    // settle needs this count even after an exception, so StoreSeries has to keep it current while
    // it works rather than report it at the end.
    int stored = 0;
    QString failure;
    {
        // The block ends before the message box below, so the busy cursor and the progress dialog
        // are gone by the time the user has to answer.
        BusyCursor busy;
        std::unique_ptr<QProgressDialog> progress;
        if (total >= kProgressFrom) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Die Termine werden gespeichert ..."),
                                                         QStringLiteral("Abbrechen"), 0, total, this);
            progress->setObjectName(QStringLiteral("ProgressStore"));
            // setValue on a modal progress dialog processes events. Blocking this window meanwhile
            // keeps the user from changing genList_ while it is being stored.
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
        }
        // Each stored appointment leaves the list, so whatever ends the storing, the
        // list holds exactly the ones not stored.
        auto settle = [&] { genList_.erase(genList_.begin(), genList_.begin() + stored); };
        try {
            StoreSeries(
                db, genList_, von, bis, owner, stored,
                [&](int done) {
                    // With 1234 appointments the dialog is updated at 100, 200 and so on up to
                    // 1200. For fewer than 500 there is no dialog and the answer is always to go
                    // on.
                    if (progress && done % kProgressStep == 0) {
                        progress->setValue(done);
                        return !progress->wasCanceled();
                    }
                    return true;
                },
                [&](const TKalRec& rec) { main_->NotifyListWindows(this, rec); });
        } catch (const FileError& e) {
            // A file error is kept as text and handling continues below, so the list is put in
            // order before the user reads the message.
            failure = QString::fromStdString(e.GermanMessage());
        } catch (...) {
            // Any other exception is passed on, but first the stored entries leave the list;
            // otherwise another click would store them twice. settle must come before FillList,
            // which draws what genList_ then holds: after 3 of 10, the last 7.
            settle();
            FillList();
            if (stored > 0) {
                main_->RefreshCalendars();
            }
            throw;
        }
        settle();
    }
    FillList();
    // A notice about where the series ended no longer fits the shortened or empty list.
    hinweis_->clear();
    if (stored > 0) {
        main_->RefreshCalendars();
    }
    // Cancelling is not a failure and brings no message; the remaining entries simply stay in the
    // list and can be stored with another click.
    if (!failure.isEmpty()) {
        // The failure text is inserted last, so a percent sign followed by a digit in it cannot be
        // taken for a placeholder.
        Dialogs::Message(QStringLiteral("Termine übernehmen"),
                         QStringLiteral("Es wurden %1 von %2 Terminen gespeichert; die übrigen stehen weiter in der "
                                        "Liste.\n\n%3")
                             .arg(stored)
                             .arg(total)
                             .arg(failure),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
    }
}

} // namespace mirvalo
