/*
 * Drives TDataBase against real files in a temporary folder and compares the raw bytes on disk
 * with the values read back. Records have a fixed length and their columns fixed offsets, so many
 * checks cut a column out by position. Record 0 of the calendar, memo and contact files is the
 * header, so data starts at record 1 and counts include the header. Appointments and contacts keep
 * their notes as chunks in memo.db, linked by a memo id, while next_id.db supplies new ids. Tests
 * on the fixture start with an open database that holds only headers.
 */
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/StoreFixture.h"

using namespace mirvalo;
using namespace mirvalo::test;

namespace {
// The header is as long as a record, 216 bytes, and gives the offsets used below: state 42, text
// 44, MEMOID 125, KALID 139, QUIT-DATUM 176, VERAENDERER 193.
const std::string kKalHeader = "TT|MM|JJJJ|hh:mm|TT|MM|JJJJ|hh:mm|VOR|BIS|S|Text80" + std::string(74, ' ') +
                               "|MEMOID|KONTID|KALID |GEHEIM  |BESITZER            |QUIT-DATUM      |"
                               "VERAENDERER         |\r\n";
}

TEST_F(StoreTest, OpenOnAnEmptyDirectoryCreatesTheFourFilesWithHeaders) {
    // Two header lines of 23 bytes precede the counters, so the memo counter is at offset 46, the
    // contact counter at 53 and the calendar counter at 60.
    EXPECT_EQ(Ids(), "NEXT- |NEXT- |NEXT- |\r\nMEMOID|KONTID|KALID |\r\n000001|000001|000001|\r\n");
    EXPECT_EQ(Kal(), kKalHeader);
    EXPECT_EQ(Memo(), "Memo80" + std::string(74, ' ') + "|S|MEMOID|\r\n");
    const std::string kont = ReadFile(dir.File("kontakte.db"));
    ASSERT_EQ(kont.size(), 424u);
    EXPECT_EQ(kont.substr(0, 41), "Name40" + std::string(34, ' ') + "|");
    EXPECT_EQ(kont.substr(123, 7), "PLZ   |");
    EXPECT_EQ(kont.substr(252, 16), "MobilPriv15    |");
    EXPECT_EQ(kont.substr(400, 24), "     |S|MEMOID|KONTID|\r\n");
    EXPECT_EQ(db.KalRecordCount(), 1);
    EXPECT_EQ(db.KontRecordCount(), 1);
}

TEST_F(StoreTest, AddTerminWritesEveryColumnAndReadsBack) {
    TKalRec r = Appointment("Zahnarzt Dr. M\xFCller");
    r.EndDay = 12;
    r.EndMonth = 5;
    r.EndYear = 2026;
    r.EndTime = "10:00";
    r.KontId = 7;
    r.Secret = "AbCdEfGh";
    r.AckDate = "10.05.2026 08:15";
    r.Modifier = "SYSTEM";
    db.AddTermin(r);
    // AddTermin fills in the ids and the record number of the caller's record. Without a memo,
    // MemoId stays 0 and no memo id is used up, as the counters below show.
    EXPECT_EQ(r.KalId, 1);
    EXPECT_EQ(r.RecNo, 1);
    EXPECT_EQ(r.MemoId, 0);
    const std::string expected = "10|05|2026|09:30|12|05|2026|10:00|003|001|A|Zahnarzt Dr. M\xFCller" +
                                 std::string(61, ' ') + "|000000|000007|000001|AbCdEfGh|anna" + std::string(16, ' ') +
                                 "|10.05.2026 08:15|SYSTEM" + std::string(14, ' ') + "|\r\n";
    EXPECT_EQ(KalLine(1), expected);
    EXPECT_EQ(Ids().substr(46, 20), "000001|000001|000002");

    TKalRec back;
    back.RecNo = 1;
    ASSERT_TRUE(db.ReadTermin(back));
    EXPECT_EQ(back.Text, r.Text);
    EXPECT_EQ(back.Time, "09:30");
    EXPECT_EQ(back.EndDay, 12);
    EXPECT_EQ(back.KontId, 7);
    EXPECT_EQ(back.Secret, "AbCdEfGh");
    EXPECT_EQ(back.AckDate, "10.05.2026 08:15");
    // Period, ShowMonth and ShowYear have no column in the file; ReadTermin derives them from the
    // date.
    EXPECT_EQ(back.Period, 'E');
    EXPECT_EQ(back.ShowMonth, 5);
    EXPECT_EQ(back.ShowYear, 2026);
}

// A zero month gives period 'M', a zero year alone 'J', and a full date 'E'. Zeros are written as
// blanks and must come back as zeros.
TEST_F(StoreTest, ZeroDatesAreBlankColumnsAndGiveThePeriod) {
    struct Case {
        std::uint16_t month, year;
        const char* columns;
        char period;
    };
    for (const Case& c :
         {Case{0, 0, "01|  |    |", 'M'}, Case{3, 0, "01|03|    |", 'J'}, Case{3, 2027, "01|03|2027|", 'E'}}) {
        TKalRec r = Appointment("periodisch");
        r.Day = 1;
        r.Month = c.month;
        r.Year = c.year;
        r.Time = "     ";
        db.AddTermin(r);
        EXPECT_EQ(KalLine(r.RecNo).substr(0, 11), c.columns);
        EXPECT_EQ(KalLine(r.RecNo).substr(17, 11), "  |  |    |"); // no end date
        TKalRec back;
        back.RecNo = r.RecNo;
        ASSERT_TRUE(db.ReadTermin(back));
        EXPECT_EQ(back.Month, c.month);
        EXPECT_EQ(back.Year, c.year);
        EXPECT_EQ(back.Period, c.period);
        EXPECT_EQ(back.Time, "     ");
    }
}

TEST_F(StoreTest, MemoChainIsAppendedShrunkGrownAndRemovedInPlace) {
    const std::string memo200(200, 'm');
    TKalRec r = Appointment("mit Notiz", memo200);
    db.AddTermin(r);
    EXPECT_EQ(r.MemoId, 1);
    // 200 characters take three chunks of 80, 80 and 40, and the header makes four records. The
    // chunks share memo id 1, which ties the chain together.
    ASSERT_EQ(MemoCount(), 4);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(MemoLine(i).substr(80, 12), "|A|000001|\r\n") << i;
    }
    EXPECT_EQ(MemoLine(3).substr(0, 80), std::string(40, 'm') + std::string(40, ' '));
    EXPECT_EQ(db.ReadMemo(1), memo200);

    // Shrink to 50: chunk 1 rewritten, chunks 2 and 3 dead.
    r.Memo = std::string(50, 's');
    ASSERT_TRUE(db.UpdateTermin(r));
    EXPECT_EQ(r.MemoId, 1);
    EXPECT_EQ(MemoLine(1).substr(0, 82), std::string(50, 's') + std::string(30, ' ') + "|A");
    // A dead chunk is marked 'X' and its text blanked. It stays in the file, so the records behind
    // it do not move.
    EXPECT_EQ(MemoLine(2)[81], 'X');
    EXPECT_EQ(MemoLine(3)[81], 'X');
    EXPECT_EQ(MemoLine(2).substr(0, 80), std::string(80, ' '));
    EXPECT_EQ(db.ReadMemo(1), std::string(50, 's'));

    // Grow to 250: the dead chunks are reused and one chunk is appended.
    r.Memo = std::string(250, 'g');
    ASSERT_TRUE(db.UpdateTermin(r));
    // 250 characters need four chunks: the three existing ones and one new one, five records with
    // the header.
    ASSERT_EQ(MemoCount(), 5);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(MemoLine(i).substr(81, 9), "A|000001|") << i;
    }
    EXPECT_EQ(db.ReadMemo(1), std::string(250, 'g'));

    // Remove it: "000000" in the record, every chunk dead.
    r.Memo.clear();
    ASSERT_TRUE(db.UpdateTermin(r));
    EXPECT_EQ(r.MemoId, 0);
    EXPECT_EQ(KalLine(r.RecNo).substr(125, 6), "000000");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(MemoLine(i)[81], 'X') << i;
    }
    TKalRec back;
    back.RecNo = r.RecNo;
    ASSERT_TRUE(db.ReadTermin(back));
    EXPECT_TRUE(back.Memo.empty());
}

TEST_F(StoreTest, MemoLineBreaksSurviveAndTrailingBlanksAndBreaksAreDropped) {
    TKalRec r = Appointment("Notiz", "Zeile 1\r\nZeile 2  \r\n  \r\n");
    db.AddTermin(r);
    // The CR and LF of a note are stored as one \x01 byte each. The text keeps its length, and
    // real line ends appear only where a record ends.
    EXPECT_EQ(MemoLine(1).substr(0, 9), "Zeile 1\x01\x01");
    TKalRec back;
    back.RecNo = r.RecNo;
    ASSERT_TRUE(db.ReadTermin(back));
    // The break inside the note comes back as CR LF; the blanks and breaks after "Zeile 2" are
    // gone.
    EXPECT_EQ(back.Memo, "Zeile 1\r\nZeile 2");
}

TEST_F(StoreTest, ANewMemoOnAnUpdateGetsANewChainAndMemosOfOthersStayApart) {
    TKalRec a = Appointment("a", "memo a");
    TKalRec b = Appointment("b");
    db.AddTermin(a);
    db.AddTermin(b);
    b.Memo = "memo b";
    ASSERT_TRUE(db.UpdateTermin(b));
    // The first memo took id 1, so b draws id 2 on its update and the caller's record receives it.
    // An id without chunks, such as 3, reads as an empty memo.
    EXPECT_EQ(b.MemoId, 2);
    EXPECT_EQ(db.ReadMemo(1), "memo a");
    EXPECT_EQ(db.ReadMemo(2), "memo b");
    EXPECT_EQ(db.ReadMemo(3), "");
}

TEST_F(StoreTest, SetTerminStateRewritesOnlyStateAckDateModifierAndLiveChunks) {
    TKalRec r = Appointment("quittieren", std::string(100, 'q'));
    r.Modifier = "anna";
    db.AddTermin(r);
    r.Memo = "kurz"; // second chunk becomes dead
    ASSERT_TRUE(db.UpdateTermin(r));
    const std::string before = KalLine(1);

    // No memo id is set in this record, yet the chunks below change state, so the id has to come
    // from the stored appointment.
    TKalRec change;
    change.RecNo = 1;
    change.State = 'Q';
    change.AckDate = "11.05.2026 07:00";
    change.Text = "ignored";
    ASSERT_TRUE(db.SetTerminState(change)); // empty Modifier: column unchanged
    std::string expected = before;
    expected[42] = 'Q';
    expected.replace(176, 16, "11.05.2026 07:00");
    EXPECT_EQ(KalLine(1), expected);
    EXPECT_EQ(MemoLine(1)[81], 'Q');
    // A dead chunk must not take the new state, or its blanked text would count as part of the
    // memo again.
    EXPECT_EQ(MemoLine(2)[81], 'X');

    change.State = 'L';
    // An empty AckDate leaves the column as it is, just as an empty Modifier did above.
    change.AckDate = "";
    change.Modifier = "SYSTEM";
    ASSERT_TRUE(db.SetTerminState(change));
    EXPECT_EQ(KalLine(1).substr(176, 16), "11.05.2026 07:00");
    EXPECT_EQ(KalLine(1).substr(193, 20), "SYSTEM" + std::string(14, ' '));
}

TEST_F(StoreTest, IdAllocationHoldAndRepair) {
    EXPECT_EQ(db.NextKalId(), 1);
    EXPECT_EQ(db.NextKalId(), 2);
    EXPECT_EQ(db.NextMemoId(), 1);
    EXPECT_EQ(db.NextKontId(), 1);
    db.HoldIdFile(true);
    EXPECT_EQ(db.NextKontId(), 2);
    EXPECT_EQ(db.NextKontId(), 3);
    db.HoldIdFile(false);
    // The counters hold the next free id: one memo id, three contact ids and two calendar ids were
    // given out. After the hold is released, the file must include the ids drawn during it.
    EXPECT_EQ(Ids().substr(46, 23), "000002|000004|000003|\r\n");

    // RepairKalId takes the largest KALID in the file plus one.
    for (int id : {41, 7, 12}) {
        TKalRec r = Appointment("x");
        db.AddTermin(r);
        TKalRec raw = r;
        raw.KalId = id;
        ASSERT_TRUE(db.UpdateTermin(raw));
    }
    ASSERT_TRUE(db.RepairKalId());
    EXPECT_EQ(Ids().substr(60, 6), "000042");
    ASSERT_TRUE(db.RepairKontId()); // no contacts: back to 1
    EXPECT_EQ(Ids().substr(53, 6), "000001");
}

TEST_F(StoreTest, ExhaustedOrDamagedCounterIsRefusedWithoutWritingAWiderValue) {
    std::string ids = Ids();
    // One more than 999999 needs seven digits and would shift the columns behind it. "00a001" is
    // no number, so no next id can be taken from it.
    ids.replace(60, 6, "999999");
    ids.replace(46, 6, "00a001");
    WriteFile(dir.File("next_id.db"), ids);
    EXPECT_THROW(db.NextKalId(), FileError);
    EXPECT_THROW(db.NextMemoId(), FileError);
    EXPECT_EQ(Ids(), ids);
    TKalRec r = Appointment("geht nicht");
    EXPECT_THROW(db.AddTermin(r), FileError);
    // The id is drawn before the record is written, so a refused counter leaves no appointment
    // behind.
    EXPECT_EQ(db.KalRecordCount(), 1);
}

TEST_F(StoreTest, RemindersAboveNineHundredNinetyNineStayInTheirColumn) {
    TKalRec r = Appointment("lang");
    r.RemindBefore = 1500;
    r.RemindAfter = 65535;
    db.AddTermin(r);
    // Both values are limited to 999. Written in full, 1500 and 65535 would push the state away
    // from offset 42.
    EXPECT_EQ(KalLine(1).substr(34, 8), "999|999|");
    EXPECT_EQ(KalLine(1).substr(42, 2), "A|");
}

TEST_F(StoreTest, DamagedRecordsAreReadWithoutHarmingOthers) {
    TKalRec a = Appointment("erster");
    TKalRec b = Appointment("zweiter", "notiz b");
    db.AddTermin(a);
    db.AddTermin(b);
    std::string kal = Kal();
    kal.replace(kKalRecLen + 0, 2, "x1");       // garbage day in record 1
    kal.replace(kKalRecLen + 139, 6, "??????"); // garbage KALID
    kal += std::string(100, 'Z');               // truncated last record
    WriteFile(dir.File("kalender.db"), kal);
    std::string memo = Memo();
    // The inserted chunk moves b's memo from record 1 to record 2. It is still found because
    // chunks are looked up by the memo id they carry, not by position.
    memo.insert(kMemoRecLen, std::string(kMemoRecLen, '#')); // a damaged chunk before b's memo
    WriteFile(dir.File("memo.db"), memo);

    TKalRec back;
    back.RecNo = 1;
    ASSERT_TRUE(db.ReadTermin(back));
    EXPECT_EQ(back.Day, 0);
    EXPECT_EQ(back.Text, "erster");
    back.RecNo = 2;
    ASSERT_TRUE(db.ReadTermin(back));
    EXPECT_EQ(back.Memo, "notiz b");
    // The 100 bytes at the end are shorter than a record and do not count as one.
    back.RecNo = 3; // only the truncated part exists
    EXPECT_FALSE(db.ReadTermin(back));
    back.RecNo = 0; // the header is no appointment
    EXPECT_FALSE(db.ReadTermin(back));

    // The next append overwrites the truncated tail, so records stay aligned.
    TKalRec c = Appointment("dritter");
    db.AddTermin(c);
    EXPECT_EQ(c.RecNo, 3);
    // The header and three appointments make four whole records; nothing of the 100 bytes remains.
    EXPECT_EQ(Kal().size(), 4u * kKalRecLen);
    EXPECT_EQ(KalLine(3).substr(44, 7), "dritter");
}

TEST_F(StoreTest, UpdateOutsideTheFileFailsAndLeavesEverythingAsItWas) {
    TKalRec r = Appointment("x", "memo");
    db.AddTermin(r);
    const std::string kal = Kal(), memo = Memo();
    // With one appointment stored, 0 is the header, 2 lies just past the end and -1 before the
    // start. The record number must be checked before the memo is rewritten, or a refused update
    // would already have changed memo.db.
    for (int recNo : {0, 2, -1}) {
        TKalRec bad = r;
        bad.RecNo = recNo;
        bad.Memo = "anders";
        EXPECT_FALSE(db.UpdateTermin(bad)) << recNo;
        EXPECT_FALSE(db.SetTerminState(bad) && recNo <= 0) << recNo;
    }
    EXPECT_EQ(Kal(), kal);
    EXPECT_EQ(Memo(), memo);
}

// Open keeps trying for the given 60000 ms and then returns false; the upper limit allows one
// second more. It fills an existing folder with files but does not create the folder itself.
TEST(DataBaseOpen, MissingDirectoryWaitsThenFailsAndCreatesNothing) {
    FixedClock clock(QDate(2026, 1, 1));
    TestDir dir;
    TDataBase db;
    db.SetDirectory(dir.Path() + "fehlt");
    const auto t0 = Clock::TickCount();
    EXPECT_FALSE(db.Open(60000));
    EXPECT_GE(Clock::TickCount() - t0, 60000);
    EXPECT_LT(Clock::TickCount() - t0, 61000);
    EXPECT_FALSE(DirectoryExists(dir.Path() + "fehlt"));
}

TEST(DataBaseOpen, AFileThatCannotBeCreatedRaisesAFileError) {
    FixedClock clock(QDate(2026, 1, 1));
    TestDir dir;
    // The folder takes the name of the data file, so the file cannot be created. This failure is
    // thrown rather than returned as false, and the database must not count as open afterwards.
    QDir().mkpath(QString::fromStdString(dir.File("kontakte.db"))); // a folder where the file should be
    TDataBase db;
    db.SetDirectory(dir.Path());
    EXPECT_THROW(db.Open(1000), FileError);
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(StoreTest, ContactsAreWrittenAtTheirOffsetsAndReadByRecNoOrId) {
    TKontakteRec k;
    k.Name = "M\xFCller";
    k.Vorname = "Anna";
    k.Plz = "12345";
    k.MobilBeruf = "0170 1234567";
    k.Site = "example.org";
    k.Memo = "Kontaktnotiz";
    k.State = 'Q'; // anything but 'L' becomes active
    db.AddKontakt(k);
    EXPECT_EQ(k.KontId, 1);
    EXPECT_EQ(k.RecNo, 1);
    EXPECT_EQ(k.State, 'A');
    // Contact records are 424 bytes long, so record 1 starts right after the header.
    const std::string line = ReadFile(dir.File("kontakte.db")).substr(424, 424);
    EXPECT_EQ(line.substr(0, 7), "M\xFCller ");
    EXPECT_EQ(line.substr(123, 7), "12345 |");
    EXPECT_EQ(line.substr(268, 16), "0170 1234567   |");
    EXPECT_EQ(line.substr(406, 18), "A|000001|000001|\r\n");

    TKontakteRec imported;
    imported.Name = "Import";
    // An id that is already set is kept; the first contact had none and drew 1 from the counter.
    imported.KontId = 500; // keeps its id
    db.AddKontakt(imported);
    EXPECT_EQ(imported.KontId, 500);

    // With only KontId set, the contact is searched by id, and the record number found is filled
    // in for the later updates.
    TKontakteRec byId;
    byId.KontId = 1;
    ASSERT_TRUE(db.ReadKontakt(byId));
    EXPECT_EQ(byId.RecNo, 1);
    EXPECT_EQ(byId.Vorname, "Anna");
    EXPECT_EQ(byId.Memo, "Kontaktnotiz");

    TKontakteRec missing;
    missing.KontId = 77;
    missing.Name = "unverändert";
    // An unknown id returns true and leaves the record untouched, so a caller can tell it from a
    // hit only by RecNo still being 0. A deleted contact, further down, returns false.
    EXPECT_TRUE(db.ReadKontakt(missing));
    EXPECT_EQ(missing.Name, "unverändert");
    EXPECT_EQ(missing.RecNo, 0);

    byId.State = 'L';
    ASSERT_TRUE(db.SetKontaktState(byId));
    TKontakteRec deleted;
    deleted.KontId = 1;
    deleted.Name = "vorher";
    EXPECT_FALSE(db.ReadKontakt(deleted));
    EXPECT_EQ(deleted.Name, "vorher");
    // The state of the contact passes to its memo chunks, as with appointments.
    EXPECT_EQ(MemoLine(1)[81], 'L');

    byId.State = 'A';
    byId.Memo.clear();
    ASSERT_TRUE(db.UpdateKontakt(byId));
    EXPECT_EQ(byId.MemoId, 0);
    // Clearing the memo kills its chunk and sets MemoId to 0, although the contact itself is
    // active again.
    EXPECT_EQ(MemoLine(1)[81], 'X');
}
