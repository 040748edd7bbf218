// Series and zones of the import, on small hand-written files: what the
// corpus does not show.
#include "exchange/ICalReader.h"
#include "support/CoreICal.h"

#include <gtest/gtest.h>
#include <string>

using namespace mirvalo;

namespace {

std::string Calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
}

std::string Vevent(const std::string& lines) {
    return "BEGIN:VEVENT\r\n" + lines + "\r\nEND:VEVENT\r\n";
}

// "dd.mm.yyyy hh:mm" of every row, for compact expectations.
std::vector<std::string> Starts(const ICalReadResult& r) {
    std::vector<std::string> out;
    for (const ICalEvent& e : r.Events) {
        out.push_back(
            (e.StartDate + (e.StartTime.isEmpty() ? QString() : QStringLiteral(" ") + e.StartTime)).toStdString());
    }
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

// A local time in the spring gap is read with the offset before the gap; one
// that comes twice in autumn is its first occurrence. Three zones, each with
// its own days of change.
TEST(ICalSeries, GapAndFoldTimes) {
    struct Case {
        const char* start;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {"DTSTART;TZID=Europe/Berlin:20240331T023000", "31.03.2024", "03:30"},    // gap
        {"DTSTART;TZID=Europe/Berlin:20241027T023000", "27.10.2024", "02:30"},    // fold, first: CEST
        {"DTSTART;TZID=America/New_York:20240310T023000", "10.03.2024", "08:30"}, // gap: 02:30 EST
        {"DTSTART;TZID=America/New_York:20241103T013000", "03.11.2024", "06:30"}, // fold: 01:30 EDT = 05:30Z
        {"DTSTART;TZID=Australia/Sydney:20241006T023000", "05.10.2024", "18:30"}, // gap: 02:30 AEST = 16:30Z
        {"DTSTART;TZID=Australia/Sydney:20240407T023000", "06.04.2024", "17:30"}, // fold: 02:30 AEDT = 15:30Z
    };
    for (const Case& c : cases) {
        const ICalReadResult r = ReadICalendar(Calendar(Vevent(c.start)), Berlin());
        ASSERT_EQ(r.Events.size(), 1u) << c.start;
        EXPECT_EQ(r.Events[0].StartDate, QString::fromLatin1(c.date)) << c.start;
        EXPECT_EQ(r.Events[0].StartTime, QString::fromLatin1(c.time)) << c.start;
    }
    // A series that meets the gap keeps its wall time on the other days.
    const ICalReadResult daily = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=Europe/Berlin:20240330T023000\r\nRRULE:FREQ=DAILY;COUNT=3")), Berlin());
    EXPECT_EQ(Starts(daily), (Strings{"30.03.2024 02:30", "31.03.2024 03:30", "01.04.2024 02:30"}));
}

// UNTIL in UTC (what Outlook and Google write) against a zoned start is an
// instant: the last date is kept, no extra one appears.
TEST(ICalSeries, UntilInUtcWithAZonedStart) {
    // 09:00 Berlin is 08:00Z in winter: UNTIL 08:00Z on the 19th keeps the 19th.
    const ICalReadResult berlin = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=Europe/Berlin:20240305T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=20240319T080000Z")),
        Berlin());
    EXPECT_EQ(Starts(berlin), (Strings{"05.03.2024 09:00", "12.03.2024 09:00", "19.03.2024 09:00"}));
    // One second earlier ends the series a week sooner.
    const ICalReadResult sooner = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=Europe/Berlin:20240305T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=20240319T075959Z")),
        Berlin());
    EXPECT_EQ(sooner.Events.size(), 2u);
    // New York, 18:00 local is 23:00Z (EST): UNTIL 23:00Z of the 5th keeps it,
    // although the date of UNTIL as written is the same and the time later
    // than 18:00 only in UTC.
    const ICalReadResult newYork = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=America/New_York:20240301T180000\r\nRRULE:FREQ=DAILY;UNTIL=20240305T230000Z")),
        Berlin());
    ASSERT_EQ(newYork.Events.size(), 5u);
    EXPECT_EQ(newYork.Events.back().StartDate, QStringLiteral("06.03.2024"));
    EXPECT_EQ(newYork.Events.back().StartTime, QStringLiteral("00:00").left(0)); // midnight Berlin: no time
    // A start in UTC compares UNTIL as it stands.
    const ICalReadResult utc = ReadICalendar(
        Calendar(Vevent("DTSTART:20240301T120000Z\r\nRRULE:FREQ=DAILY;UNTIL=20240303T120000Z")), Berlin());
    EXPECT_EQ(utc.Events.size(), 3u);
}

// DTSTART is the first date even where the rule does not meet it, and one of
// COUNT; RDATE adds dates; EXDATE takes them away, all of them if it says so.
TEST(ICalSeries, StartRdateAndExdate) {
    const ICalReadResult offRule =
        ReadICalendar(Calendar(Vevent("DTSTART;VALUE=DATE:20240301\r\nRRULE:FREQ=WEEKLY;COUNT=3;BYDAY=MO")), Berlin());
    EXPECT_EQ(Starts(offRule), (Strings{"01.03.2024", "04.03.2024", "11.03.2024"}));
    const ICalReadResult rdate = ReadICalendar(
        Calendar(Vevent("DTSTART:20240301T100000\r\nDTEND:20240301T110000\r\nRDATE:20240315T100000,20240310T100000\r\n"
                        "RDATE;VALUE=PERIOD:20240320T100000/PT1H")),
        Berlin());
    EXPECT_EQ(Starts(rdate), (Strings{"01.03.2024 10:00", "10.03.2024 10:00", "15.03.2024 10:00", "20.03.2024 10:00"}));
    EXPECT_EQ(rdate.Events[1].EndTime, QStringLiteral("11:00"));
    EXPECT_EQ(rdate.ExpandedSeries, 1);
    // RDATE alone, without a rule, is a series too.
    EXPECT_EQ(ReadICalendar(Calendar(Vevent("DTSTART;VALUE=DATE:20240301\r\nRDATE;VALUE=DATE:20240401")), Berlin())
                  .Events.size(),
              2u);
    // Every date excluded: nothing to import, not even the start.
    const ICalReadResult none = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=Europe/Berlin:20240301T100000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                        "EXDATE;TZID=Europe/Berlin:20240301T100000,20240302T100000\r\nEXDATE:20240303T090000Z")),
        Berlin());
    EXPECT_TRUE(none.Events.empty());
    // An EXDATE in UTC excludes the instant, wherever the start's zone puts it.
    const ICalReadResult instant =
        ReadICalendar(Calendar(Vevent("DTSTART;TZID=America/New_York:20240301T180000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                                      "EXDATE:20240302T230000Z")),
                      Berlin());
    EXPECT_EQ(instant.Events.size(), 2u);
    // Finite plain monthly and yearly series are their dates, ended or not;
    // only an endless one is a periodic record.
    const ICalReadResult monthly =
        ReadICalendar(Calendar(Vevent("DTSTART;VALUE=DATE:20300115\r\nRRULE:FREQ=MONTHLY;COUNT=3")), Berlin());
    EXPECT_EQ(Starts(monthly), (Strings{"15.01.2030", "15.02.2030", "15.03.2030"}));
    EXPECT_EQ(ReadICalendar(Calendar(Vevent("DTSTART;VALUE=DATE:20300115\r\nRRULE:FREQ=MONTHLY")), Berlin())
                  .Events[0]
                  .StartDate,
              QStringLiteral("15.00.0000"));
}

// A moved occurrence replaces its date, before or after its series in the
// file; without SUMMARY it keeps the series' text. Cancelled events and
// occurrences are not offered, and the reader counts them.
TEST(ICalSeries, OverridesAndCancelled) {
    const std::string series = Vevent("UID:s1\r\nSUMMARY:Jour fixe\r\nLOCATION:Raum 1\r\n"
                                      "DTSTART;TZID=Europe/Berlin:20240304T100000\r\n"
                                      "DTEND;TZID=Europe/Berlin:20240304T110000\r\nRRULE:FREQ=WEEKLY;COUNT=4");
    const std::string moved = Vevent("UID:s1\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240311T100000\r\n"
                                     "DTSTART;TZID=Europe/Berlin:20240312T140000\r\n"
                                     "DTEND;TZID=Europe/Berlin:20240312T150000");
    const std::string cancelled = Vevent("UID:s1\r\nRECURRENCE-ID:20240318T090000Z\r\nSTATUS:CANCELLED\r\n"
                                         "DTSTART;TZID=Europe/Berlin:20240318T100000");
    for (const std::string& text : {Calendar(series + moved + cancelled), Calendar(moved + cancelled + series)}) {
        const ICalReadResult r = ReadICalendar(text, Berlin());
        EXPECT_EQ(Starts(r), (Strings{"04.03.2024 10:00", "12.03.2024 14:00", "25.03.2024 10:00"}));
        ASSERT_EQ(r.Events.size(), 3u);
        EXPECT_EQ(r.Events[1].Summary, QStringLiteral("Jour fixe"));
        EXPECT_EQ(r.Events[1].Location, QStringLiteral("Raum 1"));
        EXPECT_EQ(r.Events[1].EndTime, QStringLiteral("15:00"));
        EXPECT_TRUE(r.Events[1].Note.contains(QStringLiteral("geändert")));
        EXPECT_EQ(r.CancelledEvents, 1);
    }
    // A moved occurrence can carry its own text.
    const ICalReadResult retitled =
        ReadICalendar(Calendar(series + Vevent("UID:s1\r\nSUMMARY:Jour fixe (online)\r\n"
                                               "RECURRENCE-ID;TZID=Europe/Berlin:20240304T100000\r\n"
                                               "DTSTART;TZID=Europe/Berlin:20240304T100000")),
                      Berlin());
    ASSERT_EQ(retitled.Events.size(), 4u);
    EXPECT_EQ(retitled.Events[0].Summary, QStringLiteral("Jour fixe (online)"));
    // A cancelled event with its series and a plain cancelled event.
    const ICalReadResult gone = ReadICalendar(
        Calendar(Vevent("UID:s2\r\nSTATUS:CANCELLED\r\nDTSTART:20240304T100000\r\nRRULE:FREQ=DAILY;COUNT=3") +
                 Vevent("UID:s3\r\nSTATUS:CANCELLED\r\nDTSTART:20240305T100000") +
                 Vevent("UID:s4\r\nSTATUS:CONFIRMED\r\nDTSTART:20240306T100000")),
        Berlin());
    EXPECT_EQ(Starts(gone), (Strings{"06.03.2024 10:00"}));
    EXPECT_EQ(gone.CancelledEvents, 2);
}

// TZIDs behind libical's prefixes are their IANA zones; a TZID only the file
// defines is read from its VTIMEZONE; one nobody defines stays as written and
// is counted.
TEST(ICalSeries, ZonesByPrefixFileAndUnknown) {
    const ICalReadResult prefixed = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=/freeassociation.sourceforge.net/America/New_York:20240115T090000") +
                 Vevent("DTSTART;TZID=/freeassociation.sourceforge.net/Tzfile/Europe/London:20240115T090000") +
                 Vevent("DTSTART;TZID=/softwarestudio.org/Olson_20011030_5/America/Chicago:20240115T090000")),
        Berlin());
    EXPECT_EQ(Starts(prefixed), (Strings{"15.01.2024 15:00", "15.01.2024 10:00", "15.01.2024 16:00"}));
    EXPECT_EQ(prefixed.UnknownZones, 0);

    const std::string zone = "BEGIN:VTIMEZONE\r\nTZID:Meine Zone\r\n"
                             "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0200\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                             "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0300\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // The zone may stand after the events that use it.
    const ICalReadResult own = ReadICalendar(Calendar(Vevent("DTSTART;TZID=Meine Zone:20240115T090000") +
                                                      Vevent("DTSTART;TZID=Meine Zone:20240715T090000") + zone),
                                             Berlin());
    EXPECT_EQ(Starts(own), (Strings{"15.01.2024 08:00", "15.07.2024 08:00"}));
    EXPECT_EQ(own.UnknownZones, 0);

    const ICalReadResult unknown = ReadICalendar(
        Calendar(Vevent("DTSTART;TZID=Nirgendwo:20240115T090000") + Vevent("DTSTART:20240116T090000")), Berlin());
    EXPECT_EQ(Starts(unknown), (Strings{"15.01.2024 09:00", "16.01.2024 09:00"}));
    EXPECT_EQ(unknown.UnknownZones, 1);
}

// Texts with characters Windows-1252 has not are marked and counted.
TEST(ICalSeries, TextsTheRecordsCannotHold) {
    const ICalReadResult r = ReadICalendar(Calendar(Vevent("DTSTART:20240115\r\nSUMMARY:Встреча") +
                                                    Vevent("DTSTART:20240116\r\nSUMMARY:Grüße €") +
                                                    Vevent("DTSTART:20240117\r\nSUMMARY:A\r\nLOCATION:Αθήνα")),
                                           Berlin());
    ASSERT_EQ(r.Events.size(), 3u);
    EXPECT_TRUE(LosesCharacters(r.Events[0]));
    EXPECT_FALSE(LosesCharacters(r.Events[1]));
    EXPECT_TRUE(LosesCharacters(r.Events[2]));
}

// An endless series read over a window of dates: both days included, its
// moved dates where they now stand, RDATEs and a start outside left out; a
// finite series and one the periodic record holds are read as without it.
TEST(ICalSeries, EndlessSeriesOverAWindow) {
    ICalReadOptions options = Berlin();
    options.SeriesFrom = QDate(2027, 1, 4);
    options.SeriesTo = QDate(2027, 1, 25);
    const auto read = [&](const std::string& lines, const std::string& more = {}) {
        return Starts(ReadICalendar(Calendar(Vevent(lines) + more), options));
    };
    // Weekly on Mondays since 2020: the window's first and last day are Mondays.
    EXPECT_EQ(read("UID:w\r\nDTSTART;VALUE=DATE:20200106\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20270111\r\n"
                   "RDATE;VALUE=DATE:20261230,20270113"),
              (Strings{"04.01.2027", "13.01.2027", "18.01.2027", "25.01.2027"}));
    // A date moved out of the window goes with it; one moved into it comes.
    EXPECT_EQ(read("UID:m\r\nDTSTART;VALUE=DATE:20200106\r\nRRULE:FREQ=WEEKLY",
                   Vevent("UID:m\r\nRECURRENCE-ID;VALUE=DATE:20270118\r\nDTSTART;VALUE=DATE:20270201") +
                       Vevent("UID:m\r\nRECURRENCE-ID;VALUE=DATE:20270201\r\nDTSTART;VALUE=DATE:20270120")),
              (Strings{"04.01.2027", "11.01.2027", "20.01.2027", "25.01.2027"}));
    // A series that begins inside the window begins there.
    EXPECT_EQ(read("UID:s\r\nDTSTART:20270120T090000Z\r\nRRULE:FREQ=DAILY"),
              (Strings{"20.01.2027 10:00", "21.01.2027 10:00", "22.01.2027 10:00", "23.01.2027 10:00",
                       "24.01.2027 10:00", "25.01.2027 10:00"}));
    // Monthly with an exception: expanded, since the record cannot leave a date out.
    EXPECT_EQ(read("UID:x\r\nDTSTART;VALUE=DATE:20250105\r\nRRULE:FREQ=MONTHLY\r\nEXDATE;VALUE=DATE:20260205"),
              (Strings{"05.01.2027"}));
    // Without an exception the periodic record holds it: one row as always.
    EXPECT_EQ(read("UID:p\r\nDTSTART;VALUE=DATE:20250105\r\nRRULE:FREQ=MONTHLY"), (Strings{"05.00.0000"}));
    // A finite series is not cut to the window.
    EXPECT_EQ(read("UID:f\r\nDTSTART;VALUE=DATE:20261228\r\nRRULE:FREQ=WEEKLY;COUNT=3").size(), 3u);
    // Nothing in the window: no row.
    EXPECT_TRUE(read("UID:n\r\nDTSTART;VALUE=DATE:20280101\r\nRRULE:FREQ=DAILY").empty());
}
