/*
 * Checks how a template record decides what SelectTermine returns: first which kind of selection
 * its fields ask for, then what each kind finds in real files. The tests add records, set the
 * session's password and user where they matter, fill a template and compare record numbers in
 * file order. Enciphered records count in text searches only under their own password, and
 * periodic ones are projected onto the date asked for. The later tests patch or cut the calendar
 * file directly, to show that damaged columns, short files and a template lying inside the result
 * list do no harm to a selection.
 */
#include "StoreFixture.h"
#include "platform/FileError.h"
#include "store/Cipher.h"
#include "store/Selections.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

namespace mirvalo::test {
namespace {

// Keeps the order of the list, so the comparisons check the order of the result as well as its
// content.
std::vector<int> RecNos(const TKalRecList& list) {
    std::vector<int> out;
    for (const TKalRec& r : list) {
        out.push_back(r.RecNo);
    }
    return out;
}

class SelectTest : public StoreTest {
protected:
    // Records are numbered from 1 in the order they are added, which is why some expected lists
    // name a record by a plain number.
    int Add(int d, int m, int y, const std::string& text, const std::function<void(TKalRec&)>& change = {}) {
        return AddOn(d, m, y, text, change);
    }
    // Sets only the end date; the start is the date given to Add.
    static void Span(TKalRec& r, int ed, int em, int ey) {
        r.EndDay = static_cast<std::uint16_t>(ed);
        r.EndMonth = static_cast<std::uint16_t>(em);
        r.EndYear = static_cast<std::uint16_t>(ey);
    }
    // The returned change captures its strings by value, so it stays usable after the temporaries
    // passed in are gone. It replaces the text given to Add, and an empty memo stays empty instead
    // of being enciphered.
    static std::function<void(TKalRec&)> Enciphered(const std::string& plain, const std::string& password,
                                                    const std::string& memo = {}) {
        return [=](TKalRec& r) {
            r.Secret = CheckValue(password);
            r.Text = EncipherText(plain, password);
            r.Memo = memo.empty() ? std::string() : EncipherText(memo, password);
        };
    }
    // Writes past the database straight into the calendar file, to make columns it would not write
    // itself. Opening for reading and writing keeps the rest of the file, where writing alone
    // would empty it. The stream closes on return, so the bytes are in place before the next
    // selection.
    void Patch(std::int64_t offset, const std::string& bytes) {
        std::fstream f(dir.File("kalender.db"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<int> Select(const TKalRec& t) { return RecNos(db.SelectTermine(t)); }
};

// When several fields are filled, one of them decides the kind. The rows show state winning over
// secret, dates over state, text over dates, owner over reminder and contact over owner.
TEST(SelectKind, LaterTestsOfThePrecedenceWin) {
    using K = TerminSelectKind;
    struct Case {
        const char* name;
        std::function<void(TKalRec&)> fill;
        K expected;
    };
    // Two rows can differ in one field only: Secret "*" alone asks for all enciphered records, and
    // with State 'A' added it becomes a selection by state. Text with a day, month and year is a
    // search on that date, while text with a day and an end day is an ordinary text search.
    const Case cases[] = {
        {"empty template", [](TKalRec&) {}, K::All},
        {"check value", [](TKalRec& t) { t.Secret = "abcdefgh"; }, K::ByCheckValue},
        {"star secret", [](TKalRec& t) { t.Secret = "*"; }, K::AllEnciphered},
        {"state beats secret", [](TKalRec& t) { t.Secret = "*", t.State = 'A'; }, K::ByState},
        {"period", [](TKalRec& t) { t.Period = 'J'; }, K::ByPeriod},
        {"state and period", [](TKalRec& t) { t.State = 'A', t.Period = 'J'; }, K::ByStateAndPeriod},
        {"year with filter", [](TKalRec& t) { t.Year = 2024, t.EndYear = 2024, t.State = 'A'; }, K::ByDate},
        {"end day alone", [](TKalRec& t) { t.EndDay = 1; }, K::Spans},
        {"day with spans", [](TKalRec& t) { t.Day = 3, t.EndDay = 3; }, K::ByDateWithSpans},
        {"text beats dates", [](TKalRec& t) { t.Text = "x", t.Day = 1, t.EndDay = 1; }, K::TextSearch},
        {"text on full date", [](TKalRec& t) { t.Text = "x", t.Day = 1, t.Month = 2, t.Year = 3; }, K::TextOnDate},
        {"memo", [](TKalRec& t) { t.Memo = "x", t.Text = ""; }, K::MemoSearch},
        {"any memo", [](TKalRec& t) { t.Memo = "# #"; }, K::WithMemo},
        {"text and any memo", [](TKalRec& t) { t.Memo = "# #", t.Text = "x"; }, K::TextOrMemo},
        {"text and memo on a date", [](TKalRec& t) { t.Memo = "x", t.Text = "x", t.Day = 1, t.Month = 1, t.Year = 1; },
         K::TextOrMemo},
        {"reminder", [](TKalRec& t) { t.DaysAway = 1; }, K::Reminder},
        {"overdue", [](TKalRec& t) { t.DaysAway = 1, t.RemindAfter = 1; }, K::Overdue},
        {"owner beats reminder", [](TKalRec& t) { t.Owner = "anna", t.DaysAway = 1; }, K::ByOwner},
        {"contact", [](TKalRec& t) { t.KontId = 7, t.Owner = "anna"; }, K::FirstForContact},
        {"any contact", [](TKalRec& t) { t.KontId = -1; }, K::LinkedToContact},
        {"other negative contact", [](TKalRec& t) { t.KontId = -2; }, K::FirstForContact},
    };
    for (const Case& c : cases) {
        // A template starts with '*' in State and Period, meaning no filter, so each row changes
        // only the fields it names.
        TKalRec t = TKalRec::Template();
        c.fill(t);
        EXPECT_EQ(TerminSelectKindOf(t), c.expected) << c.name;
    }
    // The special reminders start from an all-zero record, whose State and Period are not '*'.
    TKalRec zero;
    // Set by hand, since a zero byte in either field must not be taken for a filter that wins over
    // text and date.
    zero.State = '\0';
    zero.Period = '\0';
    zero.Day = 24, zero.Month = 12, zero.Year = 2026, zero.Text = "Heiligabend";
    EXPECT_EQ(TerminSelectKindOf(zero), K::TextOnDate);
}

// The year is asked for as Year and EndYear together. A record belongs to it if its own year
// matches, if it has no year, or if it began in an earlier year and ends in this one or later.
TEST_F(SelectTest, AYearOfTheCalendarWithItsPeriodicAppointmentsAndTheSpansFromEarlierYears) {
    const int in2024 = Add(15, 3, 2024, "im Jahr");
    Add(15, 3, 2023, "Vorjahr");
    const int yearly = Add(1, 8, 0, "jährlich");
    const int monthly = Add(20, 0, 0, "monatlich");
    const int intoYear = Add(30, 12, 2023, "Silvesterreise", [](TKalRec& r) { Span(r, 2, 1, 2024); });
    Add(30, 12, 2024, "ins Folgejahr", [](TKalRec& r) { Span(r, 2, 1, 2025); });
    Add(10, 1, 2024, "gelöscht", [](TKalRec& r) { r.State = 'L'; });
    // A span that began two years earlier still reaches into the year; one that
    // ended the year before does not.
    const int longTrip = Add(1, 6, 2022, "lange Reise", [](TKalRec& r) { Span(r, 2, 1, 2024); });
    Add(1, 6, 2021, "vorbei", [](TKalRec& r) { Span(r, 31, 12, 2023); });

    TKalRec t = TKalRec::Template();
    t.Year = 2024;
    // The end year is what brings in spans from earlier years; with Year alone only a record's own
    // year would count.
    t.EndYear = 2024;
    t.State = 'A';
    const TKalRecList& list = db.SelectTermine(t);
    // Record 6 begins on 30 December 2024 and so belongs to the year by its start; that it ends in
    // 2025 does not matter. The deleted record 7 falls to the state filter.
    EXPECT_EQ(RecNos(list), (std::vector<int>{in2024, yearly, monthly, intoYear, 6, longTrip}));
    // A periodic record has no year of its own and is shown in the year asked for.
    EXPECT_EQ(list[1].ShowYear, 2024);
    EXPECT_EQ(list[1].ShowMonth, 8);
    EXPECT_EQ(list[2].ShowYear, 2024);
    EXPECT_EQ(list[2].ShowMonth, 0); // the template names no month
    // A span is not projected: it keeps the year in which it began.
    EXPECT_EQ(list[3].ShowYear, 2023);

    // With the period filter in place of the state filter, the one-offs, the spans and the monthly
    // record all drop out.
    t.State = '*';
    t.Period = 'J';
    EXPECT_EQ(Select(t), (std::vector<int>{yearly}));
}

// A day finds the records that fall on it. With an end day in the template it also finds one-off
// spans that began earlier and have not ended before it.
TEST_F(SelectTest, ADayWithAndWithoutTheSpansThatCoverIt) {
    const int oneOff = Add(15, 3, 2024, "Termin");
    const int monthly = Add(15, 0, 0, "monatlich");
    const int yearly = Add(15, 3, 0, "jährlich");
    Add(15, 4, 0, "anderer Monat");
    const int span = Add(10, 3, 2024, "Urlaub", [](TKalRec& r) { Span(r, 20, 3, 2024); });
    Add(10, 3, 2024, "Kur, bestätigt", [](TKalRec& r) { Span(r, 20, 3, 2024), r.State = 'Q'; });
    Add(15, 3, 2024, "Beginn am Tag", [](TKalRec& r) { Span(r, 20, 3, 2024), r.State = 'Q'; });
    Add(1, 3, 2024, "endet vorher", [](TKalRec& r) { Span(r, 14, 3, 2024); });
    // A periodic appointment with an end date is no span: it is found by its day only.
    const int periodicWithEnd = Add(15, 0, 0, "monatlich mit Ende", [](TKalRec& r) { Span(r, 20, 3, 2024); });

    TKalRec t = TKalRec::Template();
    t.Day = 15;
    t.Month = 3;
    t.Year = 2024;
    t.State = 'A';
    // The span from 10 to 20 March is missing although it covers the 15th, as no end day was
    // given. The record that begins on the 15th is missing because it is acknowledged.
    EXPECT_EQ(Select(t), (std::vector<int>{oneOff, monthly, yearly, periodicWithEnd}));

    // Any end day switches the kind to a date with spans, and the running holiday joins the list
    // at its place in the file.
    t.EndDay = 15;
    const TKalRecList& list = db.SelectTermine(t);
    EXPECT_EQ(RecNos(list), (std::vector<int>{oneOff, monthly, yearly, span, periodicWithEnd}));
    EXPECT_EQ(list[1].ShowMonth, 3); // projected
    EXPECT_EQ(list[1].ShowYear, 2024);

    // Without the state filter the two acknowledged records 6 and 7 come in. Record 8 ended on the
    // 14th and stays out, and so does record 4, which falls in April.
    t.State = '*';
    EXPECT_EQ(Select(t), (std::vector<int>{oneOff, monthly, yearly, span, 6, 7, periodicWithEnd}));
}

// One record for each period, each with a different state, so every filter can be told apart.
TEST_F(SelectTest, StatePeriodSpansAndTheUnfilteredKinds) {
    const int a = Add(1, 1, 2026, "eins");
    const int q = Add(2, 0, 0, "zwei", [](TKalRec& r) { r.State = 'Q'; });
    const int l = Add(3, 4, 0, "drei", [](TKalRec& r) { r.State = 'L', Span(r, 5, 4, 2026); });
    struct Case {
        char state, period;
        std::vector<int> expected;
    };
    // 'E' is a one-off, 'M' monthly and 'J' yearly. When both filters are set both must fit: 'L'
    // with 'E' finds nothing, since the deleted record is yearly.
    const Case cases[] = {
        {'*', '*', {a, q, l}}, {'A', '*', {a}}, {'Q', '*', {q}}, {'*', 'M', {q}},
        {'*', 'J', {l}},       {'*', 'E', {a}}, {'L', 'J', {l}}, {'L', 'E', {}},
    };
    for (const Case& c : cases) {
        TKalRec t = TKalRec::Template();
        t.State = c.state;
        t.Period = c.period;
        EXPECT_EQ(Select(t), c.expected) << c.state << c.period;
    }
    TKalRec spans = TKalRec::Template();
    // This kind lists whatever has an end date, periodic or not, while a selection by day does not
    // treat a periodic record as a span.
    spans.EndDay = 1;
    spans.State = 'A'; // no filter on this kind
    EXPECT_EQ(Select(spans), (std::vector<int>{l}));
}

// A search splits its text into words, ignores case and wants each word somewhere in the record:
// "zahn" and "ARZT" are both found inside "Zahnarzt".
TEST_F(SelectTest, TextSearchLooksIntoEncipheredTextsOnlyWithTheirPassword) {
    const int plain = Add(1, 1, 2026, "Zahnarzt Dr. M\xFCller");
    const int secret = Add(2, 1, 2026, "", Enciphered("Zahnarzt geheim", "sesam"));
    Add(3, 1, 2026, "Friseur");
    TKalRec t = TKalRec::Template();
    t.Text = "zahn ARZT";

    db.SetSession("sesam", "anna");
    EXPECT_EQ(Select(t), (std::vector<int>{plain, secret}));
    db.SetSession("falsch", "anna");
    EXPECT_EQ(Select(t), (std::vector<int>{plain}));
    // An empty password opens nothing; the record is passed over just as with a wrong one.
    db.SetSession("", "anna");
    EXPECT_EQ(Select(t), (std::vector<int>{plain}));

    // The cipher text itself is not searched.
    t.Text = db.SelectTermine(TKalRec::Template())[1].Text.view().substr(0, 6);
    // The six characters come from the stored text of record 2, so a hit could only mean that the
    // cipher text was compared as it stands.
    db.SetSession("falsch", "anna");
    EXPECT_TRUE(Select(t).empty());
}

// With text and a full date the match is stricter than in the ordinary search: case counts, and
// the yearly record is left out although its day and month fit.
TEST_F(SelectTest, TextOnADateIsAnExactSubstringOnExactlyThatDate) {
    const int hit = Add(24, 12, 2026, "Heiligabend bei Oma");
    Add(24, 12, 0, "Heiligabend jährlich");
    Add(24, 12, 2026, "heiligabend klein");
    TKalRec t; // all zero, as the special reminders build it
    t.State = '\0';
    t.Period = '\0';
    t.Day = 24, t.Month = 12, t.Year = 2026;
    t.Text = "Heiligabend";
    EXPECT_EQ(Select(t), (std::vector<int>{hit}));
}

// A memo alone is searched as one exact string. "# #" stands for having a memo at all, and
// together with a text it makes that text a search over texts and memos.
TEST_F(SelectTest, MemoKinds) {
    const int withMemo = Add(1, 1, 2026, "Zahn", [](TKalRec& r) { r.Memo = "Bitte\r\nArzt anrufen"; });
    // The factory's result is called at once on the record, which fills the check value, text and
    // memo under the same password.
    const int secretMemo = Add(2, 1, 2026, "", [](TKalRec& r) { Enciphered("Zahn", "sesam", "arzt")(r); });
    Add(3, 1, 2026, "Zahnarzt ohne Notiz");
    Add(4, 1, 2026, "ohne", [](TKalRec& r) { r.Memo = "arzt"; });

    TKalRec t = TKalRec::Template();
    // The search string runs across a line break, so the break must be matched as it is stored.
    t.Memo = "Bitte\r\nArzt";
    EXPECT_EQ(Select(t), (std::vector<int>{withMemo}));
    t.Memo = "bitte"; // exact, case-sensitive
    EXPECT_TRUE(Select(t).empty());

    t.Memo = "# #";
    EXPECT_EQ(Select(t), (std::vector<int>{withMemo, secretMemo, 4}));

    // Text or memo: a plain text column is searched with its 80 characters, so a
    // word cannot run from the text into the memo; a deciphered text runs straight on.
    db.SetSession("sesam", "anna");
    // Records 1 and 2 have one word in the text and the other in the memo, and record 3 has both
    // in its text. Record 4 has only "arzt".
    t.Text = "zahn arzt";
    EXPECT_EQ(Select(t), (std::vector<int>{withMemo, secretMemo, 3}));
    // As a single word it fails on record 1, where blanks lie between "Zahn" and "Arzt". In record
    // 2 the deciphered text ends right where the memo begins, so the word forms across the border.
    t.Text = "zahnarzt";
    EXPECT_EQ(Select(t), (std::vector<int>{secretMemo, 3}));
    // With the wrong password the enciphered record drops out, and only the plain text that holds
    // the whole word is left.
    db.SetSession("falsch", "anna");
    EXPECT_EQ(Select(t), (std::vector<int>{3}));
}

// Each word of a search over texts and memos may be in the one or in the other;
// only a text that fills its column runs straight on into its memo. The same
// with both files read in halves.
TEST_F(SelectTest, TextOrMemoFindsEachWordInTheTextOrInTheMemo) {
    // 74 characters and the six of "-Unter" make exactly 80, so no blank separates the text from
    // its memo.
    const std::string full(74, 'x');
    const int split = Add(1, 1, 2026, "Zahnarzt", [](TKalRec& r) { r.Memo = "Unterlagen\r\nmitbringen"; });
    const int runsOn = Add(2, 1, 2026, full + "-Unter", [](TKalRec& r) { r.Memo = "lagen mitbringen"; });
    // The same words in a short text: the blanks after "Unter" keep "unterlagen" from forming, so
    // the record is found by "mitbringen" only.
    const int apart = Add(3, 1, 2026, "Unter", [](TKalRec& r) { r.Memo = "lagen mitbringen"; });
    const int secret = Add(4, 1, 2026, "", [](TKalRec& r) { Enciphered("UNTER", "sesam", "LAGEN mitbringen")(r); });
    const int inText = Add(5, 1, 2026, "Unterlagen mitbringen");
    // Has the first word but only "bringen" in its memo, so it must appear in none of the lists.
    Add(6, 1, 2026, "Unterlagen", [](TKalRec& r) { r.Memo = std::string(300, 'm') + " bringen"; });
    // The 300 filler characters push both words into a later chunk of the memo, so a search of the
    // first chunk alone would miss them.
    const int longMemo =
        Add(7, 1, 2026, "x", [](TKalRec& r) { r.Memo = std::string(300, 'm') + "\r\nunterlagen mitbringen"; });
    db.SetSession("sesam", "anna");
    TKalRec t = TKalRec::Template();
    t.Memo = "# #";
    // Both settings must give the same records in the same order, however the scan is divided.
    for (const std::int64_t halves : {0, 1}) {
        db.SetParallelScanRecords(halves);
        t.Text = "unterlagen mitbringen";
        EXPECT_EQ(Select(t), (std::vector<int>{split, runsOn, secret, inText, longMemo})) << halves;
        // One word lies in the text and the other in the memo of the same record; no other record
        // has both.
        t.Text = "zahnarzt mitbringen";
        EXPECT_EQ(Select(t), (std::vector<int>{split})) << halves;
        t.Text = "MITBRINGEN";
        EXPECT_EQ(Select(t), (std::vector<int>{split, runsOn, apart, secret, inText, longMemo})) << halves;
    }
}

// An appointment is overdue once more days have passed than its RemindAfter allows, so the limit
// itself still counts as inside. From 10 April to 10 May are 30 days: with 29 the record is
// overdue, with 30 it is not. Acknowledged and periodic ones are left out.
TEST_F(SelectTest, OverdueOneOffAppointments) {
    // Today is 10 May 2026.
    const int late = Add(10, 4, 2026, "vor 30 Tagen", [](TKalRec& r) { r.RemindAfter = 29; });
    Add(10, 4, 2026, "noch im Fenster", [](TKalRec& r) { r.RemindAfter = 30; });
    Add(10, 4, 2026, "bestätigt", [](TKalRec& r) { r.RemindAfter = 0, r.State = 'Q'; });
    Add(10, 4, 0, "jährlich", [](TKalRec& r) { r.RemindAfter = 0; });
    const int secret = Add(1, 1, 2026, "", [](TKalRec& r) { Enciphered("geheim", "sesam")(r), r.RemindAfter = 0; });

    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    // Only switches the kind from reminder to overdue. It is no limit: the first record is found
    // by its own 29 days.
    t.RemindAfter = 1;
    db.SetSession("sesam", "anna");
    const TKalRecList& list = db.SelectTermine(t);
    ASSERT_EQ(RecNos(list), (std::vector<int>{late, secret}));
    EXPECT_EQ(list[0].DaysAway, -30);
    // 30 + 28 + 31 + 30 + 10 = 129 days lie between 1 January and 10 May, negative because the
    // date is past.
    EXPECT_EQ(list[1].DaysAway, -129);
    db.SetSession("", "anna");
    EXPECT_EQ(Select(t), (std::vector<int>{late}));
}

// Four records that differ in cipher, owner and contact, so each of these kinds finds a different
// set.
TEST_F(SelectTest, EncipheredOwnerAndContactKinds) {
    const int own = Add(1, 1, 2026, "a", [](TKalRec& r) { Enciphered("a", "sesam")(r), r.KontId = 7; });
    const int web = Add(2, 1, 2026, "b", [](TKalRec& r) { r.Owner = "Web-anna", r.KontId = 7; });
    const int other = Add(3, 1, 2026, "c", [](TKalRec& r) { Enciphered("c", "anders")(r), r.Owner = "bernd"; });
    const int none = Add(4, 1, 2026, "d", [](TKalRec& r) { r.Owner = "", r.KontId = 9; });
    db.SetSession("sesam", "anna");

    TKalRec t = TKalRec::Template();
    // The star lists enciphered records whatever their password, so the one under "anders" appears
    // although the session uses "sesam".
    t.Secret = "*";
    EXPECT_EQ(Select(t), (std::vector<int>{own, other}));
    // A check value narrows the list to the records of that one password, which need not be the
    // session's.
    t.Secret = CheckValue("anders");
    EXPECT_EQ(Select(t), (std::vector<int>{other}));

    t = TKalRec::Template();
    t.Owner = "anna";
    // An owner with "Web-" in front of the user's name counts as that user's own.
    EXPECT_EQ(Select(t), (std::vector<int>{own, web}));
    // Stands for any owner at all; the record with an empty owner stays out.
    t.Owner = "*";
    EXPECT_EQ(Select(t), (std::vector<int>{own, web, other}));
    t.Owner = "bernd"; // not the current user
    EXPECT_TRUE(Select(t).empty());

    t = TKalRec::Template();
    t.KontId = 7;
    const TKalRecList& first = db.SelectTermine(t);
    // Two records have contact 7, but the selection ends with the first. Its entry says only which
    // record it is: the text is empty and the contact number 0.
    ASSERT_EQ(RecNos(first), (std::vector<int>{own}));
    EXPECT_TRUE(first[0].Text.empty());
    EXPECT_EQ(first[0].KontId, 0);
    // -1 asks for every record linked to a contact, so the one without a link is missing.
    t.KontId = -1;
    EXPECT_EQ(Select(t), (std::vector<int>{own, web, none}));
}

// A damaged record must neither throw nor hide the records behind it.
TEST_F(SelectTest, DamagedRecordsAndEmptyFilesNeitherCrashNorStopTheScan) {
    const int first = Add(1, 5, 2026, "erster", [](TKalRec& r) { r.Memo = "Notiz eins"; });
    Add(2, 5, 2026, "kaputt");
    const int last = Add(3, 5, 2026, "letzter", [](TKalRec& r) { r.Memo = "Notiz drei"; });
    // Garbage in every number and date column of the middle record.
    const std::int64_t mid = 2 * kKalRecLen;
    for (int col : {kal_col::Day, kal_col::Month, kal_col::EndDay, kal_col::EndMonth}) {
        Patch(mid + col, "x?");
    }
    for (int col : {kal_col::Year, kal_col::EndYear}) {
        Patch(mid + col, "20?4");
    }
    Patch(mid + kal_col::Time, "ab:cd");
    Patch(mid + kal_col::RemindBefore, "-1x");
    Patch(mid + kal_col::MemoId, "\xff\xff\xff\xff\xff\xff");
    Patch(mid + kal_col::KontId, "12 456");
    // ...and a truncated record at the end.
    Patch(4 * kKalRecLen, std::string(100, 'Z'));

    // One template for each way of scanning. Positions 0, 6 and 7 are used by number below, so new
    // ones belong at the end.
    std::vector<TKalRec> templates;
    for (const auto& fill : std::vector<std::function<void(TKalRec&)>>{
             [](TKalRec&) {}, [](TKalRec& t) { t.Secret = "*"; }, [](TKalRec& t) { t.Year = 2026, t.EndYear = 2026; },
             [](TKalRec& t) { t.Day = 2, t.Month = 5, t.Year = 2026, t.EndDay = 2; }, [](TKalRec& t) { t.EndDay = 1; },
             [](TKalRec& t) { t.Text = "r"; }, [](TKalRec& t) { t.Text = "letzter", t.Memo = "x"; },
             [](TKalRec& t) { t.Memo = "Notiz"; }, [](TKalRec& t) { t.DaysAway = 1; },
             [](TKalRec& t) { t.DaysAway = 1, t.RemindAfter = 1; }, [](TKalRec& t) { t.Owner = "*"; },
             [](TKalRec& t) { t.KontId = -1; }}) {
        TKalRec t = TKalRec::Template();
        fill(t);
        templates.push_back(t);
    }
    for (const TKalRec& t : templates) {
        EXPECT_NO_THROW(db.SelectTermine(t));
    }
    // The damaged record is still listed by its number, but the cut-off fourth one is not counted
    // as a record.
    EXPECT_EQ(Select(templates[0]), (std::vector<int>{first, 2, last}));
    // Only the text is searched for here: the memo "x" merely selects the search over texts and
    // memos, and the record found has no x in its memo.
    EXPECT_EQ(Select(templates[6]), (std::vector<int>{last}));
    EXPECT_EQ(Select(templates[7]), (std::vector<int>{first, last}));

    // Header only, and a file without even a header.
    std::filesystem::resize_file(dir.File("kalender.db"), kKalRecLen);
    for (const TKalRec& t : templates) {
        // A missing record or header means an empty result, not an error.
        EXPECT_TRUE(db.SelectTermine(t).Count() == 0);
    }
    std::filesystem::resize_file(dir.File("kalender.db"), 0);
    for (const TKalRec& t : templates) {
        EXPECT_TRUE(db.SelectTermine(t).Count() == 0);
    }
}

// The date kinds decide most records from the raw year column: every year column
// a damaged or hand-made file may hold must select as the tests read on the
// numbers the record holds.
TEST_F(SelectTest, DateKindsReadEveryYearColumnAsItsNumber) {
    const std::vector<std::string> years = {
        "2026", "2025", "2027", "    ", "0000", "0026", " 26 ", "026 ", "20?6", "2o26", "\xff\xff\xff\xff",
        "9999", "2026"};
    const std::vector<std::string> endYears = {"    ", "2026", "2027", "2025", "0000", "20?6"};
    // Pairs every year with every end year, 13 x 6 = 78 records. Number 14, for example, takes
    // years[1] = "2025" and endYears[1] = "2026".
    for (std::size_t i = 0; i < years.size() * endYears.size(); ++i) {
        // Added as a valid record first; the columns are overwritten afterwards, since the
        // database would not write such values.
        const int recNo = Add(5, 3, 2020, "t");
        const std::int64_t at = static_cast<std::int64_t>(recNo) * kKalRecLen;
        Patch(at + kal_col::Year, years[i % years.size()]);
        Patch(at + kal_col::EndYear, endYears[i / years.size()]);
        // 3 and 13 share no factor, so every year column gets both monthly and other records.
        if (i % 3 == 0) {
            Patch(at + kal_col::Month, "  "); // monthly
        }
    }
    // The unfiltered selection gives the numbers each record is read as. They are copied because
    // the selections below refill the list.
    std::vector<TKalRec> records;
    for (const TKalRec& r : db.SelectTermine(TKalRec::Template())) {
        records.push_back(r);
    }
    // The rule of the date kinds in plain numbers, tested on every record with no shortcut: day,
    // month and year fit, with 0 as a wildcard where the rule allows it, or the record began in an
    // earlier year and reaches the end year.
    const auto expected = [&](const TKalRec& t) {
        std::vector<int> out;
        for (const TKalRec& r : records) {
            const int D = t.Day, M = t.Month, Y = t.Year, d = r.Day, m = r.Month, y = r.Year;
            if ((D == d && (M == m || M == 0 || m == 0) && (Y == y || Y == 0 || y == 0)) ||
                (D == 0 && (M == m || m == 0) && (Y == y || y == 0)) || (D == 0 && M == 0 && (Y == y || y == 0)) ||
                (D == 0 && M == m && Y == 0) || (t.EndYear != 0 && y != 0 && y < t.EndYear && r.EndYear >= t.EndYear)) {
                out.push_back(r.RecNo);
            }
        }
        return out;
    };
    // Day, month, year and end year. Year 26 is there for columns such as "0026" and " 26 ", which
    // must count as 26 and not as 2026.
    for (const auto& [d, m, y, endYear] : std::vector<std::array<int, 4>>{{0, 0, 2026, 2026},
                                                                          {0, 0, 26, 26},
                                                                          {0, 0, 2025, 2025},
                                                                          {5, 3, 2026, 0},
                                                                          {0, 3, 2026, 0},
                                                                          {0, 0, 9999, 0}}) {
        TKalRec t = TKalRec::Template();
        t.Day = static_cast<std::uint16_t>(d);
        t.Month = static_cast<std::uint16_t>(m);
        t.Year = static_cast<std::uint16_t>(y);
        t.EndYear = static_cast<std::uint16_t>(endYear);
        const std::vector<int> want = expected(t);
        // An empty expectation would let a selection that finds nothing pass.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(Select(t), want) << d << "." << m << "." << y << " to " << endYear;
    }
}

// The template is passed by reference and may lie in the very list that the selection overwrites.
TEST_F(SelectTest, ATemplateTakenFromTheListItRefillsIsUsedAsItWas) {
    Add(1, 1, 2026, "eins");
    Add(2, 1, 2026, "zwei", [](TKalRec& r) { r.State = 'Q'; });
    Add(3, 1, 2026, "drei");
    db.SelectTermine(TKalRec::Template());
    // Its first slot is refilled with record 1 (state A) before record 2 is seen.
    TKalRec& first = db.Termine().Items()[0];
    first = TKalRec::Template();
    // If the template were read again after the first record, its State would be 'A' instead of
    // '*', and record 2, which is acknowledged, would be lost.
    EXPECT_EQ(Select(first), (std::vector<int>{1, 2, 3}));
}

// A closed database is an error the caller must see, unlike an empty file, which just gives an
// empty list.
TEST_F(SelectTest, AClosedDatabaseRaisesAFileError) {
    db.Close();
    EXPECT_THROW(db.SelectTermine(TKalRec::Template()), FileError);
}

} // namespace
} // namespace mirvalo::test
