/*
 * Checks the iCalendar reader by handing it text and comparing the rows and counters it returns
 * with fixed expectations. The first group of tests builds small calendars in code, mostly by
 * wrapping a few property lines into one event, and covers columns, texts, encodings, alarms,
 * recurrence rules and broken input. The second group reads files from a shared corpus directory
 * and skips where that data is absent. Times are expected in Berlin local time, because the tests
 * pass the Berlin options, so zoned and UTC inputs show up converted. Counters such as CutSeries
 * and IgnoredRules are checked next to the rows, since they tell how a row came about.
 */
#include "exchange/ICalReader.h"
#include "support/CoreICal.h"
#include "support/CoreShared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <string>

using namespace mirvalo;

namespace {

// One event around the given lines, CR LF line ends.
std::string Event(const std::string& lines) {
    // The lines may come with or without a final line end: one is added where it is missing, so
    // that END:VEVENT starts a line of its own. Empty input gives an event without properties.
    std::string body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n" + lines;
    if (!lines.empty() && lines.back() != '\n') {
        body += "\r\n";
    }
    return body + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// For inputs that must give exactly one event. A wrong count is reported with EXPECT, because
// ASSERT cannot be used in a function that returns a value. The empty event returned when there
// are no rows keeps front() from running on an empty list, and the caller's own checks then go on.
ICalEvent Only(const std::string& text, ICalReadOptions options = Berlin()) {
    const ICalReadResult r = ReadICalendar(text, options);
    EXPECT_EQ(r.Events.size(), 1u) << text;
    return r.Events.empty() ? ICalEvent{} : r.Events.front();
}

QString CorpusDir() {
    return SharedDir() + QStringLiteral("/ics-corpus");
}

// An empty string stands for a file that cannot be opened, and an empty file looks the same.
// CORPUS_OR_SKIP relies on this to decide whether to skip.
std::string Corpus(const char* name) {
    QFile f(CorpusDir() + QChar(u'/') + QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll().toStdString();
}

// Declares the variable in the caller's scope, so it cannot be wrapped in a block of its own.
// GTEST_SKIP returns from the function around it, so the macro belongs directly in a test body,
// and a missing file also ends the blocks that follow in that test.
#define CORPUS_OR_SKIP(var, name)                                                                                      \
    const std::string var = Corpus(name);                                                                              \
    if (var.empty()) {                                                                                                 \
        GTEST_SKIP() << "corpus file missing: " << name;                                                               \
    }

} // namespace

// Start and end as the table shows them, from dates, date-times and zones.
TEST(ICalReader, StartAndEndColumns) {
    // An empty endDate means that the event ends on its start day or has no end. An empty time
    // means an all-day row or midnight.
    struct Case {
        const char* lines;
        const char* startDate;
        const char* startTime;
        const char* endDate;
        const char* endTime;
    };
    // The end of whole days is exclusive in the input and inclusive in the row: midnight on the
    // 5th to midnight on the 7th shows 06.03.2024, and P3D from the 5th reaches the 8th and shows
    // the 7th. On 31.03.2024 the clock jumps at 01:00Z, so 00:59Z is 01:59 and 01:00Z is 03:00. On
    // 27.10.2024 both 00:30Z and 01:30Z read 02:30, and the end is still shown.
    const Case cases[] = {
        {"DTSTART;VALUE=DATE:20240305\r\nDTEND;VALUE=DATE:20240306", "05.03.2024", "", "", ""},
        {"DTSTART:20240305T093000\r\nDTEND:20240305T100000", "05.03.2024", "09:30", "", "10:00"},
        {"DTSTART:20240305T000000\r\nDTEND:20240307T000000", "05.03.2024", "", "06.03.2024", ""},
        {"DTSTART:20240305T090000\r\nDTEND:20240307T160000", "05.03.2024", "09:00", "07.03.2024", "16:00"},
        // The end written before the start.
        {"DTEND:20240305T100000\r\nDTSTART:20240305T093000", "05.03.2024", "09:30", "", "10:00"},
        // An end before the start is dropped.
        {"DTSTART:20240305T093000\r\nDTEND:20240304T100000", "05.03.2024", "09:30", "", ""},
        // DURATION instead of DTEND.
        {"DTSTART:20240305T093000\r\nDURATION:PT1H30M", "05.03.2024", "09:30", "", "11:00"},
        {"DTSTART;VALUE=DATE:20240305\r\nDURATION:P3D", "05.03.2024", "", "07.03.2024", ""},
        // UTC in winter and summer, and across the clock changes of 2024.
        {"DTSTART:20240115T120000Z\r\nDTEND:20240115T130000Z", "15.01.2024", "13:00", "", "14:00"},
        {"DTSTART:20240715T120000Z", "15.07.2024", "14:00", "", ""},
        {"DTSTART:20240331T005900Z\r\nDTEND:20240331T010000Z", "31.03.2024", "01:59", "", "03:00"},
        {"DTSTART:20241027T003000Z\r\nDTEND:20241027T013000Z", "27.10.2024", "02:30", "", "02:30"},
        {"DTSTART:20241231T233000Z", "01.01.2025", "00:30", "", ""},
        // Zones by IANA name, Windows name, German Outlook name, quoted with a comma.
        {"DTSTART;TZID=America/New_York:20240305T090000", "05.03.2024", "15:00", "", ""},
        {"DTSTART;TZID=W. Europe Standard Time:20240305T090000", "05.03.2024", "09:00", "", ""},
        {"DTSTART;TZID=GMT Standard Time:20240705T090000", "05.07.2024", "10:00", "", ""},
        {"DTSTART;TZID=Mitteleuropäische Zeit:20240305T090000", "05.03.2024", "09:00", "", ""},
        {"DTSTART;TZID=\"(UTC+01:00) Amsterdam, Berlin, Bern, Rom, Stockholm, Wien\":20240705T090000", "05.07.2024",
         "09:00", "", ""},
        {"DTSTART;TZID=\"Pacific Time (US & Canada), Tijuana\":20041011T223000", "12.10.2004", "07:30", "", ""},
        // A zone nobody knows stays as written.
        {"DTSTART;TZID=Mars/Olympus:20240305T090000", "05.03.2024", "09:00", "", ""},
    };
    for (const Case& c : cases) {
        const ICalEvent e = Only(Event(c.lines));
        // Each check prints the input lines, since the loop would otherwise not tell which row of
        // the table failed.
        EXPECT_EQ(e.StartDate, QString::fromUtf8(c.startDate)) << c.lines;
        EXPECT_EQ(e.StartTime, QString::fromUtf8(c.startTime)) << c.lines;
        EXPECT_EQ(e.EndDate, QString::fromUtf8(c.endDate)) << c.lines;
        EXPECT_EQ(e.EndTime, QString::fromUtf8(c.endTime)) << c.lines;
    }
}

TEST(ICalReader, TextsAreUnfoldedUnescapedAndHarmless) {
    // A fold keeps the blank before it; other properties' folds stay theirs.
    const ICalEvent e = Only(Event("DTSTART:20240305T093000\r\n"
                                   "SUMMARY:Zahnarzt \r\n Dr. M\xC3\xBC\r\n\tller\r\n"
                                   "DESCRIPTION:Zeile 1\\nZeile 2\\, mit \\; und \\\\n w\xC3\xB6rtlich\r\n"
                                   "  und weiter\r\n"
                                   "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=\"a:b\":geo:1,2\r\n"
                                   "LOCATION:Raum | 1\r\n"));
    // Unfolding takes away the line end and one blank or TAB after it. The blank before the first
    // fold is therefore the one left between the words, and the fold inside the name falls between
    // two letters without leaving a gap.
    EXPECT_EQ(e.Summary, QString::fromUtf8("Zahnarzt Dr. Müller"));
    // The escaped backslash has to be consumed as a pair: the file holds two backslashes and an n,
    // which give one backslash and an n, not a line break. The folded line starts with two blanks,
    // of which the second is text.
    EXPECT_EQ(e.Description, QString::fromUtf8("Zeile 1\nZeile 2, mit ; und \\n wörtlich und weiter"));
    // A vertical bar in a text is replaced by the broken bar. The quoted colon in the property
    // before it must not disturb the reading of LOCATION.
    EXPECT_EQ(e.Location, QString::fromUtf8("Raum ¦ 1"));

    // Control characters become blanks, TAB stays; a long first line is whole.
    const std::string longText(3000, 'x');
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, so
    // an adjoining b would become part of the character code.
    const ICalEvent f = Only(Event("DTSTART:20240305\r\nSUMMARY:a\x01"
                                   "b\tc\r\nDESCRIPTION:" +
                                   longText));
    EXPECT_EQ(f.Summary, QStringLiteral("a b\tc"));
    EXPECT_EQ(f.Description.size(), 3000);
}

TEST(ICalReader, EncodingsAndLineEnds) {
    // Windows-1252 where the bytes are no UTF-8, a BOM, LF and CR line ends.
    const std::string lf = "\xEF\xBB\xBF"
                           "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20240305\nSUMMARY:Gr\xFC\xDF"
                           "e\nEND:VEVENT\nEND:VCALENDAR\n";
    // The BOM does not settle the encoding: the bytes FC and DF are not valid UTF-8 here, so the
    // text is still read as Windows-1252. The BOM must also not hide BEGIN:VCALENDAR on the first
    // line.
    EXPECT_EQ(Only(lf).Summary, QString::fromUtf8("Grüße"));
    // The same bytes with each LF turned into a lone CR, so a difference in the result can come
    // from the line ends alone.
    std::string cr = lf;
    for (char& c : cr) {
        if (c == '\n') {
            c = '\r';
        }
    }
    EXPECT_EQ(Only(cr).Summary, QString::fromUtf8("Grüße"));
}

TEST(ICalReader, AlarmsOnlyFromTriggers) {
    struct Case {
        const char* trigger;
        const char* alarm;
    };
    // The alarm is the lead time in whole days, rounded down: one week, six days and 15 hours give
    // 13, and 36 hours give 1. Exactly zero is "0", whereas 15 minutes before gives no alarm. A
    // trigger after the start or at an absolute time gives none either, and 5000 days are capped
    // at 999.
    const Case cases[] = {
        {"TRIGGER;VALUE=DURATION:-P2W", "14"},
        {"TRIGGER:-P1D", "1"},
        {"TRIGGER;RELATED=START:-P1W6DT15H", "13"},
        // The same lead time however it is spelled: whole days count, less
        // than a day before the start is no lead time in days.
        {"TRIGGER;VALUE=DURATION:-PT15M", ""},
        {"TRIGGER;VALUE=DURATION:-P0DT0H15M0S", ""},
        {"TRIGGER:-PT48H", "2"},
        {"TRIGGER:-P2DT0H0M0S", "2"},
        {"TRIGGER:-P1DT12H", "1"},
        {"TRIGGER:PT0S", "0"},
        {"TRIGGER:-P0D", "0"},
        {"TRIGGER:P1D", ""},
        {"TRIGGER;VALUE=DATE-TIME:19760401T005545Z", ""},
        {"TRIGGER:-P5000D", "999"},
    };
    for (const Case& c : cases) {
        // The alarm has its own SUMMARY and DESCRIPTION, and the event's DESCRIPTION follows after
        // END:VALARM. This shows that nested texts do not leak into the event and that its
        // properties are read again once the alarm is closed.
        const ICalEvent e =
            Only(Event(std::string("DTSTART:20240305\r\nSUMMARY:Titel\r\nBEGIN:VALARM\r\n") + c.trigger +
                       "\r\nSUMMARY:Alarm notification\r\nDESCRIPTION:Erinnerung\r\n"
                       "END:VALARM\r\nDESCRIPTION:Text"));
        EXPECT_EQ(e.Alarm, QString::fromUtf8(c.alarm)) << c.trigger;
        EXPECT_EQ(e.Summary, QStringLiteral("Titel"));
        EXPECT_EQ(e.Description, QStringLiteral("Text"));
    }
}

TEST(ICalReader, RecurrenceRules) {
    // Plain monthly and yearly rules become periodic rows.
    EXPECT_EQ(Only(Event("DTSTART:20240315T100000\r\nRRULE:FREQ=MONTHLY")).StartDate, QStringLiteral("15.00.0000"));
    // BYMONTH=12 only repeats the month of the start, so the rule still counts as plain. A yearly
    // row keeps day and month and has year 0000, while a monthly one has zeros for the month too.
    const ICalEvent yearly = Only(Event("DTSTART;VALUE=DATE:20231224\r\nRRULE:FREQ=YEARLY;BYMONTH=12"));
    EXPECT_EQ(yearly.StartDate, QStringLiteral("24.12.0000"));
    EXPECT_EQ(yearly.EndDate, QString());
    EXPECT_TRUE(yearly.Note.isEmpty());
    // A finite yearly series, over or not, is its dates.
    const ICalReadResult ended =
        ReadICalendar(Event("DTSTART;VALUE=DATE:20200101\r\nRRULE:FREQ=YEARLY;UNTIL=20220101"), Berlin());
    // UNTIL is inclusive: 2020, 2021 and 2022 give three rows. The ASSERT stops the test before an
    // index that might not exist.
    ASSERT_EQ(ended.Events.size(), 3u);
    EXPECT_EQ(ended.Events[2].StartDate, QStringLiteral("01.01.2022"));
    // An endless weekly series is expanded up to the bound, and says so.
    const ICalReadResult endless = ReadICalendar(Event("DTSTART:20240305T100000\r\nRRULE:FREQ=WEEKLY"), Berlin());
    ASSERT_EQ(static_cast<int>(endless.Events.size()), kMaxOccurrences);
    EXPECT_TRUE(endless.Events[0].Note.endsWith(QStringLiteral("(gekürzt)")));
    EXPECT_EQ(endless.CutSeries, 1);
    // A finite weekly series becomes its dates, without the excluded one.
    const ICalReadResult weekly =
        ReadICalendar(Event("DTSTART;TZID=Europe/Berlin:20240305T100000\r\nDTEND;TZID=Europe/Berlin:20240305T110000\r\n"
                            "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;TZID=Europe/Berlin:20240312T100000"),
                      Berlin());
    // COUNT=4 makes the 5th, 12th, 19th and 26th, and EXDATE then removes the 12th. The excluded
    // date still uses up its count, so no 2 April takes its place.
    ASSERT_EQ(weekly.Events.size(), 3u);
    EXPECT_EQ(weekly.Events[0].StartDate, QStringLiteral("05.03.2024"));
    EXPECT_EQ(weekly.Events[1].StartDate, QStringLiteral("19.03.2024"));
    EXPECT_EQ(weekly.Events[2].StartDate, QStringLiteral("26.03.2024"));
    // The end is worked out for each date from the length of the first occurrence.
    EXPECT_EQ(weekly.Events[2].EndTime, QStringLiteral("11:00"));
    EXPECT_EQ(weekly.ExpandedSeries, 1);
    EXPECT_FALSE(weekly.Events[1].Note.isEmpty());
    // A long daily series is cut at the bound.
    const ICalReadResult daily = ReadICalendar(Event("DTSTART:20240101\r\nRRULE:FREQ=DAILY;COUNT=5000"), Berlin());
    EXPECT_EQ(static_cast<int>(daily.Events.size()), kMaxOccurrences);
    EXPECT_EQ(daily.CutSeries, 1);
    // Rules nobody can read leave the event a one-off.
    for (const char* rule : {"RRULE:AnythingRandom", "FREQ=FORTNIGHTLY;COUNT=3", "COUNT=3"}) {
        // The third rule has a COUNT but no FREQ, which is also unreadable.
        const ICalReadResult bad = ReadICalendar(Event(std::string("DTSTART:20240101\r\nRRULE:") + rule), Berlin());
        ASSERT_EQ(bad.Events.size(), 1u) << rule;
        EXPECT_EQ(bad.Events[0].StartDate, QStringLiteral("01.01.2024"));
        EXPECT_EQ(bad.IgnoredRules, 1) << rule;
    }
    // A stray part does not cost the rule the parts around it.
    const ICalReadResult stray =
        ReadICalendar(Event("DTSTART:20240101\r\nRRULE:RRULE:AnythingRandom;FREQ=WEEKLY;COUNT=3"), Berlin());
    ASSERT_EQ(stray.Events.size(), 3u);
    EXPECT_EQ(stray.Events[2].StartDate, QStringLiteral("15.01.2024"));
    // A weekday no month has ("the 8th Saturday of March") is not looked for
    // through the centuries: the event stays a one-off, the rule counted as ignored.
    // So are a month day none of the rule's months has and positions beyond
    // every set the rule makes.
    for (const char* rule :
         {"FREQ=YEARLY;UNTIL=20050426;BYMONTH=3;BYDAY=8SA", "FREQ=MONTHLY;COUNT=3;BYDAY=-6MO",
          "FREQ=YEARLY;COUNT=2;BYDAY=54FR", "FREQ=YEARLY;COUNT=2;BYMONTH=2;BYMONTHDAY=30",
          "FREQ=MONTHLY;COUNT=2;BYMONTH=4,6;BYMONTHDAY=-31", "FREQ=MONTHLY;COUNT=10;BYSETPOS=-2",
          "FREQ=MONTHLY;COUNT=3;BYDAY=MO,TU;BYSETPOS=11,-11", "FREQ=DAILY;COUNT=3;BYHOUR=9,17;BYSETPOS=3",
          "FREQ=HOURLY;COUNT=158;BYMONTH=10;BYDAY=-1SU", "FREQ=WEEKLY;COUNT=3;BYDAY=1MO"}) {
        // A month has at most five of any weekday and a year at most 53, so 8SA, -6MO and 54FR
        // find nothing. Mondays and Tuesdays together make at most ten dates a month, which puts
        // positions 11 and -11 out of reach, and a daily rule with two hours has no third
        // position. The start remains as the single row in each case.
        const ICalReadResult impossible =
            ReadICalendar(Event(std::string("DTSTART;VALUE=DATE:20040410\r\nRRULE:") + rule), Berlin());
        ASSERT_EQ(impossible.Events.size(), 1u) << rule;
        EXPECT_EQ(impossible.Events[0].StartDate, QStringLiteral("10.04.2004")) << rule;
        EXPECT_EQ(impossible.IgnoredRules, 1) << rule;
    }
    // The last possible ones still expand.
    for (const char* rule :
         {"FREQ=MONTHLY;COUNT=3;BYDAY=5FR", "FREQ=YEARLY;COUNT=2;BYMONTH=2,4;BYMONTHDAY=29",
          "FREQ=MONTHLY;COUNT=3;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", "FREQ=MONTHLY;COUNT=2;BYDAY=MO,TU;BYSETPOS=10",
          "FREQ=DAILY;COUNT=3;BYHOUR=9,17;BYMINUTE=0;BYSETPOS=2"}) {
        // These sit just inside the limits above: a fifth Friday exists in some months, ten
        // Mondays and Tuesdays in a few, and 29 April in every year even when February lacks the
        // day. Only the expansion is checked here, not the dates.
        EXPECT_EQ(
            ReadICalendar(Event(std::string("DTSTART:20240329T090000\r\nRRULE:") + rule), Berlin()).ExpandedSeries, 1)
            << rule;
    }
}

TEST(ICalReader, BrokenInputIsSkippedAndCounted) {
    const std::string text = "BEGIN:VCALENDAR\r\n"
                             "BEGIN:VTIMEZONE\r\nDTSTART:19700329T020000\r\nEND:VTIMEZONE\r\n"
                             "BEGIN:VEVENT\r\nSUMMARY:ohne Start\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nDTSTART:20241399\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nDTSTART:20240305\r\nX-NO-VALUE\r\nSUMMARY:gut\r\nEND:VEVENT\r\n"
                             "BEGIN:VTODO\r\nDTSTART:20240306\r\nSUMMARY:Aufgabe\r\nEND:VTODO\r\n"
                             "END:VCALENDAR\r\n";
    const ICalReadResult r = ReadICalendar(text, Berlin());
    ASSERT_EQ(r.Events.size(), 1u);
    EXPECT_EQ(r.Events[0].Summary, QStringLiteral("gut"));
    // One event has no DTSTART, and the other has one with month 13 and day 99; both count as
    // without start. The DTSTART lines in VTIMEZONE and VTODO make no event and are not counted
    // here.
    EXPECT_EQ(r.WithoutStart, 2);
    // X-NO-VALUE has no colon. The line is counted and passed over, and the event around it
    // survives.
    EXPECT_EQ(r.BrokenLines, 1);

    // Binary garbage gives nothing and does not crash.
    std::string garbage;
    // The factor is odd, so the low byte runs through all 256 values before it repeats, including
    // NUL, CR and LF. The largest product is below 800 million and fits an int.
    for (int i = 0; i < 100000; ++i) {
        garbage += static_cast<char>((i * 7919) & 0xFF);
    }
    EXPECT_TRUE(ReadICalendar(garbage, Berlin()).Events.empty());

    // Progress can stop the reading.
    ICalReadOptions stop = Berlin();
    // Returning false from the callback asks the reader to stop. The test checks the Cancelled
    // flag and leaves open how many events were read by then.
    stop.Progress = [](int) { return false; };
    std::string many = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 3000; ++i) {
        many += "BEGIN:VEVENT\r\nDTSTART:20240305\r\nEND:VEVENT\r\n";
    }
    EXPECT_TRUE(ReadICalendar(many, stop).Cancelled);
}

// Every corpus file reads without a crash, and the tricky ones give what their
// programs meant.
TEST(ICalReaderCorpus, EveryFileReads) {
    const QDir dir(CorpusDir());
    if (!dir.exists()) {
        GTEST_SKIP() << "no corpus at " << CorpusDir().toStdString();
    }
    int files = 0;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files)) {
        QFile f(info.filePath());
        // A listed file that cannot be opened is a failure here, unlike a missing one in Corpus,
        // which leads to a skip.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The size is passed explicitly so that a NUL byte in a file does not cut the text short.
        // The view does not own the bytes, so the array has to outlive the call.
        const ICalReadResult r = ReadICalendar(std::string_view(bytes.constData(), bytes.size()), Berlin());
        for (const ICalEvent& e : r.Events) {
            // Ten characters hold for both kinds of row, a full date such as 05.03.2024 and a
            // periodic one such as 15.00.0000.
            EXPECT_EQ(e.StartDate.size(), 10) << info.fileName().toStdString();
            EXPECT_FALSE(e.Summary.contains(u'|'));
        }
        ++files;
    }
    // Guards against a loop that passes because the directory holds few or no matching files.
    EXPECT_GT(files, 50);
}

TEST(ICalReaderCorpus, TrickyFiles) {
    {
        CORPUS_OR_SKIP(google, "collective-icalendar__alarm_google_future.ics");
        const ICalEvent e = Only(google);
        EXPECT_EQ(e.Summary, QStringLiteral("event with alarms"));
        EXPECT_EQ(e.StartDate, QStringLiteral("04.10.2024"));
        EXPECT_EQ(e.StartTime, QStringLiteral("20:15"));
        EXPECT_EQ(e.EndTime, QStringLiteral("21:00"));
    }
    {
        CORPUS_OR_SKIP(exchange, "ical4j__tmeher.ics");
        const ICalEvent e = Only(exchange);
        // The same local start as the Pacific Time row in StartAndEndColumns, this time from a
        // whole file.
        EXPECT_EQ(e.StartDate, QStringLiteral("12.10.2004"));
        EXPECT_EQ(e.StartTime, QStringLiteral("07:30"));
        EXPECT_EQ(e.EndTime, QStringLiteral("09:00"));
        EXPECT_EQ(e.Location, QStringLiteral("Test Location"));
    }
    {
        CORPUS_OR_SKIP(apple, "ical4j__apple-iphone-os-26-structured-location.ics");
        const ICalEvent e = Only(apple);
        EXPECT_EQ(e.Summary, QStringLiteral("Antrag auf ID Austria"));
        EXPECT_EQ(e.StartDate, QStringLiteral("22.05.2026"));
        EXPECT_EQ(e.StartTime, QStringLiteral("10:30"));
        EXPECT_EQ(e.EndTime, QStringLiteral("10:40"));
        EXPECT_EQ(e.Location, QString::fromUtf8("Hauptstraße 1-5; 4041 Linz"));
    }
    {
        CORPUS_OR_SKIP(tripit, "node-ical__tripit-location-escaping.ics");
        const ICalReadResult r = ReadICalendar(tripit, Berlin());
        ASSERT_EQ(r.Events.size(), 47u);
        EXPECT_EQ(r.Events[0].Summary, QStringLiteral("South San Francisco, CA, October 2011;"));
        EXPECT_EQ(r.Events[0].Location, QStringLiteral("South San Francisco, CA"));
        EXPECT_EQ(r.Events[0].StartDate, QStringLiteral("11.10.2011"));
        EXPECT_EQ(r.Events[0].EndDate, QStringLiteral("13.10.2011"));
    }
    {
        CORPUS_OR_SKIP(outlook, "ical.net__Outlook2007LineFolds.ics");
        const ICalEvent e = Only(outlook);
        EXPECT_EQ(e.Summary, QStringLiteral("Example Calendar Export that Blows Up DDay.iCal"));
        // The literals join into one string, so this expects the folded location back as a single
        // line with its blanks intact.
        EXPECT_EQ(e.Location, QStringLiteral("The Exceptionally Long Named Meeting Room Whose Name Wraps Over Several "
                                             "Lines When Exported From Leading Calendar and Office Software "
                                             "Application Microsoft Office 2007"));
    }
    {
        CORPUS_OR_SKIP(weekly, "node-ical__biweekly-exdate-until.ics");
        const ICalReadResult r = ReadICalendar(weekly, Berlin());
        EXPECT_GE(r.ExpandedSeries, 1);
        ASSERT_GT(r.Events.size(), 5u);
        EXPECT_EQ(r.Events[0].StartDate, QStringLiteral("16.02.2017"));
        EXPECT_EQ(r.Events[0].StartTime, QStringLiteral("16:00"));
        EXPECT_TRUE(r.Events[0].Note.startsWith(QStringLiteral("Serie")));
        // 06.07.2017 is 140 days, or ten fortnights, after the first row, so a fortnightly series
        // reaches it unless the exclusion works. Every row is checked, because a wrongly kept date
        // could stand anywhere in the list.
        for (const ICalEvent& e : r.Events) {
            EXPECT_NE(e.StartDate, QStringLiteral("06.07.2017")) << "excluded date imported";
        }
    }
}
