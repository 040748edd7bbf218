/*
 * Checks how GenerateSeries turns one SeriesParams into a list of dates and a reason why the list
 * ended, and how series are shown, kept as parameter sets and stored. Small builders pass a
 * SeriesParams by value from the inside out: From sets rule and start, Count or Until sets the
 * limit, Weekday or MonthDay adds what those rules need. Dates then flattens a result into one
 * string, so a whole series is compared with a literal. The storing test works on a real database,
 * and its second StoreSeries call builds on the records and the counter left by the first.
 */
#include "editing/SeriesRules.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "support/CoreRecords.h"
#include "support/CoreTestDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>

using namespace mirvalo;

namespace {

SeriesParams From(SeriesRule rule, int d, int m, int y) {
    SeriesParams s;
    s.Rule = rule;
    s.FromDay = d;
    s.FromMonth = m;
    s.FromYear = y;
    return s;
}

// Count and Until exclude each other through UntilMode; the outermost of the two in a nested call
// decides which limit applies.
SeriesParams Count(SeriesParams s, int n) {
    s.UntilMode = false;
    s.Occurrences = n;
    return s;
}

SeriesParams Until(SeriesParams s, int d, int m, int y) {
    s.UntilMode = true;
    s.UntilDay = d;
    s.UntilMonth = m;
    s.UntilYear = y;
    return s;
}

// An nth of 5 means the last such weekday: for Friday from 15.1.2024 it gives 26.1., although
// January 2024 has only four Fridays.
SeriesParams Weekday(int nth, int weekday, int step, SeriesParams s) {
    s.NthIndex = nth;
    s.WeekdayIndex = weekday;
    s.MonthStep = step;
    return s;
}

// Writes the same MonthStep as Weekday does, so the month end rule can borrow this helper with day
// 0 just to set its step.
SeriesParams MonthDay(int day, int step, SeriesParams s) {
    s.MonthDay = day;
    s.MonthStep = step;
    return s;
}

// Days and months get no leading zeros. tellp() is 0 until something is written, which keeps a
// blank off the front; a series without dates gives an empty string.
std::string Dates(const SeriesResult& r) {
    std::ostringstream out;
    for (const SeriesDate& d : r.Dates) {
        out << (out.tellp() > 0 ? " " : "") << d.Day << "." << d.Month << "." << d.Year;
    }
    return out.str();
}

// One row of the table: the expected dates are in the format of Dates, and the name only labels a
// failure.
struct Case {
    const char* name;
    SeriesParams params;
    const char* dates;
};

// Weekdays count from Sunday as 1, not from 0.
constexpr int kSunday = 1;
constexpr int kMonday = 2;
constexpr int kFriday = 6;

} // namespace

// Every row must end as Complete, the empty ones too: from 20.3. to 31.3. the 15th is first too
// early and then past the end, which is a finished series and no failure.
TEST(SeriesRules, RulesGiveTheDatesOfTheirDefinition) {
    // Two kinds of miss move the months differently. The second Monday of January 2024 (8.1.) lies
    // before the start 20.1., so the very next month is tried and the step of 2 counts from there:
    // February, April, June. A month too short for the day keeps the step instead: day 31 from
    // April passes over April and June and first hits 31.8.
    const Case cases[] = {
        {"first Sunday monthly from 15.1. to the year's end",
         Weekday(1, kSunday, 1, Until(From(SeriesRule::Weekday, 15, 1, 2024), 31, 12, 2024)),
         "4.2.2024 3.3.2024 7.4.2024 5.5.2024 2.6.2024 7.7.2024 4.8.2024 1.9.2024 6.10.2024 3.11.2024 1.12.2024"},
        {"last Friday, count 3", Weekday(5, kFriday, 1, Count(From(SeriesRule::Weekday, 15, 1, 2024), 3)),
         "26.1.2024 23.2.2024 29.3.2024"},
        {"second Monday every 2 months, first month too early: the next one is tried",
         Weekday(2, kMonday, 2, Count(From(SeriesRule::Weekday, 20, 1, 2024), 3)), "12.2.2024 8.4.2024 10.6.2024"},
        {"day 31 monthly skips short months", MonthDay(31, 1, Count(From(SeriesRule::MonthDay, 15, 1, 2024), 5)),
         "31.1.2024 31.3.2024 31.5.2024 31.7.2024 31.8.2024"},
        {"day 31 every 2 months", MonthDay(31, 2, Count(From(SeriesRule::MonthDay, 15, 1, 2024), 4)),
         "31.1.2024 31.3.2024 31.5.2024 31.7.2024"},
        {"day 31 every 2 months from April", MonthDay(31, 2, Count(From(SeriesRule::MonthDay, 15, 4, 2024), 3)),
         "31.8.2024 31.10.2024 31.12.2024"},
        {"day 15 after the start's day, next month past the end",
         MonthDay(15, 1, Until(From(SeriesRule::MonthDay, 20, 3, 2024), 31, 3, 2024)), ""},
        {"day 29 of February every 12 months: leap years only, 2100 is none",
         MonthDay(29, 12, Count(From(SeriesRule::MonthDay, 1, 2, 2096), 2)), "29.2.2096 29.2.2104"},
        {"month end monthly", Count(From(SeriesRule::MonthEnd, 1, 2, 2024), 3), "29.2.2024 31.3.2024 30.4.2024"},
        {"month end every 12 months", MonthDay(0, 12, Count(From(SeriesRule::MonthEnd, 1, 2, 2024), 3)),
         "29.2.2024 28.2.2025 28.2.2026"},
        {"month end before the end date", Until(From(SeriesRule::MonthEnd, 1, 1, 2024), 15, 1, 2024), ""},
        {"every 2 weeks",
         [] {
             SeriesParams s = Until(From(SeriesRule::Days, 1, 1, 2024), 31, 1, 2024);
             // The start is itself the first date, so 14 days give 1.1., 15.1. and 29.1.; the
             // next, 12.2., is past the end.
             s.DayStep = 14;
             return s;
         }(),
         "1.1.2024 15.1.2024 29.1.2024"},
        {"every day across the last day of February in a leap year",
         [] {
             // DayStep keeps its default here, and the expected dates require that to be one day.
             SeriesParams s = Count(From(SeriesRule::Days, 28, 2, 2024), 3);
             return s;
         }(),
         "28.2.2024 29.2.2024 1.3.2024"},
    };
    for (const Case& c : cases) {
        const SeriesResult r = GenerateSeries(c.params);
        EXPECT_EQ(Dates(r), c.dates) << c.name;
        EXPECT_EQ(r.End, SeriesEnd::Complete) << c.name;
    }
}

// A step of 12 or 24 months returns to the same month each time, so April never offers a 31st and
// February never a 30th. The search must still not give up too early: 29.2.2096 to 29.2.2104 in
// the table above has seven years without a hit in between.
TEST(SeriesRules, DayOfMonthNeverFoundGivesUpAtOnce) {
    const SeriesParams hopeless[] = {
        MonthDay(31, 12, Until(From(SeriesRule::MonthDay, 1, 4, 2024), 31, 12, 9999)),
        MonthDay(31, 12, Count(From(SeriesRule::MonthDay, 1, 4, 2024), 99)),
        MonthDay(30, 12, Count(From(SeriesRule::MonthDay, 1, 2, 2024), 5)),
        MonthDay(30, 24, Count(From(SeriesRule::MonthDay, 1, 2, 2024), 5)),
    };
    for (const SeriesParams& s : hopeless) {
        const auto start = std::chrono::steady_clock::now();
        const SeriesResult r = GenerateSeries(s);
        EXPECT_TRUE(r.Dates.empty());
        EXPECT_EQ(r.End, SeriesEnd::NoMonth);
        // The limit holds for each parameter set on its own, the one reaching to the year 9999
        // included.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    }
    // With an end date the search ends when the months pass it.
    const SeriesResult bounded =
        GenerateSeries(MonthDay(31, 12, Until(From(SeriesRule::MonthDay, 1, 4, 2024), 1, 1, 2026)));
    // April 2024 and April 2025 have no 31st and April 2026 is past 1.1.2026, so the end date
    // closes the search before it counts as hopeless.
    EXPECT_TRUE(bounded.Dates.empty());
    EXPECT_EQ(bounded.End, SeriesEnd::Complete);
}

TEST(SeriesRules, LongSeriesStopAtTheCapAndAtTheLastYear) {
    SeriesParams daily = Until(From(SeriesRule::Days, 1, 1, 2024), 31, 12, 9999);
    const SeriesResult capped = GenerateSeries(daily);
    // The start counts as a date, so 9999 days after it comes the 10000th, which is the cap.
    ASSERT_EQ(capped.Dates.size(), static_cast<std::size_t>(kMaxSeriesDates));
    EXPECT_EQ(capped.End, SeriesEnd::Capped);
    EXPECT_EQ(capped.Dates.back(), (SeriesDate{18, 5, 2051})); // 1.1.2024 + 9999 days

    // Exactly the cap is complete, not cut short.
    SeriesParams exact = Until(From(SeriesRule::Days, 1, 1, 2024), 18, 5, 2051);
    // The end date is the very day of the last date the cap allows, so nothing is left out.
    // Reporting Capped merely because the list is full would fail here.
    EXPECT_EQ(GenerateSeries(exact).End, SeriesEnd::Complete);

    // Five month ends are asked for, but only November and December remain before the year 10000.
    // LastYear tells the caller why fewer came back.
    SeriesParams late = Count(From(SeriesRule::MonthEnd, 1, 11, 9999), 5);
    const SeriesResult r = GenerateSeries(late);
    EXPECT_EQ(Dates(r), "30.11.9999 31.12.9999");
    EXPECT_EQ(r.End, SeriesEnd::LastYear);
    SeriesParams lateDays = Count(From(SeriesRule::Days, 30, 12, 9999), 5);
    lateDays.DayStep = 1;
    EXPECT_EQ(Dates(GenerateSeries(lateDays)), "30.12.9999 31.12.9999");
    // 999 months are 83 years and 3 months, so the step from January 9990 leads to April 10073 and
    // only the first date remains.
    SeriesParams lastWeekday = Weekday(5, kSunday, 999, Count(From(SeriesRule::Weekday, 1, 1, 9990), 5));
    EXPECT_EQ(GenerateSeries(lastWeekday).Dates.size(), 1u);
}

// Bad input yields an empty list instead of an exception: a month step outside 1 to 999, an nth
// above 5, a start date that does not exist (30.2.) and a count of 0.
TEST(SeriesRules, OutOfRangeParametersGiveNoDate) {
    EXPECT_TRUE(GenerateSeries(MonthDay(15, 0, Count(From(SeriesRule::MonthDay, 1, 1, 2024), 3))).Dates.empty());
    EXPECT_TRUE(GenerateSeries(MonthDay(15, 1000, Count(From(SeriesRule::MonthDay, 1, 1, 2024), 3))).Dates.empty());
    EXPECT_TRUE(GenerateSeries(Weekday(6, kSunday, 1, Count(From(SeriesRule::Weekday, 1, 1, 2024), 3))).Dates.empty());
    EXPECT_TRUE(GenerateSeries(Count(From(SeriesRule::MonthEnd, 30, 2, 2024), 3)).Dates.empty());
    EXPECT_TRUE(GenerateSeries(Count(From(SeriesRule::MonthEnd, 1, 2, 2024), 0)).Dates.empty());
}

TEST(SeriesRules, LinesShowWeekdayDateAndNames) {
    // The line is in Windows-1252 and has to be converted before it is compared with Unicode text.
    EXPECT_EQ(FromCp1252(SeriesLine({25, 12, 2024})), QStringLiteral("Mi, 25.12.2024 (1. Weihnachtstag)"));
    // The blank after the date stays even when the day has no name to follow it.
    EXPECT_EQ(SeriesLine({3, 12, 2024}), "Di, 03.12.2024 ");
    // Sixteen characters reach just past the opening bracket, so the check does not depend on the
    // name of the day.
    EXPECT_EQ(SeriesLine({1, 1, 2024}).substr(0, 16), "Mo, 01.01.2024 (");
}

TEST(SeriesRules, ParameterSetsSplitAndNamesAreChecked) {
    QStringList fields;
    for (int i = 1; i <= kParameterFields; ++i) {
        fields << QString::number(i);
    }
    const QString value = JoinParameterSet(fields);
    // The fields are joined by bars, so there is one bar fewer than there are fields.
    EXPECT_EQ(value.count(u'|'), kParameterFields - 1);
    QStringList back;
    ASSERT_TRUE(SplitParameterSet(value, back));
    EXPECT_EQ(back, fields);
    // Surplus fields at the end are dropped, and the list passed in is replaced, not appended to.
    ASSERT_TRUE(SplitParameterSet(value + QStringLiteral("|x|y"), back));
    EXPECT_EQ(back, fields);
    // With too few fields the split fails and must leave the caller's list as it was.
    QStringList untouched = {QStringLiteral("keep")};
    EXPECT_FALSE(SplitParameterSet(QStringLiteral("1|2|3"), untouched));
    EXPECT_FALSE(SplitParameterSet(QString(), untouched));
    EXPECT_EQ(untouched, QStringList{QStringLiteral("keep")});

    // A semicolon or # is refused only as the first character after leading blanks; inside a name
    // both are allowed, and so is the empty name.
    for (const char* good : {"", "Zahnarzt", "Müll; Tonne", "a#b", "Jahres-Termine 2024"}) {
        EXPECT_TRUE(ParameterSetNameAllowed(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"a=b", "[Defaults]", "x]", ";Kommentar", "#x", "  ;x", "a\tb", "a\nb", "a\rb"}) {
        EXPECT_FALSE(ParameterSetNameAllowed(QString::fromUtf8(bad))) << bad;
    }

    EXPECT_EQ(ParseMonthStep(QStringLiteral("12")), 12);
    EXPECT_EQ(ParseMonthStep(QStringLiteral("999")), 999);
    // 0 stands for invalid. Trailing letters are refused, not cut off, and a number too large for
    // an int must not wrap into the valid range.
    for (const char* bad : {"", "0", "1000", "-1", "1a", "99999999999"}) {
        EXPECT_EQ(ParseMonthStep(QString::fromLatin1(bad)), 0) << bad;
    }
}

// StoreSeries fills in the shared times and the owner, stores record by record and reports each
// one through the two callbacks.
TEST(SeriesRules, StoringHandsOverEachRecordAndStopsWhereAsked) {
    test::TestDir dir;
    TDataBase db;
    db.SetDirectory(dir.Path());
    ASSERT_TRUE(db.Open(1000));
    std::vector<GeneratedTermin> list;
    for (int d = 1; d <= 6; ++d) {
        TKalRec rec = test::MakeRec(d, 3, 2024);
        rec.Text = "Kurs";
        // Memo and Modifier are set only to show that an appointment not edited in the dialog is
        // stored without them.
        rec.Memo = "nie gespeichert";
        rec.Modifier = "jemand";
        list.push_back({rec, false});
    }
    list[1].Rec.Time = "08:00";
    list[1].Edited = true;
    // OwnTimes, not Edited, decides about the times: this entry keeps 08:00 and its blank end,
    // while the next one is edited too but still gets 10:00 to 11:00.
    list[1].OwnTimes = true;
    list[2].Edited = true; // changed in the dialog, but not its times

    int stored = 0;
    std::vector<TKalRec> heard;
    // The progress callback gets the number stored so far and stops the run by returning false. At
    // 3 it does so after the third record is stored, so three of the six remain.
    StoreSeries(
        db, list, "10:00", "11:00", "anna", stored, [](int done) { return done < 3; },
        [&](const TKalRec& r) { heard.push_back(r); });
    EXPECT_EQ(stored, 3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].Time.view(), "10:00");
    EXPECT_EQ(heard[1].Time.view(), "08:00"); // set in the dialog
    EXPECT_EQ(heard[1].EndTime.view(), "     ");
    EXPECT_EQ(heard[2].EndTime.view(), "11:00");
    EXPECT_GT(heard[2].RecNo, 0);
    TKalRecList& all = db.SelectTermine(TKalRec::Template());
    ASSERT_EQ(all.Count(), 3);
    EXPECT_EQ(all[0].Owner.view(), "anna");
    EXPECT_TRUE(all[0].Modifier.view().empty());
    EXPECT_EQ(all[0].MemoId, 0);

    // The id counter runs out midway: what was stored is counted, the rest is not.
    db.Close();
    {
        std::string ids = test::ReadFile(db.IdFileName());
        // The counter is replaced by exactly six digits, so nothing behind it in the file shifts.
        // The database is closed meanwhile and reads the new value when it opens again.
        ids.replace(kKalIdOffset, 6, "999997");
        test::WriteFile(db.IdFileName(), ids);
    }
    ASSERT_TRUE(db.Open(1000));
    EXPECT_THROW(StoreSeries(db, list, "10:00", "11:00", "anna", stored, {}, {}), FileError);
    // The counter still holds 3 from the first call and goes on from there: ids 999998 and 999999
    // are used up, which makes 5, and the next record throws. Both callbacks may be empty.
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(db.SelectTermine(TKalRec::Template()).Count(), 5);
    db.Close();
}
