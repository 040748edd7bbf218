// How the program's windows sit on the screen and what their title bars say.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class ShellLook : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Ini().WriteBool("Defaults", "start_kalender", false);
    }
};

TEST_F(ShellLook, CaptionsAreExactlyTheProgramsOwn) {
    // With a display name set the window system appends " — Mirvalo" to every caption;
    // without one the display name follows the application name.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Probe");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Probe");
    QCoreApplication::setApplicationName(name);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Mirvalo");
}

TEST_F(ShellLook, NewCalendarsWaitForTheWindowSystemsPlaceAndCannotBeMaximised) {
    TMainForm main;
    main.show();
    main.MenuOpenKalenderClick();
    ASSERT_EQ(main.CalendarWindows().size(), 1);
    TKalendForm* cal = main.CalendarWindows().first();
    EXPECT_TRUE(cal->PlacementPending());
    EXPECT_FALSE(cal->testAttribute(Qt::WA_Moved)); // the window system is free to choose
    cal->move(340, 60);                             // its choice
    cal->WindowSystemPlaced();
    EXPECT_EQ(cal->pos(), QPoint(340, 180));
    EXPECT_FALSE(cal->PlacementPending());

    const Qt::WindowFlags flags = cal->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));

    // The start calendar has its place given: no waiting.
    TKalendForm* start = main.OpenCalendar(12, 2026, main.x(), 120, 2);
    EXPECT_FALSE(start->PlacementPending());
    EXPECT_EQ(start->y(), 120);
    main.MenuProgrammendeClick();
}

TEST_F(ShellLook, StatusPanelsNeverOverlap) {
    TMainForm main;
    main.show();
    for (const int width : {1000, 520, 380}) {
        main.resize(width, main.height());
        main.statusBar()->layout()->activate();
        const QRect date = main.StatusDatePanel()->geometry();
        const QRect path = main.StatusDbPanel()->geometry();
        EXPECT_FALSE(date.intersects(path)) << width;
        EXPECT_EQ(date.width(), 350) << width;
        if (width == 1000) {
            EXPECT_GE(path.width(), 250);
        }
    }
    main.MenuProgrammendeClick();
}

} // namespace
