/*
 * Starts the main window on a settings file that a test has prepared or left out, then checks what
 * the window reads, shows and writes back. The connect and the settings are judged right after
 * construction, the date line and the start calendar after show(), and the stored geometry after a
 * close that went through. Answers for message boxes are queued through dialogs before the call
 * that asks, because that call waits for its result. The last test walks the menu actions of an
 * already running main window.
 */
#include "app/MainForm.h"
#include "app/AppFixture.h"
#include "app/Startup.h"
#include "calendar/KalendForm.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

using MainFormStart = ProgramTest;

// Nothing is stored beforehand, so the values seen here are the built-in defaults, with the
// program folder doubling as the database folder. The inner block ends the window before the
// settings file is examined.
TEST_F(MainFormStart, FirstStartWithoutSettingsUsesTheProgramFolderAndWritesGeometryAtClose) {
    // Kept outside the block because the screen is reached through the form, while the stored
    // width is compared after the form is gone.
    int screenWidth = 0;
    {
        TMainForm form;
        ASSERT_FALSE(form.ConnectFailed());
        EXPECT_EQ(form.DbPath(), home.Path());
        EXPECT_EQ(form.StatusDbPanel()->text().toStdString(), " DB-Pfad: " + home.Path());
        screenWidth = form.screen()->availableGeometry().width();
        EXPECT_EQ(form.width(), std::min(1000, screenWidth)); // the default, on a screen that holds it
        EXPECT_EQ(form.pos(), QPoint(0, 0));                  // -8 only under a frame 8 pixels wide
        EXPECT_EQ(form.minimumHeight(), form.maximumHeight());
        EXPECT_EQ(form.StartMonth(), 12);
        EXPECT_EQ(form.StartYear(), 2026);
        EXPECT_EQ(form.windowTitle(), "Mirvalo");
        EXPECT_TRUE(FileExists(home.File("kalender.db")));
        const TProgramSettings& s = form.Settings();
        EXPECT_TRUE(s.start_kalender);
        EXPECT_EQ(s.month_count_start, 2);
        EXPECT_EQ(s.month_count, 2);
        EXPECT_EQ(s.remind_vor, 3);
        EXPECT_EQ(s.remind_nach, 1);
        EXPECT_EQ(s.besond_remind_vor, 3);
        EXPECT_EQ(s.user_name, LoginName());
        EXPECT_EQ(s.Save_Path, home.Path() + "DB_SAVE/");
        EXPECT_TRUE(QString::fromStdString(s.PrintFileName).endsWith("/Print.txt"));
        form.show();
        form.MenuProgrammendeClick(); // no question
        EXPECT_FALSE(form.isVisible());
    }
    // The list comparison covers the order too. The close adds the geometry and db_path but none
    // of the other defaults, such as month_count, so those stay absent until something else stores
    // them.
    const TIniFile ini = Ini();
    EXPECT_EQ(ini.ReadSection("Defaults"),
              QStringList({"maintop", "mainleft", "mainwidth", "mainheight", "mainmaximized", "db_path"}));
    EXPECT_EQ(ini.ReadInteger("Defaults", "mainwidth", 0), std::min(1000, screenWidth));
    EXPECT_EQ(ini.ReadString("Defaults", "db_path", ""), QString::fromStdString(home.Path()));
    EXPECT_EQ(ini.ReadSectionValues("DB_locations"), QStringList({"loc1=" + QString::fromStdString(home.Path())}));
}

// The oversized width is cut down when the window is built, and the close then stores the cut
// value: 99999 goes in and the available screen width comes out.
TEST_F(MainFormStart, AStoredWidthBeyondTheScreenIsKeptOnItAndWrittenBackSo) {
    Ini().WriteString("Defaults", "mainwidth", "99999");
    int available = 0;
    {
        TMainForm form;
        const QRect area = form.screen()->availableGeometry();
        available = area.width();
        EXPECT_EQ(form.width(), available);
        EXPECT_TRUE(area.contains(form.geometry().topLeft()));
        form.show();
        form.MenuProgrammendeClick();
    }
    EXPECT_EQ(Ini().ReadInteger("Defaults", "mainwidth", 0), available);
}

// The screen wins over the minimum, and 1 is the lowest result. With 10 stored and a minimum of
// 300 the width is 300; with a minimum of 300 on a screen of 200 it is 200; with all three values
// 0 it is still 1.
TEST(BarWidth, TheStoredWidthIsClampedToTheScreen) {
    struct Case {
        int stored, available, minimum, expected;
    };
    const Case cases[] = {
        {1000, 1920, 300, 1000}, {99999, 1920, 300, 1920}, {1000, 800, 300, 800}, {10, 1920, 300, 300},
        {-5, 1920, 0, 1},        {1000, 200, 300, 200},    {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampedBarWidth(c.stored, c.available, c.minimum), c.expected)
            << c.stored << " on " << c.available << " (at least " << c.minimum << ")";
    }
}

// A width that is not a number counts as missing, so "breit" gives the default of 1000, or the
// screen width if that is smaller. The other stored values still apply.
TEST_F(MainFormStart, SettingsAreReadAndAnInvalidWidthFallsBack) {
    const std::string dbDir = home.Path() + "Datenbank ä";
    QDir().mkpath(QString::fromStdString(dbDir));
    {
        TIniFile ini = Ini();
        ini.WriteString("Defaults", "db_path", QString::fromStdString(dbDir)); // no trailing separator
        ini.WriteString("Defaults", "mainwidth", "breit");
        ini.WriteString("Defaults", "month_count", "4");
        ini.WriteString("Defaults", "user_name", "Jürgen");
        ini.WriteString("BesondReminder", "besondremind", "1");
        ini.WriteString("DB_locations", "loc1", "/anders");
    }
    {
        TMainForm form;
        EXPECT_EQ(form.width(), std::min(1000, form.screen()->availableGeometry().width()));
        // The path used for the database gains the separator, while the status panel shows the
        // text as it was stored.
        EXPECT_EQ(form.DbPath(), dbDir + "/");
        EXPECT_EQ(form.StatusDbPanel()->text().toStdString(), " DB-Pfad: " + dbDir); // as read
        EXPECT_EQ(form.Settings().month_count, 4);
        // The settings hold names in the single-byte code page, where ü is the one byte FC,
        // although the ini text was written from a Unicode string.
        EXPECT_EQ(form.Settings().user_name, "J\xFCrgen");
        EXPECT_TRUE(form.Settings().besondremind);
        EXPECT_TRUE(FileExists(dbDir + "/kalender.db"));
        // close() takes the route of the title bar, which asks first, so the answer has to be
        // waiting.
        dialogs.Answer(mrOk);
        form.show();
        form.close();
    }
    // db_path and DB_locations existed: they are left alone.
    const TIniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("Defaults", "db_path", "").toStdString(), dbDir);
    EXPECT_EQ(ini.ReadSectionValues("DB_locations"), QStringList({"loc1=/anders"}));
}

// The stored database folder does not exist. The constructor reports this itself and returns with
// ConnectFailed() set, so a caller has to test that before showing the window.
TEST_F(MainFormStart, FailedConnectShowsTheMessageAndEndsWithoutWriting) {
    {
        TIniFile ini = Ini();
        ini.WriteString("Defaults", "db_path", QString::fromStdString(home.Path() + "gibt-es-nicht"));
    }
    const std::string before = ReadFile(home.File("Mirvalo.ini"));
    dialogs.Answer(mrAbort);
    {
        TMainForm form;
        EXPECT_TRUE(form.ConnectFailed());
        const DialogRequest& r = dialogs.Last();
        EXPECT_EQ(r.caption, "Starten von Mirvalo");
        EXPECT_EQ(r.text, "Leider klappt der Datenbank-Connect nicht!");
        EXPECT_EQ(r.icon, DialogIcon::Error);
        // An ASSERT, since the next line indexes the list and must not run on an empty one.
        ASSERT_EQ(r.buttons.size(), 1u);
        EXPECT_EQ(r.buttons[0].caption, "Abbruch");
    }
    // The whole file is compared byte by byte after the form is destroyed, so a write from the
    // destructor would be noticed as well. The missing folder must not be created on the way
    // either.
    EXPECT_EQ(ReadFile(home.File("Mirvalo.ini")), before);
    EXPECT_FALSE(DirectoryExists(home.Path() + "gibt-es-nicht"));
}

TEST_F(MainFormStart, ClosingThroughTheTitleBarAsksAndCancelKeepsTheWindow) {
    TMainForm form;
    form.show();
    dialogs.Answer(mrCancel);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    const DialogRequest& r = dialogs.Last();
    EXPECT_EQ(r.caption, "Beenden?");
    EXPECT_EQ(r.text, "Soll das Programm wirklich beendet werden?");
    EXPECT_EQ(r.icon, DialogIcon::Question);
    ASSERT_EQ(r.buttons.size(), 2u);
    EXPECT_EQ(r.buttons[0].caption, "OK: Beenden");
    EXPECT_EQ(r.buttons[1].caption, "Abbruch");
    EXPECT_EQ(r.defaultResult, mrCancel);
    // No file exists after the refused close, which ties the writing of the settings to a
    // confirmed close and not to the question itself.
    EXPECT_FALSE(FileExists(home.File("Mirvalo.ini")));

    dialogs.Answer(mrOk);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(FileExists(home.File("Mirvalo.ini")));
}

// The expected texts depend on the fixture's clock standing at 15 December 2026.
TEST_F(MainFormStart, ShowingWritesTheDateLineAndOpensTheStartCalendar) {
    TMainForm form;
    form.show();
    EXPECT_EQ(form.StatusDatePanel()->text(), " Heute ist Dienstag, 15. Dezember 2026 ");
    ASSERT_EQ(form.CalendarWindows().size(), 1);
    const TKalendForm* cal = form.CalendarWindows().first();
    EXPECT_EQ(cal->MonthCount(), 2);
    EXPECT_EQ(cal->DisplayYear(), 2026);
    // With two months shown, the current one comes last: December as the start month makes
    // November the first.
    EXPECT_EQ(cal->FirstMonth(), 11);
    EXPECT_EQ(cal->y(), 120);
    // On a holiday its name follows the date in brackets, in place of the closing blank of an
    // ordinary day.
    EXPECT_EQ(TMainForm::DateLine(QDate(2026, 12, 25)), " Heute ist Freitag, 25. Dezember 2026 (1. Weihnachtstag)");
    form.MenuProgrammendeClick();
}

using MainFormMenus = MainWindowTest;

TEST_F(MainFormMenus, EveryMenuItemAndToolButtonIsWiredAndOnUnlessItsOwnRuleTurnsItOff) {
    // Off by their own rules while no password is active: the own enciphered
    // appointments; entering a password while none is stored; removing it; the
    // CalDAV sync while no account is set.
    const QStringList offByRule = {"MenuMyEncoded", "MenuPWDeingeben", "MenuPWDentfernen", "MenuCalDavSync"};
    int items = 0;
    for (QAction* a : main->findChildren<QAction*>()) {
        // Separators and entries that merely open a submenu have no handler of their own, and
        // actions without the "Menu" prefix are not menu items in this sense.
        if (a->isSeparator() || a->menu() != nullptr || !a->objectName().startsWith("Menu")) {
            continue;
        }
        ++items;
        EXPECT_TRUE(a->property("wired").toBool()) << a->objectName().toStdString();
        if (!offByRule.contains(a->objectName())) {
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
            // Tool buttons are found by handler name, so the item MenuOptionen leads to the button
            // for MenuOptionenClick. Items without a button give null and are passed over.
            const QString handler = a->objectName() + "Click";
            // Qt turns hidden actions off; the hidden buttons are placed but not shown.
            if (QAction* tool = main->ToolButtonAction(handler); tool != nullptr && tool->isVisible()) {
                EXPECT_TRUE(tool->isEnabled()) << handler.toStdString();
            }
        }
    }
    // Guards against an empty pass: if the object names changed, the loop would skip everything
    // and report no failure.
    EXPECT_GT(items, 30);
}
