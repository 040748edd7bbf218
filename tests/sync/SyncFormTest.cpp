// The sync in the program's windows against Radicale on 127.0.0.1: the account
// dialog, the options page, the menu item and tool button, the status panel,
// the first-sync question, the periodic sync, the report window, the password
// without a secret store, and the run with "/reminder".
#include "FakeKeyring.h"
#include "SyncServers.h"
#include "app/AppFixture.h"
#include "app/OptionsForm.h"
#include "platform/Cp1252.h"
#include "platform/Timing.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "sync/CalDavKontoForm.h"
#include "sync/SyncReportForm.h"
#include "sync/SyncRunner.h"
#include "ui/MaskEdit.h"
#include "views/ReminderForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace mirvalo::test {
namespace {

// Records what the registry tells list windows.
class SeenList : public QWidget, public IAppointmentListWindow {
public:
    QWidget* Window() override { return this; }
    // Repeated notices are appended again, so a test that waits for a new notice about the same
    // text has to clear the list first.
    void AppointmentChanged(QObject*, const TKalRec& rec) override { texts << FromCp1252(rec.Text.view()); }
    QStringList texts;
};

// The order of calls matters: StartServer comes before WriteAccount and PhoneAdd, which use the
// server, and WriteAccount before MakeMain, so that the window finds the account when it is built.
// An account stored later reaches the window through SyncSettingsChanged().
class SyncWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Timing::Get().openPauseMs = 0;
        // The length of one interval minute in milliseconds. At its real length the default
        // interval of 15 means 900000 ms, so no periodic sync gets into a test that starts its
        // syncs itself.
        SyncTiming::Get().minuteMs = 60000;
    }
    void TearDown() override {
        // The window goes first, while the server and the keyring its sync may be using still
        // exist. The shared timings are put back afterwards for the next test.
        main.reset();
        server.reset();
        Timing::Reset();
        SyncTiming::Get().minuteMs = 60000;
        ProgramTest::TearDown();
    }
    void StartServer(bool https = false) {
        std::string why;
        server = DavServer::Start(DavServer::Kind::Radicale, https, &why);
        ASSERT_TRUE(server) << why;
    }
    void MakeMain() {
        main = std::make_unique<TMainForm>();
        ASSERT_FALSE(main->ConnectFailed());
    }
    // Reads its addresses and user from the running server. Called again with the defaults it
    // gives the same KeyringKey(), which is how tests find the password entry.
    SyncSettings Account(int interval = 15, bool atStart = true) const {
        SyncSettings s;
        s.Server = server->Base().toString();
        s.User = server->User();
        s.Calendar = server->CalendarUrl().toString();
        s.CalendarName = QStringLiteral("Mein Kalender");
        s.AtStart = atStart;
        s.IntervalMinutes = interval;
        return s;
    }
    // The account as the dialog leaves it: the settings file and the keyring.
    void WriteAccount(int interval = 15, bool atStart = true, bool withPassword = true) {
        TIniFile ini = Ini();
        WriteSyncAccount(ini, Account(interval, atStart));
        if (withPassword) {
            keyring.Entries[Account().KeyringKey()] = server->Password();
        }
    }
    void PhoneAdd(const QString& uid, const QString& summary) {
        // The event is fixed to 20 December 2026, 09:00 to 10:00 UTC, in the same month that
        // AddLocal uses.
        const QString ics = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\nBEGIN:VEVENT\r\n"
                                           "UID:%1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261220T090000Z\r\n"
                                           "DTEND:20261220T100000Z\r\nSUMMARY:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                .arg(uid, summary);
        server->Phone({QStringLiteral("add")}, ics.toUtf8());
    }
    // Writes through the window's own database, so MakeMain has to come first. Month and time are
    // fixed; the day is what sets two records apart besides their text.
    void AddLocal(const std::string& text, int day) {
        TKalRec r;
        r.Day = static_cast<std::uint16_t>(day);
        r.Month = 12;
        r.Year = 2026;
        r.ShowMonth = 12;
        r.ShowYear = 2026;
        r.Time = "10:00";
        r.EndTime = "     ";
        r.Text = Utf8ToCp1252(text);
        r.Owner = "anna";
        main->DataBase().AddTermin(r);
    }
    QStringList Here() {
        QStringList out;
        for (const TKalRec& r : main->DataBase().SelectTermine(TKalRec::Template())) {
            if (r.State != 'L') {
                out << FromCp1252(r.Text.view());
            }
        }
        // Sorting makes comparisons independent of the order in the database. Duplicates stay in
        // the list, so an event brought in twice shows up as two entries.
        out.sort();
        return out;
    }
    // The count is the total since CountSyncs(), not the number of further syncs: a test's second
    // wait passes 2. Without CountSyncs() the total stays 0 and the wait runs into its timeout.
    bool WaitSynced(int count = 1) {
        return WaitFor([&] { return finished >= count && !main->Sync().Running(); }, 120000);
    }
    // Has to be called once, after MakeMain and before the first sync; a second connection would
    // count each sync twice.
    void CountSyncs() {
        QObject::connect(&main->Sync(), &SyncRunner::Finished, [this] { ++finished; });
    }
    // Every file under the program folder, to prove the password is in none.
    bool AnyFileHolds(const QByteArray& secret) const {
        // Compares raw bytes, so the caller passes the password in the encoding to look for, here
        // UTF-8. Hidden files and subfolders are included; a file that cannot be opened counts as
        // not holding it.
        QDirIterator it(QString::fromStdString(home.Path()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret)) {
                return true;
            }
        }
        return false;
    }

    FakeKeyring keyring;
    std::unique_ptr<DavServer> server;
    std::unique_ptr<TMainForm> main;
    int finished = 0;
};

TEST_F(SyncWindowTest, TheAccountDialogChecksTheConnectionBeforeItStoresAnything) {
    StartServer();
    MakeMain();
    // No account has been stored yet, so there is nothing the command could sync with.
    EXPECT_FALSE(main->MenuItem("MenuCalDavSyncClick")->isEnabled());
    EXPECT_FALSE(main->ToolButtonAction("MenuCalDavSyncClick")->isEnabled());

    TCalDavKontoForm form(main.get(), main->Sync(), QString::fromStdString(home.File("Mirvalo.ini")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("CalDAV-Konto"));
    Find<QLineEdit>(&form, "EditServer")->setText(server->Base().toString());
    Find<QLineEdit>(&form, "EditUser")->setText(server->User());
    auto* password = Find<QLineEdit>(&form, "EditPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText(QStringLiteral("falsch"));
    auto* list = Find<QListWidget>(&form, "ListBoxKalender");

    // OK before a search stores nothing.
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(form.StatusLine().contains(QStringLiteral("Kalender suchen")));

    // A wrong password: the server's answer, and still nothing to take.
    form.BitBtnSuchenClick();
    // The search runs asynchronously; Searching() turning false marks its end for success and
    // failure alike.
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); }, 60000));
    EXPECT_TRUE(form.StatusLine().contains(QStringLiteral("Anmeldung"))) << form.StatusLine().toStdString();
    EXPECT_EQ(list->count(), 0);
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), 0);

    password->setText(server->Password());
    form.BitBtnSuchenClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); }, 60000));
    // An ASSERT, because item(0) on the next line would be null if the list were empty.
    ASSERT_EQ(list->count(), 1) << form.StatusLine().toStdString();
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Mein Kalender"));
    // Finding a calendar writes nothing yet; the section appears with OK.
    EXPECT_FALSE(Ini().SectionExists(QStringLiteral("CalDAV")));

    // Changing an input after the search makes the list a guess again.
    Find<QLineEdit>(&form, "EditUser")->setText(QStringLiteral("anna2"));
    EXPECT_EQ(list->count(), 0);
    Find<QLineEdit>(&form, "EditUser")->setText(server->User());
    form.BitBtnSuchenClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); }, 60000));
    ASSERT_EQ(list->count(), 1);

    form.BitBtnOKClick();
    // The password store answers through a callback, so the result is waited for instead of being
    // read right after the click.
    ASSERT_TRUE(WaitFor([&] { return form.result() == mrOk; }, 10000));
    const SyncSettings stored = ReadSyncSettings(Ini());
    // Comparing just the paths leaves room for another spelling of scheme, host or port.
    EXPECT_EQ(QUrl(stored.Calendar).path(), server->CalendarUrl().path());
    EXPECT_EQ(stored.User, server->User());
    EXPECT_EQ(stored.CalendarName, QStringLiteral("Mein Kalender"));
    EXPECT_EQ(keyring.Entries[stored.KeyringKey()], server->Password());
    EXPECT_FALSE(AnyFileHolds(server->Password().toUtf8()));
    EXPECT_TRUE(dialogs.Requests().empty());

    // The dialog was built here and not opened by the window, so the window has to be told that
    // the settings file changed before it enables the command.
    main->SyncSettingsChanged();
    EXPECT_TRUE(main->MenuItem("MenuCalDavSyncClick")->isEnabled());
    EXPECT_TRUE(main->ToolButtonAction("MenuCalDavSyncClick")->isEnabled());
}

// Another account set up in the dialog: the old account's password does not
// stay behind in the secret store.
TEST_F(SyncWindowTest, AnotherAccountTakesTheOldPasswordOutOfTheSecretStore) {
    StartServer();
    // Puts the new account's password into the keyring as well. The block below then overwrites
    // the settings with the former account, so the test starts with two entries, of which one must
    // go and the other stay.
    WriteAccount();
    SyncSettings former = Account();
    // A different user alone is enough for another keyring key.
    former.User = QStringLiteral("frueher");
    keyring.Entries[former.KeyringKey()] = QStringLiteral("altes-geheimnis");
    {
        // The inner scope ends the life of this TIniFile before MakeMain reads the same file.
        TIniFile ini = Ini();
        WriteSyncAccount(ini, former);
    }
    MakeMain();
    // Makes sure the runner really starts out with the former account; otherwise the removal below
    // would show nothing.
    ASSERT_EQ(main->Sync().Settings().KeyringKey(), former.KeyringKey());

    TCalDavKontoForm form(main.get(), main->Sync(), QString::fromStdString(home.File("Mirvalo.ini")));
    Find<QLineEdit>(&form, "EditServer")->setText(server->Base().toString());
    Find<QLineEdit>(&form, "EditUser")->setText(server->User());
    Find<QLineEdit>(&form, "EditPassword")->setText(server->Password());
    form.BitBtnSuchenClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); }, 60000));
    ASSERT_EQ(Find<QListWidget>(&form, "ListBoxKalender")->count(), 1) << form.StatusLine().toStdString();
    Find<QListWidget>(&form, "ListBoxKalender")->setCurrentRow(0);
    form.BitBtnOKClick();
    ASSERT_TRUE(WaitFor([&] { return form.result() == mrOk; }, 10000));
    // The old entry may go after the dialog has already set its result, so this has a wait of its
    // own.
    ASSERT_TRUE(WaitFor([&] { return keyring.Entries.count(former.KeyringKey()) == 0; }, 10000));
    EXPECT_EQ(keyring.Entries[Account().KeyringKey()], server->Password());
}

TEST_F(SyncWindowTest, AnUntrustedCertificateIsShownAndTrustedOnlyWhenTheUserSaysSo) {
    StartServer(true);
    MakeMain();
    TCalDavKontoForm form(main.get(), main->Sync(), QString::fromStdString(home.File("Mirvalo.ini")));
    Find<QLineEdit>(&form, "EditServer")->setText(server->Base().toString());
    Find<QLineEdit>(&form, "EditUser")->setText(server->User());
    Find<QLineEdit>(&form, "EditPassword")->setText(server->Password());
    auto* list = Find<QListWidget>(&form, "ListBoxKalender");

    // Answers are queued before the click, because the question opens while the search is running.
    dialogs.Answer(mrCancel);
    form.BitBtnSuchenClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); }, 60000));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const DialogRequest& q = dialogs.Last();
    EXPECT_TRUE(q.text.contains(QStringLiteral("Inhaber: 127.0.0.1"))) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(QStringLiteral("Aussteller: 127.0.0.1")));
    // The question shows the fingerprint in upper case with a colon after each pair, while the
    // server gives it as plain digits: one that starts with "3f9c" has to appear as "3F:" and so
    // on.
    EXPECT_TRUE(q.text.contains(QString::fromLatin1(server->Fingerprint().left(2)).toUpper() + u':'));
    ASSERT_EQ(q.buttons.size(), 2u);
    EXPECT_EQ(q.buttons[0].caption, QStringLiteral("Diesem Zertifikat vertrauen"));
    EXPECT_EQ(q.buttons[1].caption, QStringLiteral("Abbrechen"));
    // Cancel is the default, so trusting the certificate takes a deliberate choice.
    EXPECT_EQ(q.defaultResult, mrCancel);
    EXPECT_EQ(list->count(), 0);

    dialogs.Answer(mrYes);
    // The refusal is not remembered: the same search asks again, and this time finds the calendar.
    form.BitBtnSuchenClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); }, 60000));
    ASSERT_EQ(list->count(), 1) << form.StatusLine().toStdString();
    form.BitBtnOKClick();
    ASSERT_TRUE(WaitFor([&] { return form.result() == mrOk; }, 10000));
    // The settings keep the fingerprint in lower case, unlike the text of the question.
    EXPECT_EQ(ReadSyncSettings(Ini()).Fingerprint, server->Fingerprint().toLower());
}

TEST_F(SyncWindowTest, BackgroundSyncsRunAtStartAndPeriodicallyAndTellOnlyThePanel) {
    StartServer();
    PhoneAdd(QStringLiteral("u-1@telefon"), QStringLiteral("Zahnarzt"));
    SyncTiming::Get().minuteMs = 300; // "every minute" every 300 ms
    WriteAccount(1);
    MakeMain();
    // Connected before show(), so the sync at program start cannot end uncounted.
    CountSyncs();
    // The menu item sits before "&Programmende", its button beside the database buttons.
    auto* menu = qobject_cast<QMenu*>(main->MenuItem("MenuProgrammendeClick")->parent());
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    // Separators have no caption of interest and would shift the last three entries compared
    // below.
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            captions << a->text();
        }
    }
    EXPECT_EQ(captions.mid(captions.size() - 3),
              QStringList({"CalDAV-&Synchronisation", "CalDAV-&Konto...", "&Programmende"}));
    EXPECT_TRUE(main->MenuItem("MenuCalDavSyncClick")->isEnabled());
    EXPECT_EQ(main->ToolButtonAction("MenuCalDavSyncClick")->toolTip(), QStringLiteral("CalDAV-Synchronisation"));
    SeenList list;
    main->AddListWindow(&list);

    main->show();
    ASSERT_TRUE(WaitSynced());
    EXPECT_EQ(Here(), QStringList({"Zahnarzt"}));
    EXPECT_EQ(main->StatusSyncPanel()->text(), QStringLiteral(" Synchronisiert: 09:00"));
    EXPECT_TRUE(list.texts.contains(QStringLiteral("Zahnarzt")));
    EXPECT_TRUE(main->Sync().Timer().isActive());

    // Nothing here starts a sync; the periodic timer has to bring the change in by itself.
    server->Phone({QStringLiteral("edit"), QStringLiteral("u-1@telefon"), QStringLiteral("Zahnarzt 11 Uhr")});
    ASSERT_TRUE(WaitFor([&] { return Here() == QStringList({"Zahnarzt 11 Uhr"}); }, 120000));
    // The database can hold the new text before the list window is told, hence a second wait.
    ASSERT_TRUE(WaitFor([&] { return list.texts.contains(QStringLiteral("Zahnarzt 11 Uhr")); }, 10000));

    // The server goes away: the panel tells, no message box opens.
    server.reset();
    // The panel still shows the last success until the next periodic sync fails, so the test waits
    // for that text to disappear.
    ASSERT_TRUE(
        WaitFor([&] { return !main->StatusSyncPanel()->text().contains(QStringLiteral("Synchronisiert")); }, 120000));
    EXPECT_TRUE(main->StatusSyncPanel()->text().contains(QStringLiteral("nicht erreichbar")))
        << main->StatusSyncPanel()->text().toStdString();
    EXPECT_TRUE(dialogs.Requests().empty());
    // The list is a local of this test, while the window lives until TearDown; it has to be taken
    // out of the registry before it is destroyed.
    main->RemoveListWindow(&list);
}

// The phone changes only the description: the record's own line stays as it
// was, and still every list window that shows it learns of the new memo.
TEST_F(SyncWindowTest, AMemoChangedAloneOnTheServerReachesTheListWindows) {
    StartServer();
    PhoneAdd(QStringLiteral("u-2@telefon"), QStringLiteral("Elternabend"));
    SyncTiming::Get().minuteMs = 300;
    WriteAccount(1);
    MakeMain();
    CountSyncs();
    SeenList list;
    main->AddListWindow(&list);
    main->show();
    ASSERT_TRUE(WaitSynced());
    ASSERT_EQ(Here(), QStringList({"Elternabend"}));
    // Returns the memo of the first record that can be read, which is enough because the calendar
    // holds a single event. The selected record is copied first so that ReadTermin can fill in the
    // memo.
    auto memo = [&] {
        for (const TKalRec& r : main->DataBase().SelectTermine(TKalRec::Template())) {
            TKalRec full = r;
            if (main->DataBase().ReadTermin(full)) {
                return full.Memo;
            }
        }
        return std::string();
    };
    // The first description gives the record a memo id; the second is written
    // into the same chain, so the record's line does not change.
    server->Phone({QStringLiteral("describe"), QStringLiteral("u-2@telefon"), QStringLiteral("Raum 7")});
    ASSERT_TRUE(WaitFor([&] { return memo() == "Raum 7"; }, 120000));
    // The first description's sync must be over before the list is cleared. A late notice from it
    // would otherwise satisfy the last check without the second description having been announced.
    ASSERT_TRUE(WaitFor([&] { return !main->Sync().Running(); }, 120000));
    list.texts.clear();
    server->Phone({QStringLiteral("describe"), QStringLiteral("u-2@telefon"), QStringLiteral("Raum 12, Turnhalle")});
    ASSERT_TRUE(WaitFor([&] { return memo() == "Raum 12, Turnhalle"; }, 120000));
    EXPECT_TRUE(WaitFor([&] { return list.texts.contains(QStringLiteral("Elternabend")); }, 10000));
    main->RemoveListWindow(&list);
}

TEST_F(SyncWindowTest, TheFirstSyncOfTwoFilledSidesSaysWhatItWillDoAndAsks) {
    StartServer();
    PhoneAdd(QStringLiteral("u-2@telefon"), QStringLiteral("Friseur"));
    WriteAccount();
    MakeMain();
    CountSyncs();
    // Two appointments here and a different one on the server lead to the numbers in the question:
    // 2 go up, 1 comes down, 0 look alike.
    AddLocal("Kino", 18);
    AddLocal("Sport", 19);

    // In the background it only waits, and says so in the panel.
    main->Sync().Run(false);
    // A sync that is held back for confirmation still reports Finished, so it counts as the first.
    ASSERT_TRUE(WaitSynced(1));
    EXPECT_TRUE(main->StatusSyncPanel()->text().contains(QStringLiteral("Bestätigung")));
    EXPECT_TRUE(dialogs.Requests().empty());

    dialogs.Answer(mrCancel); // the question
    dialogs.Answer(mrOk);     // the outcome
    main->MenuCalDavSyncClick();
    ASSERT_TRUE(WaitSynced(2));
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    const QString question = dialogs.Requests()[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral("2 Termine gehen an den Server"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("1 Termine kommen vom Server")));
    EXPECT_TRUE(question.contains(QStringLiteral("0 Termine sehen auf beiden Seiten gleich aus")));
    // A declined question is reported as an error, and the next line shows that the local side was
    // left as it was.
    EXPECT_EQ(dialogs.Requests()[1].icon, DialogIcon::Error);
    EXPECT_EQ(Here(), QStringList({"Kino", "Sport"}));

    // The refusal settles nothing, so the next manual sync asks again. With question and outcome
    // the requests grow from 2 to 4, and index 3 is the new outcome.
    dialogs.Answer(mrYes);
    dialogs.Answer(mrOk);
    main->MenuCalDavSyncClick();
    ASSERT_TRUE(WaitSynced(3));
    ASSERT_EQ(dialogs.Requests().size(), 4u);
    EXPECT_EQ(dialogs.Requests()[3].icon, DialogIcon::Information);
    // The one new entry here is "Friseur"; the two new ones on the server are "Kino" and "Sport".
    EXPECT_TRUE(dialogs.Requests()[3].text.contains(QStringLiteral("Hier: 1 neu")))
        << dialogs.Requests()[3].text.toStdString();
    EXPECT_TRUE(dialogs.Requests()[3].text.contains(QStringLiteral("Auf dem Server: 2 neu")));
    EXPECT_EQ(Here(), QStringList({"Friseur", "Kino", "Sport"}));
}

TEST_F(SyncWindowTest, WithoutASecretServiceThePasswordIsAskedOncePerRunAndKeptInMemoryOnly) {
    StartServer();
    keyring.NoService = true;
    // The last argument leaves the password out of the keyring, so the program has no stored one
    // to fall back on.
    WriteAccount(15, true, false);
    MakeMain();
    CountSyncs();
    dialogs.Answer(mrOk, server->Password());
    // A background sync does open a dialog in this case, unlike the first-sync question, which
    // waits for a manual run.
    main->Sync().Run(false);
    ASSERT_TRUE(WaitSynced(1));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().kind, DialogKind::Input);
    EXPECT_TRUE(dialogs.Last().password);
    EXPECT_TRUE(dialogs.Last().text.contains(QStringLiteral("nur bis zum Programmende")));
    EXPECT_TRUE(main->Sync().LastReport().Ok) << main->Sync().LastReport().Message.toStdString();

    main->Sync().Run(false);
    ASSERT_TRUE(WaitSynced(2));
    // Still one request: the second sync took the password typed in for the first.
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(main->Sync().LastReport().Ok);
    EXPECT_TRUE(keyring.Entries.empty());
    EXPECT_FALSE(AnyFileHolds(server->Password().toUtf8()));
}

TEST_F(SyncWindowTest, ACancelledPasswordIsNotAskedAgainInTheBackground) {
    StartServer();
    keyring.NoService = true;
    WriteAccount(15, true, false);
    MakeMain();
    CountSyncs();
    dialogs.Answer(mrCancel);
    main->Sync().Run(false);
    // Cancelling ends the sync with Finished as well, so the wait does not run into its timeout.
    ASSERT_TRUE(WaitSynced(1));
    EXPECT_FALSE(main->Sync().LastReport().Ok);
    EXPECT_TRUE(main->StatusSyncPanel()->text().contains(QStringLiteral("Kein Passwort")));
    main->Sync().Run(false);
    ASSERT_TRUE(WaitSynced(2));
    // The second sync ended without a new dialog. No answer was queued for one either.
    EXPECT_EQ(dialogs.Requests().size(), 1u);
}

TEST_F(SyncWindowTest, TheOptionsPageKeepsWhenToSync) {
    MakeMain();
    TOptionsForm form(main.get());
    auto* tabs = Find<QTabWidget>(&form, "PageControl");
    QWidget* page = Find<QWidget>(&form, "TabSheetSync");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), QStringLiteral("Synchronisation"));
    auto* atStart = Find<QCheckBox>(&form, "CheckBoxSyncStart");
    auto* interval = Find<TMaskEdit>(&form, "MaskEditSyncInterval");
    // No server and no account exist in this test, so these are the defaults: sync at start, every
    // 15 minutes.
    EXPECT_TRUE(atStart->isChecked());
    EXPECT_EQ(MaskedNumber(QString::fromStdString(interval->Text())), 15);
    EXPECT_EQ(Find<QLabel>(&form, "LabelKonto")->text(), QStringLiteral("Noch kein CalDAV-Konto eingerichtet."));

    // 2000 lies above the limit of 1440 minutes, which is one day. The message has to name that
    // limit.
    interval->SetText("2000");
    dialogs.Answer(mrOk);
    form.BitBtnOKClick();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Last().text.contains(QStringLiteral("1440")));
    // The refused OK brings the page with the wrong value to the front, and the next check shows
    // that the interval was not written.
    EXPECT_EQ(tabs->currentWidget(), page);
    EXPECT_FALSE(Ini().ValueExists(QStringLiteral("CalDAV"), QStringLiteral("interval_minutes")));

    atStart->setChecked(false);
    // No answer is queued this time, because a valid value opens no message.
    interval->SetText("5");
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), mrOk);
    const SyncSettings s = ReadSyncSettings(Ini());
    EXPECT_FALSE(s.AtStart);
    EXPECT_EQ(s.IntervalMinutes, 5);
    // Storing the times alone does not make an account.
    EXPECT_FALSE(s.Configured());
    // The running window took over the new interval from OK, without SyncSettingsChanged() being
    // called here.
    EXPECT_EQ(main->Sync().Settings().IntervalMinutes, 5);
}

TEST_F(SyncWindowTest, TheReportShowsBothVersionsOfAConflictAndOpensFromThePanel) {
    StartServer();
    PhoneAdd(QStringLiteral("u-3@telefon"), QStringLiteral("Arzt"));
    WriteAccount();
    MakeMain();
    CountSyncs();
    // One answer is enough: the local side is empty, so the first-sync question does not come and
    // just the outcome is shown.
    dialogs.Answer(mrOk);
    main->MenuCalDavSyncClick();
    ASSERT_TRUE(WaitSynced(1));
    ASSERT_EQ(Here(), QStringList({"Arzt"}));

    server->Phone({QStringLiteral("edit"), QStringLiteral("u-3@telefon"), QStringLiteral("Arzt (Server)")});
    // The same event has now been changed on the server and here since the last sync, which is
    // what makes it a conflict. ReadTermin fills the record before the update, so the text is the
    // one field that changes.
    for (TKalRec r : main->DataBase().SelectTermine(TKalRec::Template())) {
        ASSERT_TRUE(main->DataBase().ReadTermin(r));
        r.Text = Utf8ToCp1252("Arzt (hier)");
        ASSERT_TRUE(main->DataBase().UpdateTermin(r));
    }
    dialogs.Answer(mrOk);
    main->MenuCalDavSyncClick();
    ASSERT_TRUE(WaitSynced(2));
    ASSERT_EQ(main->Sync().LastReport().Conflicts.size(), 1u) << main->Sync().LastReport().Message.toStdString();

    main->StatusSyncPanel()->click();
    TSyncReportForm* report = main->SyncReportWindow();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    auto* table = Find<QTableWidget>(report, "TableConflicts");
    ASSERT_EQ(table->rowCount(), 1);
    // The first column holds the server's version, the second the local one.
    EXPECT_TRUE(table->item(0, 0)->text().endsWith(QStringLiteral("Arzt (Server)")))
        << table->item(0, 0)->text().toStdString();
    EXPECT_TRUE(table->item(0, 1)->text().contains(QStringLiteral("Arzt (hier)")))
        << table->item(0, 1)->text().toStdString();
    EXPECT_TRUE(report->Summary()->text().contains(QStringLiteral("Konflikte: 1")));
    // This side: the appointment took the server's text, and the own version became a new one.
    auto* here = Find<QTableWidget>(report, "TableChangesHere");
    QStringList lines;
    for (int i = 0; i < here->rowCount(); ++i) {
        // section(' ', 1) drops the first word of the second column, so "a b c" becomes "b c".
        // Each line then reads as the kind of change followed by the rest of the appointment.
        lines << here->item(i, 0)->text() + u' ' + here->item(i, 1)->text().section(u' ', 1);
    }
    lines.sort();
    EXPECT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("geändert")).join(u'|').contains(QStringLiteral("Arzt (Server)")))
        << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("neu")).size(), 1) << lines.join(u'|').toStdString();
    // The server's side: the own version went there as a new event.
    auto* there = Find<QTableWidget>(report, "TableChangesThere");
    ASSERT_EQ(there->rowCount(), 1);
    EXPECT_EQ(there->item(0, 0)->text(), QStringLiteral("neu"));
    EXPECT_TRUE(there->item(0, 1)->text().contains(QStringLiteral("Arzt (hier)")))
        << there->item(0, 1)->text().toStdString();
}

TEST_F(SyncWindowTest, TheReminderRunNeverSyncs) {
    StartServer();
    // Sync at start and a one-minute interval are both switched on, so a missing sync is due to
    // the reminder run and not to the settings.
    WriteAccount(1, true);
    MakeMain();
    // Registered beforehand, because RunReminderMode() does not return until its modal window is
    // closed.
    WhenModal<TReminderForm>([](TReminderForm* w) { w->reject(); });
    EXPECT_EQ(main->RunReminderMode(), 0);
    EXPECT_FALSE(main->Sync().Running());
    // Running() alone would miss a sync that had already ended; the missing result and the unread
    // keyring rule that out.
    EXPECT_FALSE(main->Sync().HasResult());
    EXPECT_FALSE(main->Sync().Timer().isActive());
    EXPECT_EQ(keyring.Reads, 0);
}

} // namespace
} // namespace mirvalo::test

namespace mirvalo::test {
namespace {

// Turns a call that answers through a callback into one that returns its result. It also works
// when the callback runs inside the call itself, as done is then set before the wait begins. On a
// timeout the test is marked failed and a default result comes back.
KeyringResult Wait(const std::function<void(std::function<void(const KeyringResult&)>)>& call) {
    KeyringResult out;
    bool done = false;
    call([&](const KeyringResult& r) {
        out = r;
        done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return done; }, 60000)) << "the secret store did not answer";
    return out;
}

// Through QtKeychain into a real secret service (real-keyring.sh starts one).
TEST(RealKeyring, ThePasswordGoesIntoTheSecretServiceAndComesBack) {
    if (qEnvironmentVariable("MIRVALO_REAL_KEYRING") != QStringLiteral("1")) {
        GTEST_SKIP() << "needs the secret service real-keyring.sh starts";
    }
    KeychainPasswordStore store;
    const QString key = QStringLiteral("anna@https://kalender.example.org/");
    // The key must be absent at the start, which is why the test removes its entry again at the
    // end.
    EXPECT_EQ(Wait([&](auto done) { store.Read(key, done); }).Result, KeyringResult::Status::NotFound);
    // The "ß" lies outside ASCII, so the comparison below also covers the encoding on the way
    // there and back.
    EXPECT_EQ(Wait([&](auto done) { store.Write(key, QStringLiteral("geheim-ß"), done); }).Result,
              KeyringResult::Status::Ok);
    const KeyringResult back = Wait([&](auto done) { store.Read(key, done); });
    EXPECT_EQ(back.Result, KeyringResult::Status::Ok) << back.Error.toStdString();
    EXPECT_EQ(back.Password, QStringLiteral("geheim-ß"));
    EXPECT_EQ(Wait([&](auto done) { store.Remove(key, done); }).Result, KeyringResult::Status::Ok);
    EXPECT_EQ(Wait([&](auto done) { store.Read(key, done); }).Result, KeyringResult::Status::NotFound);
}

// Without a session bus the store says so instead of hanging or writing a file.
TEST(RealKeyring, WithoutASessionBusTheStoreReportsNoService) {
    if (qEnvironmentVariable("MIRVALO_REAL_KEYRING") == QStringLiteral("1")) {
        GTEST_SKIP() << "a secret service runs here";
    }
    // The environment belongs to the whole process, so the address is kept and put back for later
    // tests. An empty value is treated as not set.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The address names a socket that does not exist, so connecting to the session bus fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mirvalo-bus");
    KeychainPasswordStore store;
    const KeyringResult r = Wait([&](auto done) { store.Read(QStringLiteral("anna@x"), done); });
    EXPECT_NE(r.Result, KeyringResult::Status::Ok);
    if (saved.isEmpty()) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }
}

} // namespace
} // namespace mirvalo::test

namespace mirvalo::test {
namespace {

TEST_F(SyncWindowTest, ARebuildEndsTheSyncUnderWayAndNothingOfItIsWrittenLater) {
    StartServer();
    PhoneAdd(QStringLiteral("u-4@telefon"), QStringLiteral("Yoga"));
    WriteAccount();
    MakeMain();
    CountSyncs();
    // True means that a sync has started. Run() does not wait for its end, so the rebuild below
    // meets it under way.
    ASSERT_TRUE(main->Sync().Run(false));
    // "Neu anlegen" while the sync waits for the server: two questions and the note.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    main->MenuDBneuClick();
    // Checked without a wait: when MenuDBneuClick() returns, the sync has already been ended.
    EXPECT_FALSE(main->Sync().Running());
    EXPECT_TRUE(main->Sync().LastReport().Message.contains(QStringLiteral("abgebrochen")));
    EXPECT_TRUE(Here().isEmpty());

    // The next sync brings the event once; the stopped one left nothing behind.
    dialogs.Answer(mrOk);
    main->MenuCalDavSyncClick();
    // The aborted sync reported Finished too and counts as the first, so this one is the second.
    ASSERT_TRUE(WaitSynced(2));
    EXPECT_TRUE(main->Sync().LastReport().Ok) << main->Sync().LastReport().Message.toStdString();
    EXPECT_EQ(Here(), QStringList({"Yoga"}));
}

TEST_F(SyncWindowTest, AClosedDatabaseIsNotSynced) {
    StartServer();
    // With a complete account in place, the refusal below can be put down to the closed database.
    WriteAccount();
    MakeMain();
    dialogs.Answer(mrOk); // the failed switch's message
    // The folder named here does not exist, so the switch fails and leaves the window without an
    // open database.
    ASSERT_FALSE(main->SwitchDatabase(home.Path() + "fehlt/\n/x"));
    // Run() refuses at once with false, before the password is even read from the keyring.
    EXPECT_FALSE(main->Sync().Run(false));
    EXPECT_EQ(keyring.Reads, 0);
}

} // namespace
} // namespace mirvalo::test
