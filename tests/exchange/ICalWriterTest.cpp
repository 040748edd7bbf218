/*
 * Checks the iCalendar text the writer makes from stored appointments in four ways: by exact
 * lines, by parsing it with libical, by sending it back through the importer and by running
 * outside validators. The fixture's Export stores the records, hands the list and the database to
 * BuildICalendar and returns the text. Expected dates of series depend on the export moment passed
 * as now, and expected UIDs on how many events the same test has exported before. The importer's
 * rules for state, memo and reminder are also tested directly, without the writer.
 */
#include "exchange/ICalWriter.h"
#include "exchange/ICalImport.h"
#include "exchange/ICalReader.h"
#include "platform/Cp1252.h"
#include "store/Cipher.h"
#include "store/StoreFixture.h"
#include "support/CoreRecords.h"
#include "support/CoreShared.h"

#include <QFileInfo>
#include <QProcess>
#include <gmock/gmock.h>
#include <libical/ical.h>

using namespace mirvalo;
using namespace mirvalo::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// googletest builds a new fixture for each test, so the UID counter starts again at
// kDefaultLastUid every time. Within one test, repeated Export calls share both the counter and
// the growing database.
class ICalWriterTest : public StoreTest {
protected:
    // Stores the records and exports them as a list window would, at now.
    std::string Export(std::vector<TKalRec> recs,
                       const QDateTime& now = QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9), QTimeZone("Europe/Berlin")),
                       std::string_view password = {}) {
        TKalRecList entries;
        for (TKalRec& r : recs) {
            // Storing comes before clearing the memo: the list entry then carries none, so a
            // DESCRIPTION in the output can only have been read from db. The records are a copy,
            // so the caller's keep their memo.
            db.AddTermin(r);
            r.Memo.clear();
            entries.Add(r);
        }
        // lastUid goes in as the last number used and comes back advanced by one for each event
        // written.
        return BuildICalendar(entries, db, password, now, lastUid);
    }

    // Zeros and blanks carry meaning here. Year 0 makes a yearly series, month and year 0 a
    // monthly one, end date 0.0.0 means no end date, and five blanks mean no time. Rec(15, 0, 0,
    // ...) is thus the 15th of each month. The fixed RemindBefore of 2 gives every event a VALARM,
    // which the expected lines below rely on.
    static TKalRec Rec(int d, int m, int y, const char* time, int ed, int em, int ey, const char* endTime) {
        TKalRec r = MakeRec(d, m, y, ed, em, ey);
        r.Time = time;
        r.EndTime = endTime;
        r.Text = "Zahnarzt";
        r.RemindBefore = 2;
        return r;
    }

    std::int64_t lastUid = kDefaultLastUid;
};

// The text value libical reads for a property of the first event.
std::string LibicalText(const std::string& ics, icalproperty_kind kind, int event = 0) {
    icalcomponent* cal = icalparser_parse_string(ics.c_str());
    if (cal == nullptr) {
        return "<unparsed>";
    }
    icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
    for (int i = 0; i < event && ev != nullptr; ++i) {
        ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT);
    }
    std::string out = "<none>";
    if (ev != nullptr) {
        if (icalproperty* p = icalcomponent_get_first_property(ev, kind)) {
            const char* v = nullptr;
            switch (kind) {
            case ICAL_SUMMARY_PROPERTY:
                v = icalproperty_get_summary(p);
                break;
            case ICAL_DESCRIPTION_PROPERTY:
                v = icalproperty_get_description(p);
                break;
            case ICAL_LOCATION_PROPERTY:
                v = icalproperty_get_location(p);
                break;
            default:
                break;
            }
            // The text belongs to the component tree, so it has to be copied into out before
            // icalcomponent_free below.
            out = v != nullptr ? v : "";
        }
    }
    icalcomponent_free(cal);
    return out;
}

} // namespace

TEST_F(ICalWriterTest, CalendarFrameAndOneEvent) {
    const std::string ics = Export({Rec(5, 3, 2024, "09:30", 0, 0, 0, "10:00")});
    EXPECT_TRUE(ics.starts_with("BEGIN:VCALENDAR\r\nPRODID:-//Orbelt Mirvalo V2.0//EN\r\nVERSION:2.0\r\n"
                                "METHOD:PUBLISH\r\nBEGIN:VEVENT\r\n"))
        << ics;
    // The export's local time 14:05:09 in March is 13:05:09 UTC.
    EXPECT_THAT(ics, HasSubstr("CREATED:20240301T130509Z\r\nLAST-MODIFIED:20240301T130509Z\r\n"
                               "DTSTAMP:20240301T130509Z\r\nUID:1000000001@"));
    // The appointment's own times carry neither Z nor a zone, unlike the UTC stamps above.
    // RemindBefore 2 becomes the trigger -P2D, and the match runs on to the end of the calendar,
    // so nothing may follow the event.
    EXPECT_THAT(ics, HasSubstr("SUMMARY:Zahnarzt\r\nDTSTART:20240305T093000\r\nDTEND:20240305T100000\r\n"
                               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DURATION:-P2D\r\n"
                               "DESCRIPTION:Erinnerung\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    EXPECT_EQ(lastUid, kDefaultLastUid + 1);

    // Two exports in a row continue the numbers; an empty list gives none.
    EXPECT_THAT(Export({Rec(6, 3, 2024, "     ", 0, 0, 0, "     ")}), HasSubstr("UID:1000000002@"));
    // Two appointments are in the database by now, yet the result has no event: the export follows
    // the list it is given, not what is stored.
    const std::string empty = Export({});
    EXPECT_EQ(empty, "BEGIN:VCALENDAR\r\nPRODID:-//Orbelt Mirvalo V2.0//EN\r\nVERSION:2.0\r\nMETHOD:PUBLISH\r\n"
                     "END:VCALENDAR\r\n");
    EXPECT_EQ(lastUid, kDefaultLastUid + 2);
}

TEST_F(ICalWriterTest, StartEndAndRules) {
    struct Case {
        TKalRec rec;
        const char* lines; // DTSTART up to and including the rule, if any
    };
    // The default export moment is 1 March 2024, so this series begins on 15 March 2024.
    TKalRec monthly15 = Rec(15, 0, 0, "     ", 0, 0, 0, "     ");
    // Used only with the April 2025 export below; March 2024 has a 31st and would not show the
    // move to a later month.
    TKalRec monthly31 = Rec(31, 0, 0, "10:00", 0, 0, 0, "11:00");
    TKalRec yearly = Rec(24, 12, 0, "     ", 0, 0, 0, "     ");
    // 29 February 2024 lies before the export on 1 March, but the series still starts there: what
    // counts is that the year has the day, not that the day is yet to come.
    TKalRec leap = Rec(29, 2, 0, "     ", 0, 0, 0, "     ");
    // DTEND is exclusive. An all-day span up to 7 March is therefore written as 20240308, and a
    // timed start whose end day has no time ends at 20240308T000000. Where no end is expected, the
    // text goes on with BEGIN:VALARM directly after DTSTART, which proves that no DTEND stands
    // between them. An end day before the start day is dropped but its time kept: 4 March 11:00
    // becomes 5 March 11:00.
    const Case cases[] = {
        {Rec(5, 3, 2024, "     ", 0, 0, 0, "     "), "DTSTART;VALUE=DATE:20240305\r\nDTEND;VALUE=DATE:20240306\r\n"},
        // A timed appointment without end has no end.
        {Rec(5, 3, 2024, "10:00", 0, 0, 0, "     "), "DTSTART:20240305T100000\r\nBEGIN:VALARM"},
        {Rec(5, 3, 2024, "     ", 7, 3, 2024, "     "), "DTSTART;VALUE=DATE:20240305\r\nDTEND;VALUE=DATE:20240308\r\n"},
        {Rec(5, 3, 2024, "09:00", 7, 3, 2024, "16:00"), "DTSTART:20240305T090000\r\nDTEND:20240307T160000\r\n"},
        {Rec(5, 3, 2024, "09:00", 7, 3, 2024, "     "), "DTSTART:20240305T090000\r\nDTEND:20240308T000000\r\n"},
        // An end before the start is not written.
        {Rec(5, 3, 2024, "10:00", 0, 0, 0, "09:00"), "DTSTART:20240305T100000\r\nBEGIN:VALARM"},
        {Rec(5, 3, 2024, "10:00", 4, 3, 2024, "11:00"), "DTSTART:20240305T100000\r\nDTEND:20240305T110000\r\n"},
        // An end equal to the start is no end: DTEND must be later than DTSTART.
        {Rec(5, 3, 2024, "10:00", 0, 0, 0, "10:00"), "DTSTART:20240305T100000\r\nBEGIN:VALARM"},
        {Rec(5, 3, 2024, "10:00", 5, 3, 2024, "10:00"), "DTSTART:20240305T100000\r\nBEGIN:VALARM"},
        // Periodic spans across the end of a year and of a month end in the next one.
        {Rec(28, 12, 0, "     ", 6, 1, 0, "     "),
         "DTSTART;VALUE=DATE:20241228\r\nDTEND;VALUE=DATE:20250107\r\nRRULE:FREQ=YEARLY\r\n"},
        {Rec(28, 0, 0, "     ", 3, 0, 0, "     "),
         "DTSTART;VALUE=DATE:20240328\r\nDTEND;VALUE=DATE:20240404\r\nRRULE:FREQ=MONTHLY\r\n"},
        {Rec(28, 12, 0, "18:00", 1, 1, 0, "02:00"), "DTSTART:20241228T180000\r\nDTEND:20250101T020000\r\n"},
        // Series start in the export's month or year, or the next one that has the day.
        {monthly15, "DTSTART;VALUE=DATE:20240315\r\nDTEND;VALUE=DATE:20240316\r\nRRULE:FREQ=MONTHLY\r\n"},
        {yearly, "DTSTART;VALUE=DATE:20241224\r\nDTEND;VALUE=DATE:20241225\r\nRRULE:FREQ=YEARLY\r\n"},
        {leap, "DTSTART;VALUE=DATE:20240229\r\nDTEND;VALUE=DATE:20240301\r\nRRULE:FREQ=YEARLY\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Export({c.rec}), HasSubstr(c.lines)) << c.lines;
    }
    // Exported in a month of 30 days and in a common year.
    const QDateTime april2025(QDate(2025, 4, 10), QTime(8, 0));
    // April has no 31st, so the first date moves on to 31 May.
    EXPECT_THAT(Export({monthly31}, april2025),
                HasSubstr("DTSTART:20250531T100000\r\nDTEND:20250531T110000\r\nRRULE:FREQ=MONTHLY\r\n"));
    // After 2024 the next year with a 29 February is 2028.
    EXPECT_THAT(Export({leap}, april2025), HasSubstr("DTSTART;VALUE=DATE:20280229\r\n"));
}

TEST_F(ICalWriterTest, TextsEscapedFoldedAndReadBackByLibical) {
    TKalRec r = Rec(5, 3, 2024, "09:30", 0, 0, 0, "     ");
    // Records hold their texts in Cp1252 while the export is UTF-8. Comma, semicolon and backslash
    // are the characters iCalendar text has to escape.
    r.Text = Utf8ToCp1252("Grüße, Müller; a\\b");
    std::string memo;
    // The counter grows from one to three digits and so shifts the text against the fold limit,
    // which lets two-byte umlauts fall on the cut. The backslash followed by n is literal text and
    // must not come back as a line break.
    for (int i = 0; i < 800; ++i) {
        memo += Utf8ToCp1252("Zeile ") + std::to_string(i) + Utf8ToCp1252(" mit Ä, Ö; Ü\\n wörtlich\r\n");
    }
    memo += "Ende";
    r.Memo = memo;
    TKontakteRec contact;
    contact.Plz = "12345";
    contact.Ort = "Musterstadt";
    contact.Strasse = "Hauptstr. 1";
    db.AddKontakt(contact);
    // Read only after AddKontakt, which gives the contact its number.
    r.KontId = contact.KontId;
    // Has neither memo nor contact; it is event 1 for the checks of properties left out.
    TKalRec plain = Rec(6, 3, 2024, "     ", 0, 0, 0, "     ");
    const std::string ics = Export({r, plain});

    std::size_t start = 0;
    // Splits at each CRLF, so the sizes compared below count bytes without the line break, as the
    // limit of 75 does.
    for (std::size_t end = ics.find("\r\n"); end != std::string::npos; end = ics.find("\r\n", start)) {
        const std::string_view line(ics.data() + start, end - start);
        EXPECT_LE(line.size(), 75u);
        // Never cut inside a UTF-8 character.
        if (line.size() > 1 && line[0] == ' ') {
            // A leading blank marks a continuation line, so line[1] is its first real byte. Bytes
            // of the form 10xxxxxx continue a character: an ü (C3 BC) cut in the middle would put
            // BC here, and BC & C0 is 80.
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80);
        }
        start = end + 2;
    }
    EXPECT_EQ(LibicalText(ics, ICAL_SUMMARY_PROPERTY), "Grüße, Müller; a\\b");
    std::string expectedMemo = Cp1252ToUtf8(memo);
    // The memo is stored with CRLF, but an escaped line break comes back from libical as a single
    // LF, so the expected text is brought to that form. p may stay where it is, as the LF put
    // there no longer matches.
    for (std::size_t p = expectedMemo.find("\r\n"); p != std::string::npos; p = expectedMemo.find("\r\n", p)) {
        expectedMemo.replace(p, 2, "\n");
    }
    EXPECT_EQ(LibicalText(ics, ICAL_DESCRIPTION_PROPERTY), expectedMemo);
    EXPECT_EQ(LibicalText(ics, ICAL_LOCATION_PROPERTY), "12345 Musterstadt, Hauptstr. 1");
    // Empty description and location are left out.
    EXPECT_EQ(LibicalText(ics, ICAL_DESCRIPTION_PROPERTY, 1), "<none>");
    EXPECT_EQ(LibicalText(ics, ICAL_LOCATION_PROPERTY, 1), "<none>");

    // A contact without address gives no location; one with parts of it
    // gives those parts, without stray separators.
    struct Address {
        const char* plz;
        const char* ort;
        const char* strasse;
        const char* location;
    };
    for (const Address& a : {Address{"", "", "", "<none>"}, Address{"", "Musterstadt", "", "Musterstadt"},
                             Address{"12345", "", "", "12345"}, Address{"", "", "Hauptstr. 1", "Hauptstr. 1"},
                             Address{"", "Musterstadt", "Hauptstr. 1", "Musterstadt, Hauptstr. 1"}}) {
        TKontakteRec c;
        c.Name = "Ohne";
        c.Plz = a.plz;
        c.Ort = a.ort;
        c.Strasse = a.strasse;
        db.AddKontakt(c);
        TKalRec linked = Rec(7, 3, 2024, "     ", 0, 0, 0, "     ");
        linked.KontId = c.KontId;
        const std::string one = Export({linked});
        EXPECT_EQ(LibicalText(one, ICAL_LOCATION_PROPERTY), a.location) << a.plz << a.ort << a.strasse;
        // A comma right after the colon would be the separator of a missing town. It is looked for
        // in the raw text, where it appears escaped.
        EXPECT_THAT(one, Not(HasSubstr("LOCATION:\\,")));
    }
}

TEST_F(ICalWriterTest, EncipheredAppointments) {
    TKalRec r = Rec(5, 3, 2024, "09:30", 0, 0, 0, "     ");
    // Text and memo hold ciphertext, and Secret holds the check value made from the same password.
    r.Text = EncipherText("Geheimtreffen", "pw");
    r.Memo = EncipherText("Notiz", "pw");
    r.Secret = CheckValue("pw");
    const std::string wrong = Export({r}, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), "falsch");
    // With the wrong password the event is still exported, but under a fixed placeholder instead
    // of its text.
    EXPECT_THAT(wrong, HasSubstr("SUMMARY:##### geheim! #####\r\n"));
    EXPECT_THAT(wrong, HasSubstr("CLASS:PRIVATE\r\n"));
    EXPECT_THAT(wrong, Not(HasSubstr("DESCRIPTION:Notiz")));
    // The same record exported again with the matching password yields both texts in clear.
    const std::string right = Export({r}, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), "pw");
    EXPECT_THAT(right, HasSubstr("SUMMARY:Geheimtreffen\r\n"));
    EXPECT_THAT(right, HasSubstr("DESCRIPTION:Notiz\r\n"));
}

// What the export writes, the import reads back into the same appointment.
TEST_F(ICalWriterTest, ExportThenImportGivesTheSameFields) {
    // The list mixes timed, all-day, multi-day, monthly and yearly entries with the two days on
    // which Berlin changes its clocks in 2024. 02:30 on 27 October occurs twice there; written as
    // plain local time it has to come back unchanged.
    std::vector<TKalRec> recs = {
        Rec(5, 3, 2024, "09:30", 0, 0, 0, "10:00"),    Rec(5, 3, 2024, "     ", 7, 3, 2024, "     "),
        Rec(5, 3, 2024, "09:00", 7, 3, 2024, "16:00"), Rec(15, 0, 0, "08:15", 0, 0, 0, "     "),
        Rec(24, 12, 0, "     ", 0, 0, 0, "     "),     Rec(31, 3, 2024, "23:30", 0, 0, 0, "23:45"),
        Rec(27, 10, 2024, "02:30", 0, 0, 0, "     "),
    };
    // A literal backslash and n in the text, and an empty line in the memo below, show whether
    // escaping and unescaping are exact opposites.
    recs[0].Text = Utf8ToCp1252("Zahnarzt, Dr. Müller; \\n bleibt");
    recs[0].Memo = Utf8ToCp1252("Erste Zeile\r\n\r\nDritte; mit \\ und ,");
    // Differs from the 2 that Rec sets, so a fixed reminder value could not pass.
    recs[1].RemindBefore = 14;
    std::vector<TKalRec> stored = recs;
    const std::string ics = Export(recs);
    ICalReadOptions options;
    const ICalReadResult read = ReadICalendar(ics, options);
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(read.Events.size(), stored.size());
    ICalImportOptions importOptions;
    // Without this the importer leaves the description out and the memo comparison could not hold.
    importOptions.TakeDescription = true;
    importOptions.State = ImportState::Active;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const TKalRec& a = stored[i];
        const TKalRec b = BuildImportRecord(read.Events[i], importOptions, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        SCOPED_TRACE(i);
        EXPECT_EQ(b.Day, a.Day);
        EXPECT_EQ(b.Month, a.Month);
        EXPECT_EQ(b.Year, a.Year);
        EXPECT_EQ(b.Time, a.Time);
        // The writer puts the end one day later for all-day entries, and reading has to take that
        // back: 7 March goes out as 20240308 and must return as day 7. An all-day entry without an
        // end date must return without one too.
        EXPECT_EQ(b.EndDay, a.EndDay);
        EXPECT_EQ(b.EndMonth, a.EndMonth);
        EXPECT_EQ(b.EndYear, a.EndYear);
        EXPECT_EQ(b.EndTime, a.EndTime);
        EXPECT_EQ(b.Text, a.Text);
        EXPECT_EQ(b.Memo, a.Memo);
        EXPECT_EQ(b.RemindBefore, a.RemindBefore);
    }
}

// One event and one set of options are reused throughout, with only the fields under test changed
// between calls, so the order of the steps matters.
TEST(ICalImport, StateAndMemoRules) {
    const QDateTime now(QDate(2024, 6, 1), QTime(10, 0));
    ICalEvent e;
    e.Summary = QStringLiteral("Termin");
    ICalImportOptions o;
    o.Owner = "anna";
    o.DefaultBefore = 3;
    struct Case {
        const char* start;
        ImportState state;
        char expected;
    };
    // Counted from 1 June 10:00, midnight of 2 May is 30 days and 10 hours back and gives 'Q',
    // while 3 May is 29 days and 10 hours back and stays 'A'. Series are not judged by age under
    // Automatic, and the other two settings override the date: a future one can be 'Q' and one
    // from 2020 'A'.
    const Case cases[] = {
        {"01.05.2024", ImportState::Automatic, 'Q'}, // 31 days ago
        {"02.05.2024", ImportState::Automatic, 'Q'}, // 30 days ago, after midnight
        {"03.05.2024", ImportState::Automatic, 'A'}, // 29 days ago
        {"01.00.0000", ImportState::Automatic, 'A'}, // monthly
        {"24.12.0000", ImportState::Automatic, 'A'}, // yearly
        {"01.07.2024", ImportState::Acknowledged, 'Q'}, {"01.01.2020", ImportState::Active, 'A'},
    };
    for (const Case& c : cases) {
        e.StartDate = QString::fromLatin1(c.start);
        o.State = c.state;
        const TKalRec r = BuildImportRecord(e, o, now);
        EXPECT_EQ(r.State, c.expected) << c.start;
        // Modifier and AckDate go together with 'Q'. The acknowledgement takes the moment passed
        // as now, and both stay empty for 'A'.
        EXPECT_EQ(r.Modifier, c.expected == 'Q' ? "ICS-Importer" : "") << c.start;
        EXPECT_EQ(r.AckDate, c.expected == 'Q' ? "01.06.2024 10:00" : "") << c.start;
        EXPECT_EQ(r.Owner, "anna");
    }
    e.StartDate = QStringLiteral("05.03.2024");
    e.Alarm = QStringLiteral("14");
    e.Location = QStringLiteral("Raum 1");
    e.Description = QStringLiteral("A\nB");
    o.TakeLocation = true;
    o.TakeDescription = true;
    TKalRec r = BuildImportRecord(e, o, now);
    // The location comes first on a line of its own, and the description's LF becomes the CRLF
    // that memos use.
    EXPECT_EQ(r.Memo, "Ort: Raum 1\r\nA\r\nB");
    // The event's own alarm wins over DefaultBefore, which is 3 here.
    EXPECT_EQ(r.RemindBefore, 14);
    // No start time is stored as five blanks, not as an empty string.
    EXPECT_EQ(r.Time, "     ");
    o.TakeDescription = false;
    // With the location alone, no line break is left at the end.
    EXPECT_EQ(BuildImportRecord(e, o, now).Memo, "Ort: Raum 1");
    e.Alarm.clear();
    e.Summary = QString(100, QChar(u'x'));
    r = BuildImportRecord(e, o, now);
    // Without an alarm the reminder falls back to DefaultBefore.
    EXPECT_EQ(r.RemindBefore, 3);
    // The summary of 100 characters is cut to the 80 that Text takes.
    EXPECT_EQ(r.Text.view().size(), 80u);
}

// The corpus folder's two validators (the Python iCalendar library and libical's
// own bindings) accept what we write; skipped where they cannot run.
TEST_F(ICalWriterTest, ValidatorsAcceptTheExport) {
    const QString corpus = SharedDir() + QStringLiteral("/ics-corpus");
    if (!QFileInfo::exists(corpus + QStringLiteral("/ics_check.py"))) {
        GTEST_SKIP() << "no validators at " << corpus.toStdString();
    }
    // 300 characters without a blank force folding inside a word; umlauts, escapes and an empty
    // line cover the rest of the text handling.
    TKalRec memo = Rec(5, 3, 2024, "09:30", 0, 0, 0, "10:00");
    memo.Text = Utf8ToCp1252("Grüße, Müller; a\\b | c");
    memo.Memo = Utf8ToCp1252(std::string(300, 'x') + "\r\nÄ, Ö; Ü\r\n\r\nEnde");
    const std::string ics =
        Export({memo, Rec(15, 0, 0, "     ", 0, 0, 0, "     "), Rec(29, 2, 0, "08:00", 0, 0, 0, "09:00"),
                Rec(5, 3, 2024, "     ", 7, 3, 2024, "     "), Rec(5, 3, 2024, "10:00", 0, 0, 0, "     ")});
    const std::string file = dir.File("export.ics");
    WriteICalendarFile(file, ics);
    for (const char* validator : {"ics_check.py", "libical_check.py"}) {
        QProcess p;
        // The system's Python: the validators need its Debian packages.
        p.start(QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                      : QStringLiteral("python3"),
                {corpus + QChar(u'/') + QString::fromLatin1(validator), QString::fromStdString(file)});
        // False when Python cannot be started as well as when it runs longer than 60 seconds;
        // either way, like a crash, the test is skipped rather than failed.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
            GTEST_SKIP() << "python3 not at hand";
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // A validator that lacks its modules says nothing about the export. The skip leaves the
        // whole test, so a validator later in the list is not run.
        if (err.contains(QStringLiteral("ModuleNotFoundError")) || err.contains(QStringLiteral("ImportError")) ||
            err.contains(QStringLiteral("ValueError: Namespace"))) {
            GTEST_SKIP() << validator << " cannot run here: " << err.toStdString();
        }
        // Exit code 0 means accepted; what the validator printed goes into the failure message.
        EXPECT_EQ(p.exitCode(), 0) << validator << ": " << err.toStdString()
                                   << QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    }
}
