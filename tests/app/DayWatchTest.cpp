// The date the running program shows moves on once per new day, and each day's
// reminder runs once, whatever the clock does.
#include "app/DayWatch.h"

#include <gtest/gtest.h>

using namespace mirvalo;

namespace {

TEST(DayWatch, EachNewDayMovesTheDateAndRemindsOnceAClockSetBackRemindsOfNothing) {
    struct Look {
        QDate today;
        bool newDay;
        bool runReminder;
    };
    const QDate start(2026, 12, 23);
    TDayWatch watch;
    EXPECT_FALSE(watch.Look(start, true).newDay); // before Start nothing is known
    watch.Start(start);
    const Look looks[] = {
        {start, false, false},               // the start day: its reminder is the start's own
        {QDate(2026, 12, 24), true, true},   // midnight
        {QDate(2026, 12, 24), false, false}, // the next tick of the same day
        {QDate(2026, 12, 28), true, true},   // woken from suspend days later: one run, not four
        {QDate(2026, 12, 27), true, false},  // clock set back: the date line follows, no reminder again
        {QDate(2026, 12, 28), true, false},  // and forward to a day already reminded
        {QDate(2027, 1, 1), true, true},     // over the year's end
        {QDate(), false, false},             // a clock without a date changes nothing
    };
    for (const Look& l : looks) {
        const DayStep step = watch.Look(l.today, true);
        EXPECT_EQ(step.newDay, l.newDay) << l.today.toString().toStdString();
        EXPECT_EQ(step.runReminder, l.runReminder) << l.today.toString().toStdString();
    }
    EXPECT_EQ(watch.Shown(), QDate(2027, 1, 1));
}

TEST(DayWatch, WithoutTheStartReminderANewDayOnlyMovesTheDate) {
    TDayWatch watch;
    watch.Start(QDate(2026, 12, 23));
    const DayStep step = watch.Look(QDate(2026, 12, 24), false);
    EXPECT_TRUE(step.newDay);
    EXPECT_FALSE(step.runReminder);
    EXPECT_EQ(watch.Reminded(), QDate(2026, 12, 23));
}

} // namespace
