// A program left open past midnight: the date line, today's marks in every open
// calendar and the reminder move on to the new day, once.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "platform/Timing.h"
#include "support/CoreRecords.h"
#include "support/GuiModal.h"
#include "ui/DesktopNotifier.h"
#include "views/ReminderForm.h"

#include <QDBusConnection>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kNoBus = QStringLiteral("mirvalo-test-no-bus");

class DayChange : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // No notification service: the new day's reminder opens as a window.
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/mirvalo-test-bus"), kNoBus);
        TDesktopNotifier::UseBusConnection(kNoBus);
        Timing::Get().startReminderMs = 1;
        Timing::Get().dayCheckMs = 1;
        Clock::Fix(QDateTime(QDate(2026, 12, 23), QTime(23, 59, 50)));
        TIniFile ini = Ini();
        ini.WriteBool("Defaults", "start_reminder", true);
        ini.WriteBool("BesondReminder", "besondremind", true);
        ini.WriteInteger("BesondReminder", "besond_remind_vor", 0); // Heiligabend is due on its day only
        ini.WriteInteger("BesondReminder", "besond_remind_nach", 0);
    }
    void TearDown() override {
        TDesktopNotifier::UseBusConnection(QString());
        QDBusConnection::disconnectFromBus(kNoBus);
        Timing::Reset();
        ProgramTest::TearDown();
    }

    static QImage Render(TKalendForm* cal) {
        QImage image(cal->PaintBox()->size(), QImage::Format_RGB32);
        cal->PaintBox()->render(&image);
        return image;
    }

    // Appointments of SYSTEM for the special day on its date.
    static int SystemAppointments(TDataBase& db, int d, int m, int y) {
        TKalRec t = TKalRec::Template();
        t.Day = static_cast<std::uint16_t>(d);
        t.Month = static_cast<std::uint16_t>(m);
        t.Year = static_cast<std::uint16_t>(y);
        t.Text = "Heiligabend";
        return db.SelectTermine(t).Count();
    }
};

TEST_F(DayChange, MidnightMovesDateLineAndMarksAndRemindsOnceOfWhatBecameDue) {
    TMainForm main;
    ASSERT_FALSE(main.ConnectFailed());
    TKalRec due = MakeRec(24, 12, 2026);
    due.Text = "Geschenke abholen";
    main.DataBase().AddTermin(due); // due from the 24th on (no days before)

    std::vector<int> shownRows;
    ModalScript modals;
    const auto close = [&shownRows](QWidget* w) {
        auto* reminder = qobject_cast<TReminderForm*>(w);
        ASSERT_NE(reminder, nullptr) << w->objectName().toStdString();
        shownRows.push_back(reminder->Entries().Count());
        reminder->reject();
    };
    modals.Then(close).Then(close);

    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows.size() == 1; }, 5000)) << "the start reminder never opened";
    EXPECT_EQ(shownRows[0], 0); // nothing due on the 23rd
    EXPECT_EQ(main.StatusDatePanel()->text(), " Heute ist Mittwoch, 23. Dezember 2026 ");
    ASSERT_EQ(main.CalendarWindows().size(), 1);
    main.MenuOpenKalenderClick();
    ASSERT_EQ(main.CalendarWindows().size(), 2);
    EXPECT_EQ(SystemAppointments(main.DataBase(), 24, 12, 2026), 0);
    int ticks = 0;
    QObject::connect(main.DayTimer(), &QTimer::timeout, &main, [&ticks] { ++ticks; });

    Clock::AdvanceMs(20'000); // 00:00:10 on the 24th
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows.size() == 2; }, 5000)) << "no reminder for the new day";
    EXPECT_EQ(main.StatusDatePanel()->text(), " Heute ist Donnerstag, 24. Dezember 2026 (Heiligabend)");
    EXPECT_EQ(shownRows[1], 2); // the appointment and the special day's own
    EXPECT_EQ(SystemAppointments(main.DataBase(), 24, 12, 2026), 1);
    EXPECT_EQ(main.StartMonth(), 12);
    for (TKalendForm* cal : main.CalendarWindows()) {
        EXPECT_EQ(cal->TodayDay(), 24);
        Render(cal);
        const TDayCell c = DayCellOf(24, 12, 2026);
        EXPECT_EQ(cal->BlinkX(), DayTextX(BlockX0(12 - cal->FirstMonth()), c.column));
        EXPECT_EQ(cal->BlinkY(), DayTextY(c.row));
        EXPECT_TRUE(cal->DayMarks().Has(24, 12, MarkAppointment)); // the new appointments are drawn
    }

    // Later ticks of the same day run nothing again.
    const int seen = ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > seen + 20; }, 5000));
    EXPECT_EQ(shownRows.size(), 2u);
    EXPECT_EQ(SystemAppointments(main.DataBase(), 24, 12, 2026), 1);
    main.MenuProgrammendeClick();
}

TEST_F(DayChange, AWindowActivatedAfterASuspendCatchesUpWithoutTheTimer) {
    Timing::Get().dayCheckMs = 24 * 3600 * 1000; // the timer sleeps through it
    Ini().WriteBool("Defaults", "start_reminder", false);
    TMainForm main;
    main.show();
    ASSERT_EQ(main.CalendarWindows().size(), 1);
    TKalendForm* cal = main.CalendarWindows().first();
    Clock::AdvanceDays(3); // woken late on the 26th
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(cal, &activate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DayWatch().Shown() == QDate(2026, 12, 26); }, 5000));
    EXPECT_EQ(main.StatusDatePanel()->text(), " Heute ist Samstag, 26. Dezember 2026 (2. Weihnachtstag)");
    EXPECT_EQ(cal->TodayDay(), 26);
    // Without start_reminder nothing was reminded: no window opened, no special day made.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(SystemAppointments(main.DataBase(), 24, 12, 2026), 0);
    main.MenuProgrammendeClick();
}

} // namespace

namespace {

TEST_F(DayChange, OverAnotherModalWindowTheNewDaysReminderWaitsUntilItCloses) {
    TMainForm main;
    TKalRec due = MakeRec(24, 12, 2026);
    main.DataBase().AddTermin(due);
    int ticks = 0;
    bool advanced = false;
    int mark = 0;
    QStringList seen;
    std::vector<int> rows;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (seen.isEmpty() || seen.last() != modal->metaObject()->className()) {
            seen << modal->metaObject()->className();
        }
        if (auto* reminder = qobject_cast<TReminderForm*>(modal)) {
            rows.push_back(reminder->Entries().Count());
            reminder->reject();
        } else if (!advanced) {
            Clock::AdvanceMs(20'000); // midnight while the About box is open
            advanced = true;
            mark = ticks;
        } else if (main.DayWatch().Shown() == QDate(2026, 12, 24) && ticks > mark + 20) {
            modal->close();
        }
    });
    answer.start();
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.size() == 1; }, 5000)); // the start reminder
    QObject::connect(main.DayTimer(), &QTimer::timeout, &main, [&ticks] { ++ticks; });
    main.MenuProgInfoClick(); // modal until the timer above closes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.size() == 2; }, 5000)) << seen.join(", ").toStdString();
    EXPECT_EQ(rows[1], 2); // the appointment and Heiligabend, shown after the About box
    EXPECT_EQ(seen, QStringList({"mirvalo::TReminderForm", "mirvalo::TAboutBox", "mirvalo::TReminderForm"}));
    main.MenuProgrammendeClick();
}

} // namespace
