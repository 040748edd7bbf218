/*
 * Checks the printed form of a list: how a memo is broken into lines and how headings, entries,
 * memo, contact and closing rule are put together. The fixture first turns the entries into rows
 * with PrintRows and then into text with BuildPrintText, which looks up memo and contact in the
 * test database. Records hold single-byte text, while the printout is expected in UTF-8 with CRLF
 * line ends. Blanks and empty lines are part of the expected layout.
 */
#include "views/PrintLayout.h"
#include "dates/Helper.h"
#include "store/Cipher.h"
#include "store/StoreFixture.h"
#include "support/CoreRecords.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

TEST(WrapLines, BreaksAtBlanksKeepsLongWordsAndEmptyLines) {
    std::string memo;
    for (int i = 0; i < 40; ++i) {
        memo += "abcd ";
    }
    const auto lines = WrapLines(memo); // 200 characters
    ASSERT_EQ(lines.size(), 3u);
    // Sixteen words of "abcd " fill 80 characters; the blank at which the line breaks is dropped,
    // leaving 79. Forty words thus need lines of 16, 16 and 8 words.
    EXPECT_EQ(lines[0].size(), 79u);
    EXPECT_EQ(lines[0].substr(0, 10), "abcd abcd ");
    // A word longer than the line is neither split nor cut, so the single result line has 100
    // characters.
    EXPECT_EQ(WrapLines(std::string(100, 'x')), std::vector<std::string>{std::string(100, 'x')});
    EXPECT_EQ(WrapLines("eins\r\n\r\nzwei"), (std::vector<std::string>{"eins", "", "zwei"}));
    // An empty memo gives no line at all, unlike the empty line between two CRLFs above, which is
    // kept as a paragraph break.
    EXPECT_TRUE(WrapLines("").empty());
    const std::string big(40000, 'y');
    EXPECT_EQ(WrapLines("a\r\n" + big).back().size(), 40000u); // nothing cut after 32,000 characters
}

namespace {

class PrintTest : public StoreTest {
protected:
    std::string Print(const ListParams& p, const TKalRecList& entries, bool remarks = true, int dispo = 0,
                      const std::string& password = "") {
        PrintOptions o;
        o.WithRemarks = remarks;
        o.DispoCount = dispo;
        // The planning count goes to the rows and to the options alike; both calls must see the
        // same number and the same ListParams.
        return BuildPrintText(p, PrintRows(entries, p, dispo), o, db, password);
    }
    // This rule of 89 dashes closes the printout, so a test that ends its expectation with it also
    // proves that nothing follows.
    const std::string dashes = std::string(89, '-') + "\r\n";
};

} // namespace

TEST_F(PrintTest, DayListWithMemoContactAndTimes) {
    TKontakteRec meier;
    meier.Name = "M\xFCller";
    meier.Vorname = "Eva";
    meier.Ort = "Ulm";
    meier.TelePriv = "(0731  ) 1234    ";
    // The contact has to be stored first, because its KontId is copied into the appointment below.
    db.AddKontakt(meier);
    TKalRec a = MakeRec(24, 12, 2024, 26, 12, 2024);
    a.Time = "10:00";
    a.Text = "  Familienbesuch ";
    // The second memo line is expected under the first, indented by nine blanks, the width of
    // "Bemerk : ".
    a.Memo = std::string(90, 'w') + " Ende\r\nzweite Zeile";
    a.KontId = meier.KontId;
    a.State = 'Q';
    db.AddTermin(a);
    // The memo is cleared once it is stored, so the printed remark can only come from the
    // database, not from the list entry.
    a.Memo.clear();
    a.ShowMonth = 12, a.ShowYear = 2024;
    TKalRecList entries;
    entries.Add(a);
    ListParams p;
    p.ListDate = DateValueFromParts(24, 12, 2024);
    // The end date carries its own holiday name, apart from the one in the heading. The blanks
    // behind the phone number are cut, and the empty field after it leaves the closing comma and
    // blank.
    EXPECT_EQ(Print(p, entries), "Tages\xC3\xBC"
                                 "bersicht f\xC3\xBCr Dienstag, 24.12.2024 (Heiligabend):\r\n"
                                 "\r\n"
                                 "E B K Q  Familienbesuch\r\n"
                                 "         von 10:00 bis 26.12.2024  (2. Weihnachtstag)\r\n"
                                 "Bemerk : " +
                                     std::string(90, 'w') +
                                     " Ende\r\n" // no blank within 81 characters

                                     "         zweite Zeile\r\n"
                                     "Kontakt: M\xC3\xBCller, Eva, Ulm, (0731  ) 1234, \r\n"
                                     "\r\n" +
                                     dashes);
    // Without remarks the flags stay, memo and contact go.
    EXPECT_EQ(Print(p, entries, false), "Tages\xC3\xBC"
                                        "bersicht f\xC3\xBCr Dienstag, 24.12.2024 (Heiligabend):\r\n\r\n"
                                        "E B K Q  Familienbesuch\r\n"
                                        "         von 10:00 bis 26.12.2024  (2. Weihnachtstag)\r\n\r\n" +
                                            dashes);
}

TEST_F(PrintTest, FullWeekWithPlanningLinesAndDateLines) {
    TKalRec a = MakeRec(2, 1, 2024); // Tuesday
    a.Text = "Zahnarzt";
    a.Time = "09:00";
    a.ShowMonth = 1, a.ShowYear = 2024;
    db.AddTermin(a);
    TKalRecList entries;
    entries.Add(a);
    ListParams p;
    p.Kind = kListRange;
    // FullWeeks changes the heading to "Vollwoche(n)". The first and last day numbers are a Monday
    // and the following Sunday, and the first date is printed without its year.
    p.FullWeeks = true;
    p.FirstDayNumber = DayNumber(1, 1, 2024);
    p.LastDayNumber = DayNumber(7, 1, 2024);
    const std::string text = Print(p, entries, true, 2);
    const std::string planning = "E - - A  Termin:" + std::string(64, '_') + "\r\n\r\n";
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "\xC3\x9C"
                                                 "bersicht Vollwoche(n) von Montag, 01.01. bis Sonntag, 07.01.2024:");
    const std::string monday = "Montag, 01.01.2024 (Neujahr):\r\n" + planning + planning;
    // Planning lines have no time: they come before the day's timed appointments.
    const std::string tuesday =
        "Dienstag, 02.01.2024:\r\n" + planning + planning + "E - - A  Zahnarzt\r\n         von 09:00 \r\n\r\n";
    // Monday has no appointment but still gets its heading and two planning lines. Searching for
    // both days as one string also proves that nothing stands between them.
    EXPECT_NE(text.find(monday + tuesday), std::string::npos) << text;
    // Sunday must be the last day: its planning lines are followed directly by the closing rule.
    EXPECT_NE(text.find("Sonntag, 07.01.2024:\r\n" + planning + planning + dashes), std::string::npos);
}

TEST_F(PrintTest, ImpossibleDatesVanishedContactsAndSecretsPrintSafely) {
    // A monthly record on day 31 can be projected onto a month that lacks this day. The heading
    // then shows the bare date, without weekday or colon, and the entry is still printed.
    TKalRec monthly = MakeRec(31, 0, 0);
    monthly.ShowMonth = 2, monthly.ShowYear = 2024; // 31 February does not exist
    // The contact flag follows the lookup, not the number: the line reads "M - - A" and there is
    // no "Kontakt:" line.
    monthly.KontId = 4711;                          // no such contact
    TKalRec secret = MakeRec(1, 3, 2024);
    secret.ShowMonth = 3, secret.ShowYear = 2024;
    secret.Secret = CheckValue("sesam");
    secret.Text = EncipherText("Geheim", "sesam");
    TKalRecList entries;
    entries.Add(monthly);
    entries.Add(secret);
    ListParams p;
    p.Kind = kListText;
    p.SearchText = "x";
    const std::string text = Print(p, entries);
    EXPECT_EQ(text, "Ergebnis Textsuche (gesucht: \"x\"):\r\n\r\n"
                    "31.02.2024\r\nM - - A  Termin\r\n\r\n"
                    "Freitag, 01.03.2024:\r\nE - - A  ##### geheim! #####\r\n\r\n" +
                        dashes);
    // The same entries with the fitting password: only the password argument turns the placeholder
    // into the plain text.
    EXPECT_NE(Print(p, entries, true, 0, "sesam").find("E - - A  Geheim\r\n"), std::string::npos);
}
