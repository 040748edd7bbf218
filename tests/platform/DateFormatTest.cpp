/*
 * Checks the date patterns against one fixed moment, and the clock that tests can set and move by
 * hand.
 */
#include "platform/DateFormat.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(DateFormat, PatternsOfTheProgram) {
    // Day, month, hour and minute all have one digit, so padded and unpadded patterns give
    // different results. The month (03) and the minute (07) also differ, which shows how "mm" was
    // taken; in quotes it is copied as text.
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 7, 3));
    struct Case {
        const char* pattern;
        const char* expected;
    };
    for (const Case& c : {
             Case{"dd.mm.yyyy", "05.03.2026"},
             Case{"d.m.yy", "5.3.26"},
             Case{"hh:nn", "09:07"},
             Case{"dd.mm.yyyy hh:nn", "05.03.2026 09:07"},
             Case{"hh:mm", "09:07"}, // minutes right after an hour
             Case{"dddd, dd.mm.yyyy", "Donnerstag, 05.03.2026"},
             Case{"ddd d. mmm", "Do 5. Mär"},
             Case{" \"Heute ist \"dddd, d. mmmm yyyy", " Heute ist Donnerstag, 5. März 2026"},
             Case{"'mm' mm", "mm 03"},
             Case{"\"Termin für \"dddd, ddddd", "Termin für Donnerstag, 05.03.2026"},
             Case{"dddddd", "Donnerstag, 5. März 2026"},
         }) {
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), when), QString::fromUtf8(c.expected)) << c.pattern;
    }
}

TEST(Clock, FixedClockMakesSleepVirtual) {
    FixedClock fixed(QDate(2024, 12, 31));
    EXPECT_EQ(Clock::Today(), QDate(2024, 12, 31));
    const auto t0 = Clock::TickCount();
    // The tick count moves by exactly the time slept.
    Clock::Sleep(60000);
    EXPECT_EQ(Clock::TickCount() - t0, 60000);
    // Crosses the end of the year: 31 December 2024 becomes 1 January 2025.
    Clock::AdvanceDays(1);
    EXPECT_EQ(Clock::Today(), QDate(2025, 1, 1));
    Clock::AdvanceMonths(1);
    EXPECT_EQ(Clock::Today(), QDate(2025, 2, 1));
}
