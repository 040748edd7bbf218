// The calendar for the keyboard and for assistive technology: the day cursor,
// the table of days, and today shown steadily.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "dates/Helper.h"
#include "support/CoreRecords.h"
#include "ui/Accessible.h"
#include "views/ListForm.h"

#include <QAccessible>
#include <QImage>
#include <QTableView>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class CalendarKeysTest : public MainWindowTest {
protected:
    void Add(int d, int m, int y, int ed = 0, int em = 0, int ey = 0) {
        TKalRec r = MakeRec(d, m, y, ed, em, ey);
        main->DataBase().AddTermin(r);
    }
    static void Key(TKalendForm* cal, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(cal->PaintBox(), key, mods);
    }
    TListForm* LastList() const {
        EXPECT_FALSE(main->ListWindows().isEmpty());
        return main->ListWindows().isEmpty() ? nullptr : dynamic_cast<TListForm*>(main->ListWindows().last());
    }
};

} // namespace

// Today is 15 December 2026 (the test clock), a Tuesday.
TEST_F(CalendarKeysTest, CtrlArrowsMoveTheDayCursorAndReturnListsTheDay) {
    Add(16, 12, 2026);
    Add(16, 0, 0); // monthly
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 1);
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(15, 12, 2026));
    EXPECT_EQ(cal->PaintBox()->focusPolicy(), Qt::StrongFocus);

    Key(cal, Qt::Key_Down); // one day on: rows are weekdays
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(16, 12, 2026));
    Key(cal, Qt::Key_Return, Qt::NoModifier);
    TListForm* list = LastList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Params().Kind, kListDay);
    EXPECT_EQ(list->Params().ListDate, DateValueFromParts(16, 12, 2026));
    EXPECT_EQ(list->Entries().Count(), 2);

    // A week on crosses into January: the view follows as the month key would.
    Key(cal, Qt::Key_Right);
    Key(cal, Qt::Key_Right);
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(30, 12, 2026));
    Key(cal, Qt::Key_Right);
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(6, 1, 2027));
    EXPECT_EQ(cal->DisplayYear(), 2027);
    EXPECT_EQ(cal->FirstMonth(), 1);
    EXPECT_EQ(cal->windowTitle(), "Kalender: aktive Termine  (01. 2027)");

    // The plain arrows stay the month and year keys; the cursor stays in view.
    Key(cal, Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(cal->FirstMonth(), 2);
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(6, 2, 2027));
    Key(cal, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(cal->DisplayYear(), 2028);
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(6, 2, 2028));
}

TEST_F(CalendarKeysTest, ShiftExtendsTheCursorToARangeThatListsAsABandDoes) {
    Add(14, 12, 2026);
    Add(20, 12, 2026);
    Add(21, 12, 2026); // outside the week
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 2);
    Key(cal, Qt::Key_Up); // Monday 14 December
    for (int i = 0; i < 6; ++i) {
        Key(cal, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(cal->Cursor().First(), DayNumber(14, 12, 2026));
    EXPECT_EQ(cal->Cursor().Last(), DayNumber(20, 12, 2026));
    Key(cal, Qt::Key_Enter, Qt::KeypadModifier);
    TListForm* week = LastList();
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->Params().Kind, kListRange);
    EXPECT_TRUE(week->Params().FullWeeks);
    EXPECT_EQ(week->Params().FirstDayNumber, DayNumber(14, 12, 2026));
    EXPECT_EQ(week->Params().LastDayNumber, DayNumber(20, 12, 2026));
    EXPECT_EQ(week->Entries().Count(), 2);

    // A plain cursor move gives the range up; Return lists one day again.
    Key(cal, Qt::Key_Down);
    EXPECT_FALSE(cal->Cursor().HasRange());
    EXPECT_EQ(cal->Cursor().dayNumber, DayNumber(21, 12, 2026));
}

TEST_F(CalendarKeysTest, ThePaintBoxIsATableOfNamedDays) {
    Add(6, 1, 2027);
    Add(6, 0, 0);
    InstallWindowAccessibility();
    TKalendForm* cal = main->OpenCalendar(1, 2027, -99, -99, 2);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(cal->PaintBox());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(grid->text(QAccessible::Name), "Kalender Januar bis Februar 2027, aktive Termine");
    ASSERT_EQ(grid->childCount(), 31 + 28);
    QAccessibleInterface* sixth = grid->child(5);
    EXPECT_EQ(sixth->role(), QAccessible::Cell);
    EXPECT_EQ(sixth->text(QAccessible::Name), "Mittwoch, 6. Januar 2027, Heilige Drei Könige, 2 Termine");
    EXPECT_EQ(grid->indexOfChild(sixth), 5);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 7);
    const TDayCell c = DayCellOf(6, 1, 2027);
    EXPECT_EQ(table->cellAt(c.row, c.column), sixth);
    EXPECT_EQ(table->rowDescription(2), "Mittwoch");
    EXPECT_EQ(sixth->tableCellInterface()->rowIndex(), c.row);

    // A change of month renames the grid and the same cells speak of other days.
    Key(cal, Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(grid->text(QAccessible::Name), "Kalender Februar bis März 2027, aktive Termine");
    EXPECT_EQ(grid->childCount(), 28 + 31);
    EXPECT_EQ(sixth->text(QAccessible::Name), "Samstag, 6. Februar 2027, 1 Termin");
    EXPECT_TRUE(sixth->isValid());
    // The cursor's day is the focused child; selected days are the range.
    // The cursor started on 1 January (today is not shown) and keeps its day.
    EXPECT_EQ(grid->focusChild(), grid->child(0));
    EXPECT_EQ(grid->child(0)->text(QAccessible::Name), "Montag, 1. Februar 2027, keine Termine");
    Key(cal, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(table->selectedCellCount(), 2);
    // Pressing a cell lists its day.
    sixth->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    TListForm* list = LastList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Params().ListDate, DateValueFromParts(6, 2, 2027));

    // Windows report a window role with their caption, tables the window's name.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), list->windowTitle());
    auto* view = list->findChild<QTableView*>(QStringLiteral("ListView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name), list->windowTitle());
}

TEST_F(CalendarKeysTest, TodayStandsStillWhenTheOptionSaysSo) {
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 1);
    cal->PaintBox()->grab(); // paints, which finds today
    ASSERT_NE(cal->BlinkX(), 0);
    cal->BlinkTimerTimer();
    const QColor before = cal->BlinkColor();
    cal->BlinkTimerTimer();
    EXPECT_NE(cal->BlinkColor(), before); // blinking is the default

    main->Settings().today_steady = true;
    cal->BlinkTimerTimer(); // the first tick repaints with the ring
    QImage image = cal->PaintBox()->grab().toImage();
    const QColor still = cal->BlinkColor();
    for (int i = 0; i < 3; ++i) {
        cal->BlinkTimerTimer();
        EXPECT_EQ(cal->BlinkColor(), still);
    }
    const TDayCell c = DayCellOf(15, 12, 2026);
    const TGridRect box = DayBox(BlockX0(0), c.column, c.row);
    EXPECT_EQ(image.pixelColor(box.left - 1, box.top + 5), QColor(176, 0, 0)); // the ring beside today's box
}
