/*
 * Checks the text form in which appointments and contacts are exported and read back, first line
 * by line, then as whole files. Records hold one-byte text with CR LF in memos; a line holds UTF-8
 * fields, each closed by a bar, with the bytes 01 01 for a memo's line break. The two samples and
 * their expected lines are shared by the tests, so a change to a sample needs the same change in
 * its line. The file tests use StoreTest's directory and database and expect a bad line to fail
 * the whole file.
 */
#include "store/ExportFormat.h"
#include "platform/Paths.h"
#include "store/StoreFixture.h"

#include <QDir>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

TKalRec Sample() {
    TKalRec r;
    r.Day = 5;
    r.Month = 3;
    r.Year = 2024;
    r.Time = "09:30";
    r.EndTime = "     ";
    r.RemindBefore = 3;
    r.RemindAfter = 1;
    r.State = 'A';
    r.Period = 'E';
    r.Text = "Zahnarzt \xE4rger";
    r.Memo = "Zeile 1\r\nZeile 2";
    r.KontId = 7;
    r.KalId = 12;
    r.Owner = "anna";
    r.AckDate = "01.03.2024 10:00";
    r.Modifier = "J\xFCrgen";
    return r;
}

// The 20 fields of Sample(). The unset end date gives 0|0|0, the five blanks of EndTime an empty
// field, the byte E4 becomes C3 A4, and the memo's CR LF becomes 01 01. The field between KalId 12
// and the owner is empty.
const std::string kSampleLine = "5|3|2024|09:30|0|0|0||3|1|A|E|Zahnarzt \xC3\xA4rger|Zeile 1\x01\x01Zeile 2|7|12||anna|"
                                "01.03.2024 10:00|J\xC3\xBCrgen|\r\n";

// The six phone and fax numbers all differ, so two swapped fields would show in the line.
TKontakteRec SampleContact() {
    TKontakteRec k;
    k.Name = "M\xFCller";
    k.Vorname = "Eva";
    k.Strasse = "Bahnhofstr. 12";
    k.Plz = "12345";
    k.Ort = "K\xF6ln";
    k.Kategorie = "Arzt";
    k.TelePriv = "0221 1";
    k.TeleBeruf = "0221 2";
    k.MobilPriv = "0171 3";
    k.MobilBeruf = "0171 4";
    k.FaxPriv = "0221 5";
    k.FaxBeruf = "0221 6";
    k.EMail = "eva@example.org";
    k.Site = "example.org";
    k.State = 'A';
    k.Memo = "a\r\nb";
    k.KontId = 42;
    return k;
}

// The order differs from that in which the sample is filled: MobilBeruf, FaxBeruf and State follow
// KontId. The literal is split before the b because a hex escape takes every hex digit that
// follows, and \x01b would be one character.
const std::string kContactLine = "M\xC3\xBCller|Eva|Bahnhofstr. 12|12345|K\xC3\xB6ln|Arzt|0221 1|0221 2|0171 3|0221 5|"
                                 "eva@example.org|example.org|a\x01\x01"
                                 "b|42|0171 4|0221 6|A|\r\n";

} // namespace

TEST(ExportLine, AppointmentIsWrittenFieldForField) {
    EXPECT_EQ(FormatAppointmentLine(Sample()), kSampleLine);
}

TEST(ExportLine, ContactIsWrittenInTheExportOrder) {
    EXPECT_EQ(FormatContactLine(SampleContact()), kContactLine);
}

TEST(ExportLine, BarsAndStrayLineBreaksNeverBreakTheLine) {
    TKalRec r = Sample();
    r.Text = "a|b\nc";
    r.Memo = "x|y\nz\rw";
    r.Owner = "an|na";
    r.AckDate = "1|2";
    const std::string line = FormatAppointmentLine(r);
    // A bar inside a field would shift all later fields, so it becomes the broken bar, A6 in the
    // record and C2 A6 in UTF-8. The text has room for one line only and turns its line feed into
    // a blank; in the memo a lone LF or CR becomes a full line break.
    EXPECT_NE(line.find("|a\xC2\xA6"
                        "b c|x\xC2\xA6y\x01\x01z\x01\x01w|"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("|an\xC2\xA6na|1\xA6"
                        "2|"),
              std::string::npos)
        << line;
    TKalRec back;
    std::string error;
    // The parser takes the line without its line end, so the two bytes CR LF are cut off first.
    ASSERT_TRUE(ParseAppointmentLine(std::string_view(line).substr(0, line.size() - 2), back, error)) << error;
    EXPECT_EQ(back.Text, "a\xA6"
                         "b c");
    // The replacement is not undone on reading: the bar stays a broken bar, and both stray line
    // breaks come back as CR LF.
    EXPECT_EQ(back.Memo, "x\xA6y\r\nz\r\nw");
}

TEST(ExportLine, ReadingRestoresTheRecord) {
    TKalRec back;
    std::string error;
    ASSERT_TRUE(ParseAppointmentLine(std::string_view(kSampleLine).substr(0, kSampleLine.size() - 2), back, error))
        << error;
    EXPECT_TRUE(SameExportContent(back, Sample()));
    EXPECT_EQ(back.Time, "09:30");
    // An empty time field comes back as five blanks, the form the record had before, not as an
    // empty string.
    EXPECT_EQ(back.EndTime, "     ");

    TKontakteRec k;
    ASSERT_TRUE(ParseContactLine(std::string_view(kContactLine).substr(0, kContactLine.size() - 2), k, error));
    EXPECT_TRUE(SameExportContent(k, SampleContact()));
}

TEST(ExportLine, ShortTimesAreRightAlignedAndLongTextsCut) {
    TKalRec r;
    std::string error;
    const std::string text(100, 'x');
    ASSERT_TRUE(ParseAppointmentLine("1|0|0|9:05|0|0|0||0|0|Q|M|" + text + "||0|0|||||", r, error)) << error;
    // Times have a fixed width of five, so 9:05 gets a blank in front. The text of 100 characters
    // is cut to 80 without an error.
    EXPECT_EQ(r.Time, " 9:05");
    EXPECT_EQ(r.Text.size(), 80u);
    EXPECT_EQ(r.State, 'Q');
}

TEST(ExportLine, AContactWithoutStateIsActive) {
    TKontakteRec k;
    std::string error;
    // The 5 stands in field 13, counted from 0, which is KontId; State is the last field, 16, and
    // is empty. For an appointment an empty state is an error instead.
    ASSERT_TRUE(ParseContactLine("Name|||||||||||||5||||", k, error)) << error;
    EXPECT_EQ(k.State, 'A');
    EXPECT_EQ(k.KontId, 5);
}

TEST(ExportLine, InvalidLinesAreErrors) {
    const std::string good = "5|3|2024|09:30|0|0|0||3|1|A|E|Text|Memo|7|12||anna|||";
    // Returns the good line with one field replaced, counted from 0. As the line ends with a bar,
    // the loop collects all 20 fields and leaves no rest; a value with a bar in it, as for field
    // 12 below, makes 21.
    const auto with = [&](int field, const std::string& value) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t bar; (bar = good.find('|', start)) != std::string::npos; start = bar + 1) {
            f.push_back(good.substr(start, bar - start));
        }
        f[static_cast<std::size_t>(field)] = value;
        std::string line;
        for (const std::string& s : f) {
            line += s + "|";
        }
        return line;
    };
    // The numeric cases lie just past a limit where there is one: day 32, month 13, hour 24,
    // minute 60, reminder 1000, and KalId 1000000, the first number with seven digits.
    const std::pair<const char*, std::string> cases[] = {
        {"short line", "5|3|2024|09:30|0|0|0||3|1|A|E|Text|"},
        {"extra field", good + "x|"},
        {"no final separator", good.substr(0, good.size() - 1)},
        {"bar inside a text", with(12, "Te|xt")},
        {"day 32", with(0, "32")},
        {"month 13", with(1, "13")},
        {"year with letters", with(2, "20a4")},
        {"empty year", with(2, "")},
        {"negative end day", with(4, "-1")},
        {"hour 24", with(3, "24:00")},
        {"minute 60", with(7, "10:60")},
        {"time without colon", with(3, "0930")},
        {"reminder 1000", with(8, "1000")},
        {"state X", with(10, "X")},
        {"empty state", with(10, "")},
        {"empty period", with(11, "")},
        {"KalId too large", with(15, "1000000")},
        {"invalid UTF-8 in text", with(12, "Gr\xFC\xDF")},
        {"invalid UTF-8 in memo", with(13, "\xC3")},
    };
    // The unchanged line has to parse, or the refusals below could all come from a fault in the
    // base line and prove nothing.
    ASSERT_TRUE([&] {
        TKalRec r;
        std::string e;
        return ParseAppointmentLine(good, r, e);
    }());
    for (const auto& [what, line] : cases) {
        TKalRec r;
        std::string error;
        EXPECT_FALSE(ParseAppointmentLine(line, r, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
    TKontakteRec k;
    std::string error;
    EXPECT_FALSE(ParseContactLine("Name|||||||||||||x||||", k, error)) << "KontId not a number";
    EXPECT_FALSE(ParseContactLine("Name|||||||||||||5|||", k, error)) << "short contact line";
}

using ExportFile = StoreTest;

TEST_F(ExportFile, EmptyLinesAreSkippedAndAnyBadLineFailsTheWholeFile) {
    const std::string line = kSampleLine;
    std::vector<TKalRec> recs;
    std::string error;
    WriteFile(dir.File("ok.exp"), line + line + "\r\n" + line + "\r\n");
    EXPECT_EQ(ReadAppointmentExport(dir.File("ok.exp"), recs, error), 3) << error;
    // A last line without its line end is still read.
    WriteFile(dir.File("noend.exp"), line + line.substr(0, line.size() - 2));
    EXPECT_EQ(ReadAppointmentExport(dir.File("noend.exp"), recs, error), 2) << error;

    const std::pair<const char*, std::string> bad[] = {
        {"short line in the middle", line + "1|2|\r\n" + line},
        {"bare LF", line + line.substr(0, 40) + "\n" + line.substr(40)},
        {"lone CR", line.substr(0, 40) + "\r" + line.substr(40)},
        {"LF line ends", line.substr(0, line.size() - 2) + "\n"},
    };
    for (const auto& [what, content] : bad) {
        WriteFile(dir.File("bad.exp"), content);
        // A failure is -1, so it can't be taken for a count. The list must be empty even when good
        // lines came before the bad one, as in the first case.
        EXPECT_EQ(ReadAppointmentExport(dir.File("bad.exp"), recs, error), -1) << what;
        EXPECT_TRUE(recs.empty()) << what;
        EXPECT_NE(error.find("bad.exp, Zeile "), std::string::npos) << what << ": " << error;
    }
    EXPECT_EQ(ReadAppointmentExport(dir.File("missing.exp"), recs, error), -1);
    // A directory with the expected name must fail like a missing file.
    QDir().mkdir(QString::fromStdString(dir.File("Kalender.exp")));
    EXPECT_EQ(ReadAppointmentExport(dir.File("Kalender.exp"), recs, error), -1);
}

TEST_F(ExportFile, AByteOrderMarkIsSkippedAndRefusalsAreReadable) {
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<TKalRec> recs;
    std::vector<TKontakteRec> contacts;
    std::string error;
    WriteFile(dir.File("Kalender.exp"), bom + kSampleLine + kSampleLine);
    ASSERT_EQ(ReadAppointmentExport(dir.File("Kalender.exp"), recs, error), 2) << error;
    EXPECT_EQ(recs[0].Day, 5);
    WriteFile(dir.File("Kontakte.exp"), bom + kContactLine);
    ASSERT_EQ(ReadContactExport(dir.File("Kontakte.exp"), contacts, error), 1) << error;
    EXPECT_EQ(contacts[0].Name, SampleContact().Name);

    // Only at the very start: a second one is a wrong value, shown as the user
    // sees it, with the line it stands in.
    const std::pair<std::string, std::string> refused[] = {
        {kSampleLine + bom + kSampleLine, "Kalender.exp, Zeile 2: ungültiger Wert im Feld Tag: \"<0xfeff>5\""},
        {"\xC3\xA4" + kSampleLine, "Kalender.exp, Zeile 1: ungültiger Wert im Feld Tag: \"ä5\""},
        {"\x01" + kSampleLine, "Kalender.exp, Zeile 1: ungültiger Wert im Feld Tag: \"<0x01>5\""},
    };
    // The whole message is compared: file, line counted from 1, field and value. Invisible
    // characters appear as their code, such as <0x01>, while a printable ä is shown as it is.
    for (const auto& [content, message] : refused) {
        WriteFile(dir.File("Kalender.exp"), content);
        EXPECT_EQ(ReadAppointmentExport(dir.File("Kalender.exp"), recs, error), -1);
        EXPECT_EQ(error, message);
    }
}

TEST_F(ExportFile, WritersTakeEveryRecordOrOnlyTheLiveOnes) {
    AddOn(1, 2, 2026, "eins");
    // State L marks the record that LiveOnly leaves out. Its memo of 200 characters is longer than
    // one 80-character memo chunk, so the full export has to join the chunks.
    AddOn(2, 2, 2026, "zwei", [](TKalRec& r) {
        r.State = 'L';
        r.Memo = std::string(200, 'm');
    });
    AddOn(3, 2, 2026, "drei", [](TKalRec& r) { r.Memo = "kurz"; });
    TKontakteRec live = SampleContact();
    TKontakteRec gone = SampleContact();
    gone.KontId = 43;
    gone.State = 'L';
    db.AddKontakt(live);
    db.AddKontakt(gone);

    std::string error;
    std::vector<TKalRec> written;
    EXPECT_EQ(WriteAppointmentExport(db, dir.File("all.exp"), ExportMode::All, error), 3);
    EXPECT_EQ(WriteAppointmentExport(db, dir.File("live.exp"), ExportMode::LiveOnly, error, &written), 2);
    // The list receives just the exported records, eins and drei, so index 1 is drei with the memo
    // kurz.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].Memo, "kurz");
    EXPECT_EQ(WriteContactExport(db, dir.File("k.exp"), ExportMode::All, error), 2);
    EXPECT_EQ(WriteContactExport(db, dir.File("kl.exp"), ExportMode::LiveOnly, error), 1);
    EXPECT_EQ(ReadFile(dir.File("kl.exp")), kContactLine);

    std::vector<TKalRec> all;
    ASSERT_EQ(ReadAppointmentExport(dir.File("all.exp"), all, error), 3);
    EXPECT_EQ(all[1].State, 'L');
    EXPECT_EQ(all[1].Memo, std::string(200, 'm'));
    EXPECT_FALSE(FileExists(dir.File("all.exp.part")));
}

TEST_F(ExportFile, ACaseVariantOfTheFileNameIsFound) {
    WriteFile(dir.File("kalender.exp"), "");
    EXPECT_EQ(FindFileIgnoringCase(dir.Path(), "Kalender.exp"), dir.File("kalender.exp"));
    // Needs a file system that tells upper and lower case apart; elsewhere this would write to the
    // first file again and no second variant would exist.
    WriteFile(dir.File("KALENDER.EXP"), "");
    EXPECT_EQ(FindFileIgnoringCase(dir.Path(), "Kalender.exp"), "") << "two variants: which one is meant?";
    WriteFile(dir.File("Kalender.exp"), "");
    // An exact match wins, however many other variants lie beside it.
    EXPECT_EQ(FindFileIgnoringCase(dir.Path(), "Kalender.exp"), dir.File("Kalender.exp"));
}
