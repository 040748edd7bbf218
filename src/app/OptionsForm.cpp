/*
 * Builds the modal options dialog, fills it from the settings file and stores what the user
 * accepts. The constructor creates the six tabs, connects the fields and then calls FormShow,
 * which loads the values while loading_ silences the change handlers. OK reads the fields back,
 * refuses numbers out of range before anything is written, then updates the file, the running
 * program, the autostart entry and the password in that order. The CalDAV account has its own
 * dialog, whose changes apply at once and do not wait for OK here.
 */
#include "app/OptionsForm.h"
#include "ui/Accessible.h"

#include "app/Autostart.h"
#include "app/ChooseDBForm.h"
#include "app/MainForm.h"
#include "app/Password.h"
#include "app/PwdForm.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/Cipher.h"
#include "sync/SyncRunner.h"
#include "sync/SyncSettings.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/MaskEdit.h"
#include "ui/Placement.h"
#include "ui/RecordEdit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvalo {

namespace {

const QString kOneDigit = QStringLiteral("9;0;_");
// Four digits let 1000 to 9999 be typed although a reminder period ends at 999, which is why
// BitBtnOKClick still has to check the reminder fields.
const QString kFourDigits = QStringLiteral("9999;0;_");

TMaskEdit* MakeCount(QWidget* parent, const QString& name, const QString& mask, int width) {
    auto* edit = new TMaskEdit(mask, parent);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    return edit;
}

// Read-only for the user: a path changes through the button beside it. setText still emits
// textChanged, so a chosen path counts as a change of the options.
QLineEdit* MakePathField(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMinimumWidth(360);
    return edit;
}

// The button has an icon and no caption, so the constructor gives it a spoken name as well.
QToolButton* MakeFolderButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

// The stretch at the end keeps the widgets together at the left. The row has no parent yet; it
// belongs to the page's layout once the caller passes it to addLayout.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) {
        row->addWidget(w);
    }
    row->addStretch();
    return row;
}

// SetCount and CountOf bridge the two string types: the mask field works with std::string, the
// option values with QString.
void SetCount(TMaskEdit* edit, const QString& text) {
    edit->SetText(text.toStdString());
}

QString CountOf(const TMaskEdit* edit) {
    return QString::fromStdString(edit->Text());
}

} // namespace

// Fields are created first, then named for speech, then connected, and only then filled. FormShow
// runs from here and not from showEvent, so the values are loaded once for each dialog object.
TOptionsForm::TOptionsForm(TMainForm* main)
    : QDialog(main, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(main) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Programm-Optionen"));
    setFont(FormFont());
    setModal(true);

    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    // All six tabs readable at once: no shortened captions, no scroll arrows; the
    // dialog takes the width the tab row needs.
    pageControl_->setElideMode(Qt::ElideNone);
    pageControl_->setUsesScrollButtons(false);
    // The order of the page calls fixes the tab indexes. BitBtnOKClick opens "neue Termine" as 1,
    // "Reminder" as 2 and "Synchronisation" as the last one, so moving or adding a tab means
    // adapting the numbers there. The controls are created with the dialog as parent and pass to
    // the page when they enter its layout.
    const auto page = [this](const QString& name, const QString& caption) {
        auto* w = new QWidget(pageControl_);
        w->setObjectName(name);
        pageControl_->addTab(w, caption);
        auto* layout = new QVBoxLayout(w);
        return layout;
    };

    // "bei Programmstart"
    QVBoxLayout* start = page(QStringLiteral("TabSheetStart"), QStringLiteral("bei Programmstart"));
    editDbStart_ = MakePathField(this, QStringLiteral("EditDBStart"));
    bitBtnDbStart_ = MakeFolderButton(this, QStringLiteral("BitBtnDBStart"), QStyle::SP_DirOpenIcon);
    checkStartKalender_ = new QCheckBox(QStringLiteral("aktuellen Kalender sofort öffnen mit Anzahl Monaten:"), this);
    checkStartKalender_->setObjectName(QStringLiteral("CheckBoxStartKalender"));
    // One digit, matching the width of 1 with which ReadOptionValues reads this count.
    maskMonthCountStart_ = MakeCount(this, QStringLiteral("MaskEditMonthCountStart"), kOneDigit, 30);
    checkStartReminder_ = new QCheckBox(QStringLiteral("den Reminder sofort starten"), this);
    checkStartReminder_->setObjectName(QStringLiteral("CheckBoxStartReminder"));
    start->addWidget(new QLabel(QStringLiteral("folgendes DB-Verzeichnis verwenden:"), this));
    start->addLayout(Row({editDbStart_, bitBtnDbStart_}));
    start->addLayout(Row({checkStartKalender_, maskMonthCountStart_}));
    start->addWidget(checkStartReminder_);
    start->addStretch();

    // "neue Termine"
    QVBoxLayout* fresh = page(QStringLiteral("TabSheetNeu"), QStringLiteral("neue Termine"));
    maskRemindVor_ = MakeCount(this, QStringLiteral("MaskEditRemindVor"), kFourDigits, 50);
    maskRemindNach_ = MakeCount(this, QStringLiteral("MaskEditRemindNach"), kFourDigits, 50);
    fresh->addWidget(new QLabel(QStringLiteral("Voreinstellung für Erinnerungszeitraum"), this));
    fresh->addLayout(Row({new QLabel(QStringLiteral("Vorher:"), this), maskRemindVor_,
                          new QLabel(QStringLiteral("Nachher:"), this), maskRemindNach_}));
    fresh->addStretch();

    // "Reminder"
    QVBoxLayout* reminder = page(QStringLiteral("TabSheetReminder"), QStringLiteral("Reminder"));
    checkBesond_ = new QCheckBox(QStringLiteral("an besondere Tage (z.B. Valentinstag) errinnern"), this);
    checkBesond_->setObjectName(QStringLiteral("CheckBoxBesond"));
    maskBesondVor_ = MakeCount(this, QStringLiteral("MaskEditBesondVor"), kFourDigits, 50);
    maskBesondNach_ = MakeCount(this, QStringLiteral("MaskEditBesondNach"), kFourDigits, 50);
    reminder->addWidget(checkBesond_);
    reminder->addLayout(Row({new QLabel(QStringLiteral("Vorher:"), this), maskBesondVor_,
                             new QLabel(QStringLiteral("Nachher:"), this), maskBesondNach_}));
    // This box stands for an autostart entry and not for a key of the settings file, so it is
    // missing from OptionValues and is handled apart in FormShow and BitBtnOKClick.
    checkLoginReminder_ = new QCheckBox(QStringLiteral("den Reminder bei der Anmeldung am Desktop starten"), this);
    checkLoginReminder_->setObjectName(QStringLiteral("CheckBoxLoginReminder"));
    reminder->addWidget(checkLoginReminder_);
    checkNotification_ =
        new QCheckBox(QStringLiteral("fällige Termine eines neuen Tages als Desktop-Benachrichtigung melden"), this);
    checkNotification_->setObjectName(QStringLiteral("CheckBoxNotification"));
    reminder->addWidget(checkNotification_);
    reminder->addStretch();

    // "Sicherheit"
    QVBoxLayout* safety = page(QStringLiteral("TabSheetSicherheit"), QStringLiteral("Sicherheit"));
    editPasswd_ = new QLineEdit(this);
    editPasswd_->setObjectName(QStringLiteral("EditPasswd"));
    // Only 16 characters are kept in the stored form, and only what the records'
    // code page holds can be enciphered.
    MakePasswordRecordField(editPasswd_, static_cast<int>(kStoredPasswordMax));
    editPasswd_->setFixedWidth(200);
    checkEncryptDefault_ = new QCheckBox(QStringLiteral("Vorbelegung: Verschlüsseln"), this);
    checkEncryptDefault_->setObjectName(QStringLiteral("CheckBoxEncryptDefault"));
    checkEncryptDefault_->setLayoutDirection(Qt::RightToLeft); // the caption left of the box
    editSavePath_ = MakePathField(this, QStringLiteral("EditSavePath"));
    bitBtnSavePath_ = MakeFolderButton(this, QStringLiteral("BitBtnSavePath"), QStyle::SP_DirOpenIcon);
    safety->addLayout(Row({new QLabel(QStringLiteral("Passwort für die Verschlüsselung:"), this), editPasswd_}));
    safety->addLayout(Row({checkEncryptDefault_}));
    safety->addWidget(
        new QLabel(QStringLiteral("Pfad für die lokale Sicherung der Datenbasis und der Notizen:"), this));
    safety->addLayout(Row({editSavePath_, bitBtnSavePath_}));
    safety->addStretch();

    // "Drucken"
    QVBoxLayout* print = page(QStringLiteral("TabSheetDrucken"), QStringLiteral("Drucken"));
    editPrintFile_ = MakePathField(this, QStringLiteral("EditPrintFile"));
    bitBtnPrintFile_ = MakeFolderButton(this, QStringLiteral("BitBtnPrintFile"), QStyle::SP_FileIcon);
    print->addWidget(new QLabel(QStringLiteral("bei \"Druck\" in Datei folgenden Pfad verwenden:"), this));
    print->addLayout(Row({editPrintFile_, bitBtnPrintFile_}));
    print->addWidget(new QLabel(
        QStringLiteral("Hinweis: wird mehrfach in diese Datei \"gedruckt\", so werden die Drucke jeweils"), this));
    print->addWidget(new QLabel(QStringLiteral("ans Ende angefügt."), this));
    print->addStretch();

    // "Allgemein"
    QVBoxLayout* general = page(QStringLiteral("TabSheetAllgemein"), QStringLiteral("Allgemein"));
    maskMonthCount_ = MakeCount(this, QStringLiteral("MaskEditMonthCount"), kOneDigit, 30);
    editUserName_ = new QLineEdit(this);
    editUserName_->setObjectName(QStringLiteral("EditUserName"));
    // The name goes into the owner column of every new appointment.
    MakeRecordField(editUserName_, kUserNameMax);
    editUserName_->setFixedWidth(200);
    general->addLayout(
        Row({new QLabel(QStringLiteral("neuen Kalender öffnen mit Anzahl Monaten:"), this), maskMonthCount_}));
    general->addLayout(Row({new QLabel(QStringLiteral("Benutzername:"), this), editUserName_}));
    // Content that flashes without end must be able to stand still.
    checkTodaySteady_ = new QCheckBox(QStringLiteral("heutigen Tag im Kalender ruhig markieren (nicht blinken)"), this);
    checkTodaySteady_->setObjectName(QStringLiteral("CheckBoxTodaySteady"));
    general->addWidget(checkTodaySteady_);
    general->addStretch();

    // "Synchronisation"
    QVBoxLayout* sync = page(QStringLiteral("TabSheetSync"), QStringLiteral("Synchronisation"));
    labelKonto_ = new QLabel(this);
    labelKonto_->setObjectName(QStringLiteral("LabelKonto"));
    // The text contains account and calendar names. As plain text, a name with "<" in it is shown
    // as it is and not taken for markup.
    labelKonto_->setTextFormat(Qt::PlainText);
    bitBtnCalDavKonto_ = new QPushButton(QStringLiteral("CalDAV-&Konto..."), this);
    bitBtnCalDavKonto_->setObjectName(QStringLiteral("BitBtnCalDavKonto"));
    // In a QDialog a push button is an auto-default button and would take over Enter while it has
    // the focus. Switched off, Enter stays with whichever of OK and "Abbrechen" is the default.
    bitBtnCalDavKonto_->setAutoDefault(false);
    // The switch and the interval on this tab are not part of OptionValues; ReadSyncSettings and
    // WriteSyncOptions carry them.
    checkSyncStart_ = new QCheckBox(QStringLiteral("beim Programmstart synchronisieren"), this);
    checkSyncStart_->setObjectName(QStringLiteral("CheckBoxSyncStart"));
    maskSyncInterval_ = MakeCount(this, QStringLiteral("MaskEditSyncInterval"), kFourDigits, 50);
    sync->addLayout(Row({labelKonto_, bitBtnCalDavKonto_}));
    sync->addWidget(checkSyncStart_);
    sync->addLayout(Row({new QLabel(QStringLiteral("während das Programm läuft, alle"), this), maskSyncInterval_,
                         new QLabel(QStringLiteral("Minuten synchronisieren (0: nie)"), this)}));
    sync->addStretch();
    NameControl(maskSyncInterval_, QStringLiteral("Minuten zwischen zwei Synchronisationen"));

    // What speech says of each field where the label beside it says too little
    // ("Vorher:" twice) or a button shows only an icon.
    NameControl(editDbStart_, QStringLiteral("DB-Verzeichnis beim Programmstart"));
    NameControl(bitBtnDbStart_, QStringLiteral("DB-Verzeichnis wählen"));
    NameControl(maskMonthCountStart_, QStringLiteral("Anzahl Monate des Kalenders beim Programmstart"));
    NameControl(maskRemindVor_, QStringLiteral("Erinnerungszeitraum, Tage vorher"));
    NameControl(maskRemindNach_, QStringLiteral("Erinnerungszeitraum, Tage nachher"));
    NameControl(maskBesondVor_, QStringLiteral("besondere Tage, Tage vorher"));
    NameControl(maskBesondNach_, QStringLiteral("besondere Tage, Tage nachher"));
    NameControl(editPasswd_, QStringLiteral("Passwort für die Verschlüsselung"));
    NameControl(editSavePath_, QStringLiteral("Pfad für die lokale Sicherung"));
    NameControl(bitBtnSavePath_, QStringLiteral("Sicherungspfad wählen"));
    NameControl(editPrintFile_, QStringLiteral("Druckdatei"));
    NameControl(bitBtnPrintFile_, QStringLiteral("Druckdatei wählen"));
    NameControl(maskMonthCount_, QStringLiteral("Anzahl Monate eines neuen Kalenders"));
    NameControl(editUserName_, QStringLiteral("Benutzername"));

    bitBtnCancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    bitBtnCancel_->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    bitBtnOK_ = new QPushButton(QStringLiteral("OK"), this);
    bitBtnOK_->setObjectName(QStringLiteral("BitBtnOK"));
    bitBtnOK_->setAutoDefault(false);
    // Until something is changed Enter cancels; OptionsChange hands the default over to OK.
    bitBtnCancel_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitBtnCancel_);
    buttons->addWidget(bitBtnOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable

    // The loop needs a list of one type, so the mask fields are cast to their base class
    // QLineEdit. A new field has to be added here, or typing in it does not make OK the default.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(maskMonthCountStart_), static_cast<QLineEdit*>(maskRemindVor_),
                            static_cast<QLineEdit*>(maskRemindNach_), static_cast<QLineEdit*>(maskBesondVor_),
                            static_cast<QLineEdit*>(maskBesondNach_), static_cast<QLineEdit*>(maskMonthCount_),
                            static_cast<QLineEdit*>(maskSyncInterval_), editDbStart_, editPasswd_, editSavePath_,
                            editPrintFile_, editUserName_}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { OptionsChange(); });
    }
    for (QCheckBox* box : {checkStartKalender_, checkStartReminder_, checkBesond_, checkLoginReminder_,
                           checkNotification_, checkEncryptDefault_, checkTodaySteady_, checkSyncStart_}) {
        connect(box, &QCheckBox::toggled, this, [this] { OptionsChange(); });
    }
    // The rule that enciphering needs a password can be broken from two sides, by ticking the box
    // and by emptying the field, so both signals lead to the same check.
    connect(checkEncryptDefault_, &QCheckBox::toggled, this, [this] { CryptDefaultChange(); });
    connect(editPasswd_, &QLineEdit::textChanged, this, [this] { CryptDefaultChange(); });
    connect(bitBtnDbStart_, &QToolButton::clicked, this, [this] { BitBtnDBStartClick(); });
    connect(bitBtnSavePath_, &QToolButton::clicked, this, [this] { BitBtnSavePathClick(); });
    connect(bitBtnPrintFile_, &QToolButton::clicked, this, [this] { BitBtnPrintFileClick(); });
    connect(bitBtnCalDavKonto_, &QPushButton::clicked, this, [this] { BitBtnCalDavKontoClick(); });
    connect(bitBtnOK_, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    // Leaves the fields unsaved. An account accepted in the CalDAV dialog meanwhile stays in
    // effect.
    connect(bitBtnCancel_, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Comes last because it sets nearly all the controls created above, and may follow the
    // connections because loading_ holds the handlers back.
    FormShow();
}

void TOptionsForm::showEvent(QShowEvent* event) {
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

// Loads the state from four sources: the settings file, the running program, the desktop's
// autostart and the stored password. The first values are kept in members so that OK can compare
// with them.
void TOptionsForm::FormShow() {
    pageControl_->setCurrentIndex(0);
    // Setting the fields emits the same signals as typing. Without this flag loading would make OK
    // the default, and a ticked "Verschlüsseln" would be cleared again, because Fill sets the box
    // while the password field is still empty.
    loading_ = true;
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    // Kept beyond the filling: NormalizedOptionValues takes the month counts from it when their
    // fields were emptied.
    opened_ = ReadOptionValues(ini, main_->Settings(), main_->DbPath());
    // A settings file without a list of database locations gets its first entry with the path
    // shown here. This is written on opening the dialog, whether or not OK follows.
    if (!ini.SectionExists(QStringLiteral("DB_locations"))) {
        ini.WriteString(QStringLiteral("DB_locations"), QStringLiteral("loc1"), opened_.db_path);
    }
    Fill(opened_);
    // The desktop's autostart folder, not the settings file, knows this one.
    loginReminderOpened_ = ReminderAtLoginEnabled();
    checkLoginReminder_->setChecked(loginReminderOpened_);
    {
        const SyncSettings sync = ReadSyncSettings(ini);
        checkSyncStart_->setChecked(sync.AtStart);
        SetCount(maskSyncInterval_, QString::number(sync.IntervalMinutes));
    }
    ShowSyncAccount();

    const std::string stored = ReadStoredPassword();
    // The starting point for ChangePassword on OK; it is the stored password even where the field
    // below stays empty.
    oldPassword_ = stored;
    // A stored password that is not the active one is neither shown nor changed here.
    const bool mayChange = stored.empty() || main_->ActivePassword() == stored;
    // With a password stored but none active, the field is empty and disabled. BitBtnOKClick tests
    // the disabled state, so the empty text is not mistaken for a wish to remove the password.
    editPasswd_->setText(mayChange ? FromCp1252(stored) : QString());
    editPasswd_->setEnabled(mayChange);
    bitBtnCancel_->setDefault(true);
    bitBtnOK_->setDefault(false);
    loading_ = false;
}

// The counterpart of Values: an option added to one of them must be added to the other. The login
// box, the sync fields and the password are no part of it and are set by FormShow.
void TOptionsForm::Fill(const OptionValues& v) {
    editDbStart_->setText(v.db_path);
    checkStartKalender_->setChecked(v.start_kalender);
    SetCount(maskMonthCountStart_, v.month_count_start);
    checkStartReminder_->setChecked(v.start_reminder);
    SetCount(maskRemindVor_, v.remind_vor);
    SetCount(maskRemindNach_, v.remind_nach);
    checkBesond_->setChecked(v.besondremind);
    SetCount(maskBesondVor_, v.besond_remind_vor);
    SetCount(maskBesondNach_, v.besond_remind_nach);
    checkNotification_->setChecked(v.desktop_notification);
    checkEncryptDefault_->setChecked(v.Encrypt_Default);
    editSavePath_->setText(v.Save_Path);
    editPrintFile_->setText(v.PrintFileName);
    SetCount(maskMonthCount_, v.month_count);
    editUserName_->setText(v.user_name);
    checkTodaySteady_->setChecked(v.today_steady);
}

// Returns the texts as typed, without checks or corrections. A field forgotten here would keep the
// default of OptionValues, and OK would write that default over the user's setting.
OptionValues TOptionsForm::Values() const {
    OptionValues v;
    v.db_path = editDbStart_->text();
    v.start_kalender = checkStartKalender_->isChecked();
    v.month_count_start = CountOf(maskMonthCountStart_);
    v.start_reminder = checkStartReminder_->isChecked();
    v.remind_vor = CountOf(maskRemindVor_);
    v.remind_nach = CountOf(maskRemindNach_);
    v.besondremind = checkBesond_->isChecked();
    v.besond_remind_vor = CountOf(maskBesondVor_);
    v.besond_remind_nach = CountOf(maskBesondNach_);
    v.desktop_notification = checkNotification_->isChecked();
    v.Encrypt_Default = checkEncryptDefault_->isChecked();
    v.Save_Path = editSavePath_->text();
    v.PrintFileName = editPrintFile_->text();
    v.month_count = CountOf(maskMonthCount_);
    v.user_name = editUserName_->text();
    v.today_steady = checkTodaySteady_->isChecked();
    return v;
}

// The first change is enough: putting the old value back does not return the default to
// "Abbrechen".
void TOptionsForm::OptionsChange() {
    if (loading_) {
        return;
    }
    bitBtnCancel_->setDefault(false);
    bitBtnOK_->setDefault(true);
}

void TOptionsForm::CryptDefaultChange() {
    // Enciphering by default needs a password.
    if (!loading_ && checkEncryptDefault_->isChecked() && editPasswd_->text().isEmpty()) {
        // This emits toggled and so calls the method again; the box is then clear, the condition
        // fails and the second call ends there.
        checkEncryptDefault_->setChecked(false);
    }
}

void TOptionsForm::BitBtnDBStartClick() {
    const TChooseDBForm::Result chosen = TChooseDBForm::Choose(editDbStart_->text().toStdString(), this);
    // An empty path means that nothing was chosen, and the field keeps its old text.
    if (!chosen.path.empty()) {
        editDbStart_->setText(QString::fromStdString(chosen.path));
    }
}

void TOptionsForm::BitBtnSavePathClick() {
    QString folder = editSavePath_->text();
    if (Dialogs::SelectDirectory(QStringLiteral("Lokalen Sicherungs-Pfad wählen:"), folder) && !folder.isEmpty()) {
        // The separator is added to the picked folder, so the field shows the path in the form in
        // which it is stored.
        editSavePath_->setText(QString::fromStdString(IncludeTrailingSeparator(folder.toStdString())));
    }
}

void TOptionsForm::BitBtnPrintFileClick() {
    // Splits the present path, so that the file dialog opens in its folder with its name filled
    // in.
    const QFileInfo current(editPrintFile_->text());
    QString path = current.fileName();
    if (!Dialogs::SaveFileName(QStringLiteral("\"Druck\"-Dateiname festlegen"), current.path(),
                               QStringLiteral("Textdatei (*.txt)"), path) ||
        path.isEmpty()) {
        return;
    }
    // "liste" becomes "liste.txt". "liste.doc" has an ending and "liste." ends with a full stop,
    // so neither is extended, and the check below then refuses both.
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'.')) {
        path += QStringLiteral(".txt"); // the dialog's default extension
    }
    if (!PrintFileNameAccepted(path)) {
        Dialogs::Message(QStringLiteral("Fehler"),
                         QStringLiteral("Der gewählte Dateiname ist nicht korrekt:\n") + path +
                             QStringLiteral("\nAbbruch!"),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        // The field is set only after the check, so a refused name leaves the earlier path in
        // place.
        return;
    }
    editPrintFile_->setText(path);
}

void TOptionsForm::ShowSyncAccount() {
    const SyncSettings& s = main_->Sync().Settings();
    // Both values go in with a single arg call, which replaces the places in one pass: a "%2"
    // inside the account's text is not filled by mistake. A calendar without a name is shown by
    // its Calendar value.
    labelKonto_->setText(s.Configured()
                             ? QStringLiteral("Konto: %1, Kalender: %2")
                                   .arg(s.KeyringKey(), s.CalendarName.isEmpty() ? s.Calendar : s.CalendarName)
                             : QStringLiteral("Noch kein CalDAV-Konto eingerichtet."));
}

void TOptionsForm::BitBtnCalDavKontoClick() {
    main_->MenuCalDavKontoClick();
    // Called whether the account dialog was accepted or cancelled; after a cancel it just shows
    // the same account again.
    ShowSyncAccount();
}

// The two range checks come before the first write, so a refused number leaves the file and the
// running program untouched and the dialog open with everything typed. Past them there is no way
// back: a later error is reported, but the dialog still closes with OK.
void TOptionsForm::BitBtnOKClick() {
    const OptionValues typed = Values();
    // A negative result means that the interval was refused; 0 is valid and stands for no regular
    // sync.
    const int interval = ParseSyncInterval(CountOf(maskSyncInterval_));
    if (interval < 0) {
        // Relies on "Synchronisation" being the last tab added in the constructor.
        pageControl_->setCurrentIndex(pageControl_->count() - 1); // "Synchronisation"
        Dialogs::Message(
            QStringLiteral("Fehler"),
            QStringLiteral("Zwischen zwei Synchronisationen liegen höchstens %1 Minuten.").arg(kSyncIntervalMax),
            DialogIcon::Error, Dialogs::OkButton(), mrOk);
        maskSyncInterval_->setFocus();
        return;
    }
    if (const int field = TooManyRemindDays(typed)) {
        // The same order as in TooManyRemindDays. For example, a result of 3 picks fields[2], the
        // days before a special day, and since 3 is above 2 the tab with index 2, "Reminder", is
        // opened.
        TMaskEdit* fields[] = {maskRemindVor_, maskRemindNach_, maskBesondVor_, maskBesondNach_};
        TMaskEdit* edit = fields[field - 1];
        pageControl_->setCurrentIndex(field <= 2 ? 1 : 2);
        Dialogs::Message(QStringLiteral("Fehler"),
                         QStringLiteral("Der Erinnerungszeitraum kann höchstens %1 Tage umfassen.").arg(kRemindDaysMax),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        // Done after the message box, which takes the focus while it is open, and after the tab
        // change, since a field on a hidden page cannot show the focus.
        edit->setFocus();
        edit->selectAll();
        return;
    }
    const OptionValues v = NormalizedOptionValues(typed, opened_);
    {
        // The inner block ends the life of this object before SyncSettingsChanged opens the same
        // file with one of its own.
        TIniFile ini(QString::fromStdString(SettingsFileName()));
        WriteOptionValues(ini, v);
        WriteSyncOptions(ini, checkSyncStart_->isChecked(), interval);
    }
    // Must follow the writing, because it reads the sync settings back from the file, and with
    // them the switch and interval just stored.
    main_->SyncSettingsChanged();
    // Has to run before SetSession, which is given the user name from these settings and would
    // otherwise get the old one.
    ApplyOptionValues(main_->Settings(), v);
    // New appointments and "davon Eigene:" use the new name from now on.
    main_->DataBase().SetSession(main_->ActivePassword(), main_->Settings().user_name);
    // A box left as it was does not touch the autostart entry, even if that entry was changed
    // elsewhere while the dialog was open.
    if (checkLoginReminder_->isChecked() != loginReminderOpened_) {
        const QString error =
            SetReminderAtLogin(checkLoginReminder_->isChecked(), QCoreApplication::applicationFilePath());
        // An empty text means success. A failure is shown, yet the other options are already
        // stored and stay so.
        if (!error.isEmpty()) {
            Dialogs::Message(QStringLiteral("Fehler"), error, DialogIcon::Error, Dialogs::OkButton(), mrOk);
        }
    }
    // Skipped while the field is disabled, that is when the stored password is not the active one.
    // The typed text is converted to Cp1252 first, the form in which FormShow received the stored
    // password, so that old and new can be compared.
    if (editPasswd_->isEnabled()) {
        oldPassword_ = TPWDForm::ChangePassword(*main_, main_->PwdForm(), oldPassword_, ToCp1252(editPasswd_->text()));
    }
    done(mrOk);
}

} // namespace mirvalo
