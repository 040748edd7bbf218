/*
 * Drives the options dialog on a running main window: fields are found by object name and changed,
 * then OK or Cancel is pressed. The outcome is read in up to three places, namely the settings
 * file, the settings the main window holds, and the stored or active password. OK may open further
 * windows, so their answers or scripts must be set up before the click, which returns once they
 * are closed. Opening the dialog can itself write a first database location, which the tests that
 * compare file bytes have to allow for.
 */
#include "app/OptionsForm.h"

#include "app/AppFixture.h"
#include "app/Password.h"
#include "app/PwdForm.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "ui/MaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class Options : public MainWindowTest {
protected:
    // Uses EXPECT because ASSERT works just in functions returning void. A wrong name or widget
    // type is reported with the name looked for.
    template <typename T> T* Get(TOptionsForm& form, const char* name) {
        T* w = Find<T>(&form, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Raw bytes, so that a changed order, spacing or line end counts as a difference, which
    // reading single values would miss.
    std::string IniBytes() const { return ReadFile(home.File("Mirvalo.ini")); }
};

TEST_F(Options, OpensOnTheFirstPageWithCancelAsDefaultAndOkWritesTheDefaults) {
    // Removes what is already stored, so the file checked below holds what the dialog itself has
    // written.
    std::remove(home.File("Mirvalo.ini").c_str());
    TOptionsForm form(main.get());
    EXPECT_EQ(form.windowTitle(), "Programm-Optionen");
    auto* pages = Get<QTabWidget>(form, "PageControl");
    ASSERT_EQ(pages->count(), 7); // the sixth is followed by "Synchronisation"
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(5), "Allgemein");
    EXPECT_EQ(pages->tabText(6), "Synchronisation");
    // All tabs readable at once: none shortened, none behind scroll arrows.
    form.show();
    const QTabBar* bar = pages->tabBar();
    for (int i = 0; i < pages->count(); ++i) {
        // A tab that had to be scrolled to would lie partly or wholly outside the bar's rectangle.
        // The width check after it catches a tab cut shorter than its text.
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << pages->tabText(i).toStdString();
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(pages->tabText(i)))
            << pages->tabText(i).toStdString();
    }
    form.hide();
    auto* ok = Get<QPushButton>(form, "BitBtnOK");
    auto* cancel = Get<QPushButton>(form, "BitBtnAbbrechen");
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(ok->isDefault());
    // Opening writes the first remembered location when there is none.
    EXPECT_EQ(Ini().ReadString("DB_locations", "loc1", ""), QString::fromStdString(main->DbPath()));
    EXPECT_EQ(Get<TMaskEdit>(form, "MaskEditRemindNach")->Text(), "1");

    // The first change moves the default from Cancel to OK, so the Enter key does not save a
    // dialog in which nothing was altered.
    Get<QCheckBox>(form, "CheckBoxStartReminder")->setChecked(true);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), mrOk);
    const TIniFile ini = Ini();
    // The order is part of the check. The untouched notification switch leaves no
    // desktop_notification key here.
    EXPECT_EQ(ini.ReadSection("Defaults"), QStringList({"db_path", "start_kalender", "month_count_start", "remind_vor",
                                                        "remind_nach", "start_reminder", "month_count", "user_name"}));
    EXPECT_EQ(ini.ReadString("Defaults", "month_count_start", ""), "2");
    EXPECT_EQ(ini.ReadString("Defaults", "start_reminder", ""), "1");
    EXPECT_EQ(ini.ReadString("BesondReminder", "besond_remind_vor", ""), "3");
    // OK on the untouched values changes nothing the program does.
    EXPECT_EQ(main->Settings().remind_nach, 1);
    EXPECT_EQ(main->Settings().month_count, 2);
    EXPECT_TRUE(main->Settings().besondremind);
    EXPECT_EQ(main->Settings().besond_remind_vor, 3);
}

// The first round turns the switch off and the second turns it on again, each in a new dialog, so
// the second also proves that the stored 0 is read back.
TEST_F(Options, TheNotificationSwitchIsOnUntilTurnedOffAndThenStoredBothWays) {
    EXPECT_TRUE(main->Settings().desktop_notification);
    for (const bool on : {false, true}) {
        TOptionsForm form(main.get());
        auto* box = Get<QCheckBox>(form, "CheckBoxNotification");
        EXPECT_EQ(box->isChecked(), !on); // as stored by the round before (on at first)
        box->setChecked(on);
        form.BitBtnOKClick();
        EXPECT_EQ(main->Settings().desktop_notification, on); // at once
        // The fallback "missing" tells an absent key from a stored 0.
        EXPECT_EQ(Ini().ReadString("Defaults", "desktop_notification", "missing"), on ? "1" : "0");
    }
}

TEST_F(Options, CancelAfterChangesLeavesTheSettingsFileByteIdentical) {
    TIniFile ini = Ini();
    // Stored in advance because opening the dialog writes loc1 when there is none, and that alone
    // would break the byte comparison.
    ini.WriteString("DB_locations", "loc1", "/daten/");
    ini.WriteString("Defaults", "remind_vor", "7");
    const std::string before = IniBytes();
    TOptionsForm form(main.get());
    // The 7 was written after the main window had read its settings, so the dialog takes its
    // values from the file. The main window keeps its 3 to the end, as Cancel does not make it
    // read again.
    EXPECT_EQ(Get<TMaskEdit>(form, "MaskEditRemindVor")->Text(), "7");
    Get<TMaskEdit>(form, "MaskEditRemindVor")->SetText("9");
    Get<QLineEdit>(form, "EditUserName")->setText("Jemand");
    Get<QPushButton>(form, "BitBtnAbbrechen")->click();
    EXPECT_EQ(form.result(), mrCancel);
    EXPECT_EQ(IniBytes(), before);
    EXPECT_EQ(main->Settings().remind_vor, 3);
}

// The check box drops back by itself while the password field is empty, and clearing the field
// later takes the tick away again. So the option cannot stay on without a password to encipher
// with.
TEST_F(Options, EncipheringByDefaultNeedsAPassword) {
    TOptionsForm form(main.get());
    auto* crypt = Get<QCheckBox>(form, "CheckBoxEncryptDefault");
    auto* pwd = Get<QLineEdit>(form, "EditPasswd");
    ASSERT_TRUE(pwd->isEnabled());
    crypt->setChecked(true);
    EXPECT_FALSE(crypt->isChecked());
    pwd->setText("geheim");
    crypt->setChecked(true);
    EXPECT_TRUE(crypt->isChecked());
    pwd->clear();
    EXPECT_FALSE(crypt->isChecked());
}

TEST_F(Options, AStoredPasswordThatIsNotActiveIsNeitherShownNorChanged) {
    WriteStoredPassword("geheim");
    TOptionsForm form(main.get());
    auto* pwd = Get<QLineEdit>(form, "EditPasswd");
    EXPECT_FALSE(pwd->isEnabled());
    EXPECT_TRUE(pwd->text().isEmpty());
    // The field is empty because the password is withheld, so OK must not take the empty text for
    // a wish to remove it.
    form.BitBtnOKClick();
    EXPECT_EQ(ReadStoredPassword(), "geheim");

    // Once the stored password is active, a newly built dialog shows it and lets it be edited.
    main->SetActivePassword("geheim");
    TOptionsForm again(main.get());
    EXPECT_TRUE(Get<QLineEdit>(again, "EditPasswd")->isEnabled());
    EXPECT_EQ(Get<QLineEdit>(again, "EditPasswd")->text(), "geheim");
}

TEST_F(Options, ANewPasswordGoesThroughTheRepetition) {
    TOptionsForm form(main.get());
    Get<QLineEdit>(form, "EditPasswd")->setText(QString::fromUtf8("Käse"));
    // The script has to exist before OK is pressed, since the repetition window blocks inside that
    // call. It enters the same word in the second field; the message that follows takes the queued
    // answer.
    ModalScript script;
    script.Then([](QWidget* w) {
        auto* pwd = qobject_cast<TPWDForm*>(w);
        ASSERT_NE(pwd, nullptr);
        EXPECT_EQ(pwd->Mode(), 1);
        pwd->Field2()->setText(QString::fromUtf8("Käse"));
        pwd->BitBtnOKClick();
    });
    dialogs.Answer(mrOk); // "Es wurde ein Passwort angelegt!"
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), mrOk);
    // Stored and active password are both held in the single-byte code page, with ä as the byte
    // E4.
    EXPECT_EQ(ReadStoredPassword(), "K\xe4se");
    EXPECT_EQ(main->ActivePassword(), "K\xe4se");
}

TEST_F(Options, TheUserNameTakesEffectAtOnceAlsoInTheDatabaseSession) {
    TOptionsForm form(main.get());
    // The vertical bar is dropped from the name: "Jörg|Neu" becomes "JörgNeu" in the settings, the
    // database session and the file alike.
    Get<QLineEdit>(form, "EditUserName")->setText(QString::fromUtf8("Jörg|Neu"));
    form.BitBtnOKClick();
    EXPECT_EQ(main->Settings().user_name, "J\xf6rgNeu");
    EXPECT_EQ(main->DataBase().UserName(), "J\xf6rgNeu");
    EXPECT_EQ(Ini().ReadString("Defaults", "user_name", ""), QString::fromUtf8("JörgNeu"));
}

// The value is checked before anything is written, so one bad field leaves the whole file as it
// was. The dialog stays open and turns to the page with index 2.
TEST_F(Options, ReminderDaysAboveTheStoredRangeAreRefused) {
    TIniFile ini = Ini();
    ini.WriteString("DB_locations", "loc1", "/daten/");
    const std::string before = IniBytes();
    TOptionsForm form(main.get());
    Get<TMaskEdit>(form, "MaskEditBesondVor")->SetText("1000");
    dialogs.Answer(mrOk);
    form.BitBtnOKClick();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().caption, "Fehler");
    EXPECT_EQ(form.result(), 0); // still open
    EXPECT_EQ(Get<QTabWidget>(form, "PageControl")->currentIndex(), 2);
    EXPECT_EQ(IniBytes(), before);
}

// The second argument of Answer is the path the picker returns. A chosen folder gets its closing
// separator added.
TEST_F(Options, ThePickersFillTheirFieldsAndTheStartDirectoryDialogIsUsed) {
    TOptionsForm form(main.get());
    dialogs.Answer(mrOk, "/sicherung/neu");
    form.BitBtnSavePathClick();
    EXPECT_EQ(dialogs.Last().caption, "Lokalen Sicherungs-Pfad wählen:");
    EXPECT_EQ(Get<QLineEdit>(form, "EditSavePath")->text(), "/sicherung/neu/");

    const QString before = Get<QLineEdit>(form, "EditPrintFile")->text();
    // Two answers are needed, one for the picker and one for the error message. A second dot
    // within the file name makes it invalid, and the field keeps its former text.
    dialogs.Answer(mrOk, "/home/anna/Druck.alt.txt");
    dialogs.Answer(mrOk);
    form.BitBtnPrintFileClick();
    EXPECT_EQ(dialogs.Last().text, "Der gewählte Dateiname ist nicht korrekt:\n/home/anna/Druck.alt.txt\nAbbruch!");
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Error);
    EXPECT_EQ(Get<QLineEdit>(form, "EditPrintFile")->text(), before);

    // A dot in a folder name does no harm, as just the last part is judged; the missing .txt is
    // appended.
    dialogs.Answer(mrOk, "/home/anna/.config/Druck");
    form.BitBtnPrintFileClick();
    // The picker being the last request shows that no error message came after it.
    EXPECT_EQ(dialogs.Requests()[dialogs.Requests().size() - 1].caption, "\"Druck\"-Dateiname festlegen");
    EXPECT_EQ(Get<QLineEdit>(form, "EditPrintFile")->text(), "/home/anna/.config/Druck.txt");

    ModalScript script;
    script.Then([](QWidget* w) {
        ASSERT_EQ(w->objectName(), "ChooseDBForm");
        auto* combo = w->findChild<QComboBox*>("ComboBox1");
        combo->setEditText("/daten/anders/");
        w->findChild<QPushButton*>("BitBtnOK")->click();
    });
    form.BitBtnDBStartClick();
    EXPECT_EQ(Get<QLineEdit>(form, "EditDBStart")->text(), "/daten/anders/");
}

TEST_F(Options, TheMenuItemAndToolButtonAreWired) {
    QAction* item = main->MenuItem("MenuOptionenClick");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(main->ToolButtonAction("MenuOptionenClick")->isEnabled());
    // Arranged before the trigger, which does not return until the modal dialog has been rejected.
    WhenModal<TOptionsForm>([](TOptionsForm* form) { form->reject(); });
    item->trigger();
}

} // namespace

namespace {

TEST_F(Options, TheReminderAtLoginOptionWritesAndRemovesTheAutostartEntry) {
    TestDir config;
    // Points the configuration folder at a temporary one, so the real autostart folder of the user
    // running the tests is not touched.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
    const QString entry = QString::fromStdString(config.Path() + "autostart/mirvalo-reminder.desktop");
    {
        TOptionsForm form(main.get());
        auto* box = Get<QCheckBox>(form, "CheckBoxLoginReminder");
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        form.BitBtnOKClick();
        EXPECT_TRUE(QFile::exists(entry));
    }
    {
        // A new dialog must find the option ticked from the round before; unticking it and
        // pressing OK deletes the entry.
        TOptionsForm form(main.get());
        auto* box = Get<QCheckBox>(form, "CheckBoxLoginReminder");
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        form.BitBtnOKClick();
        EXPECT_FALSE(QFile::exists(entry));
    }
    // A folder that cannot be made: the message, and the rest is written.
    ASSERT_TRUE(QDir(QString::fromStdString(config.Path() + "autostart")).removeRecursively());
    // A plain file now has the name of the folder, so creating the folder fails whatever rights
    // the user has.
    WriteFile(config.Path() + "autostart", "kein Ordner");
    ASSERT_EQ(ReadFile(config.Path() + "autostart"), "kein Ordner");
    TOptionsForm form(main.get());
    Get<QCheckBox>(form, "CheckBoxLoginReminder")->setChecked(true);
    Get<QLineEdit>(form, "EditUserName")->setText("Berta");
    dialogs.Answer(mrOk);
    form.BitBtnOKClick();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().caption, "Fehler");
    // The failed entry is reported but does not stop OK: the dialog still closes and the user name
    // is stored.
    EXPECT_EQ(form.result(), mrOk);
    EXPECT_EQ(Ini().ReadString("Defaults", "user_name", ""), "Berta");
    // The environment belongs to the whole process, so the variable is taken back for the tests
    // that follow.
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
