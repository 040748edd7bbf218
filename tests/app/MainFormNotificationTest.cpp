// The due appointments of a new day reach the desktop as one notice through the
// notification service on the session bus; its "Anzeigen" opens the reminder.
// Without a service, or with the option off, the reminder window opens instead.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "platform/Cp1252.h"
#include "platform/Timing.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"
#include "support/GuiModal.h"
#include "support/GuiSessionBus.h"
#include "ui/DesktopNotifier.h"
#include "views/ReminderForm.h"

#include <QJsonArray>
#include <QTimer>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class Notification : public ProgramTest {
protected:
    void SetUp() override {
        if (!TestSessionBus::Available()) {
            GTEST_SKIP() << "dbus-daemon or /usr/bin/python3 missing (scripts/install-deps)";
        }
        ProgramTest::SetUp();
        bus = std::make_unique<TestSessionBus>();
        TDesktopNotifier::UseBusConnection(TestSessionBus::Name());
        Timing::Get().startReminderMs = 1;
        Timing::Get().dayCheckMs = 1;
        Clock::Fix(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 50)));
        Ini().WriteBool("Defaults", "start_reminder", true);
    }
    void TearDown() override {
        if (bus == nullptr) {
            return;
        }
        main.reset();
        TDesktopNotifier::UseBusConnection(QString());
        bus.reset();
        Timing::Reset();
        ProgramTest::TearDown();
    }

    // The main window, shown, with two appointments due from the 17th on: one of
    // them enciphered under the active password, one with a text like markup.
    void Start() {
        main = std::make_unique<TMainForm>();
        ASSERT_FALSE(main->ConnectFailed());
        main->SetActivePassword("pw");
        TKalRec secret = MakeRec(17, 12, 2026);
        secret.Secret = CheckValue("pw");
        secret.Text = EncipherText("Bank PIN 4711", "pw");
        main->DataBase().AddTermin(secret);
        TKalRec plain = MakeRec(17, 12, 2026);
        plain.Text = ToCp1252(QStringLiteral("Zahnarzt <b>früh</b>"));
        main->DataBase().AddTermin(plain);
        modals.Then(closeReminder); // the start reminder of the 16th
        main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows.size() == 1; }, 10000));
        EXPECT_EQ(shownRows[0], 0);
        QObject::connect(main->DayTimer(), &QTimer::timeout, main.get(), [this] { ++ticks; });
    }

    // Moves the clock past midnight and waits until the program has seen the new day.
    void Midnight() {
        Clock::AdvanceMs(20'000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->DayWatch().Shown() == QDate(2026, 12, 17); }, 10000));
    }

    void SomeTicks() {
        const int seen = ticks;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > seen + 20; }, 10000));
    }

    std::unique_ptr<TestSessionBus> bus;
    std::unique_ptr<TMainForm> main;
    std::vector<int> shownRows;
    int ticks = 0;
    ModalScript modals;
    ModalScript::Step closeReminder = [this](QWidget* w) {
        auto* reminder = qobject_cast<TReminderForm*>(w);
        ASSERT_NE(reminder, nullptr) << w->objectName().toStdString();
        shownRows.push_back(reminder->Entries().Count());
        reminder->reject();
    };
};

TEST_F(Notification, ANewDaySendsOneNoticeWithoutSecretsAndAnzeigenOpensTheReminder) {
    const QString record = QString::fromStdString(home.File("notices.jsonl"));
    ASSERT_TRUE(bus->StartService(record, "actions,body,body-markup"));
    Start();
    Midnight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->Calls("Notify").size() == 1; }, 10000));
    SomeTicks();
    const QList<QJsonObject> notices = bus->Calls("Notify");
    ASSERT_EQ(notices.size(), 1); // one notice for the day, not one per tick
    const QJsonObject n = notices.first();
    EXPECT_EQ(n["app_name"].toString(), "Mirvalo");
    EXPECT_EQ(n["summary"].toString(), "2 Termine fällig");
    // The enciphered text stays a secret although the password opens it; the other
    // text is escaped, as the service reads markup.
    QStringList lines = n["body"].toString().split(u'\n');
    lines.sort(); // in the reminder's order, which sorts by the stored texts
    EXPECT_EQ(lines.join(" | ").toStdString(), "##### geheim! ##### | Zahnarzt &lt;b&gt;früh&lt;/b&gt;");
    EXPECT_EQ(n["actions"].toArray(), QJsonArray({"default", "Anzeigen", "anzeigen", "Anzeigen"}));
    EXPECT_EQ(shownRows.size(), 1u); // the notice, no window
    EXPECT_EQ(main->Notifier().ShownId(), static_cast<uint>(n["id"].toInt()));

    // Another program's notice changes nothing; ours opens the reminder, once.
    modals.Then(closeReminder);
    const uint id = static_cast<uint>(n["id"].toInt());
    bus->InvokeAction(id + 7, "anzeigen");
    bus->InvokeAction(id, "anzeigen");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows.size() == 2; }, 10000)) << "Anzeigen opened nothing";
    EXPECT_EQ(shownRows[1], 2);
    SomeTicks();
    EXPECT_EQ(shownRows.size(), 2u);
    EXPECT_EQ(bus->Calls("Notify").size(), 1);
}

TEST_F(Notification, WithoutAServiceOrWithTheOptionOffTheReminderWindowOpens) {
    struct Case {
        const char* what;
        bool service;
        bool option;
    };
    for (const Case& c : {Case{"no service on the bus", false, true}, Case{"option off", true, false}}) {
        SCOPED_TRACE(c.what);
        Clock::Fix(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 50)));
        TestDir fresh;
        qputenv("MIRVALO_HOME", QByteArray::fromStdString(fresh.Path()));
        ResetProgramFolder();
        TIniFile ini(QString::fromStdString(fresh.File("Mirvalo.ini")));
        ini.WriteBool("Defaults", "start_reminder", true);
        ini.WriteBool("Defaults", "desktop_notification", c.option);
        const QString record = QString::fromStdString(fresh.File("notices.jsonl"));
        if (c.service) {
            ASSERT_TRUE(bus->StartService(record, "actions,body"));
        }
        shownRows.clear();
        Start();
        modals.Then(closeReminder);
        Midnight();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows.size() == 2; }, 10000)) << "no reminder window";
        EXPECT_EQ(shownRows[1], 2);
        SomeTicks();
        EXPECT_EQ(shownRows.size(), 2u);
        EXPECT_TRUE(bus->Calls("Notify").isEmpty());
        main.reset();
        bus->StopService();
    }
}

} // namespace
