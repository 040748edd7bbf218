// What Open mends before it opens: a missing or cut next_id.db beside stored
// records, data files cut inside their header; and counters that read 0.
#include "platform/FileError.h"
#include "store/StoreFixture.h"

#include <QDir>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// The base class hands each test an open database; the tests then alter the files on disk and look
// at what the next open, or the next request for an id, makes of them.
class StartupRepairTest : public StoreTest {
protected:
    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
    void Reopen() {
        db.Close();
        ASSERT_TRUE(db.Open(1000));
    }
    // Three counters of six digits and two separators make 20 characters: the next memo id,
    // contact id and appointment id, in that order.
    std::string Counters() const { return Ids().substr(46, 20); }
};

TEST_F(StartupRepairTest, AMissingOrCutIdFileGetsCountersAboveEveryStoredId) {
    TKalRec a = Appointment("a", "notiz a");
    TKalRec b = Appointment("b", std::string(200, 'b'));
    db.AddTermin(a);
    db.AddTermin(b);
    TKontakteRec k;
    k.Name = "Meier";
    k.Memo = "kontakt";
    db.AddKontakt(k);
    b.KontId = 7; // a link to a contact that is no longer in kontakte.db
    ASSERT_TRUE(db.UpdateTermin(b));
    // A dead chain of a memo id no record holds any more.
    std::string memo = Memo();
    memo += memo.substr(kMemoRecLen, kMemoRecLen);
    // Overwrites the mark at offset 81 of the copied record and the six-digit id after the
    // separator; the length stays the same, so the record grid holds.
    memo.replace(memo.size() - kMemoRecLen + 81, 8, "X|000009");
    WriteFile(dir.File("memo.db"), memo);
    // Memos 1 to 3, contact 1 and appointments 1 and 2 are taken. Neither the link to contact 7
    // nor the appended memo id 9 has moved a counter yet.
    ASSERT_EQ(Counters(), "000004|000002|000003");

    // Both strings are built before the first pass, so the cut one comes from the intact file. Its
    // 50 bytes end four digits into the first counter, which starts at offset 46.
    for (const std::string& cut : {std::string(), Ids().substr(0, 50)}) {
        if (cut.empty()) {
            ASSERT_TRUE(QDir().remove(QString::fromStdString(dir.File("next_id.db"))));
        } else {
            WriteFile(dir.File("next_id.db"), cut);
        }
        Reopen();
        // Each counter is one above the highest id found: 9 in the dead chain gives 10, the link
        // to 7 gives 8, appointment 2 gives 3.
        EXPECT_EQ(Counters(), "000010|000008|000003");
        EXPECT_EQ(Ids().size(), static_cast<std::size_t>(kIdFileLen));
    }

    // The next appointment shares nothing with the old ones.
    TKalRec c = Appointment("c", "neue notiz");
    db.AddTermin(c);
    EXPECT_EQ(c.KalId, 3);
    EXPECT_EQ(c.MemoId, 10);
    c.Memo = "geändert";
    ASSERT_TRUE(db.UpdateTermin(c));
    EXPECT_EQ(db.ReadMemo(a.MemoId), "notiz a");
    EXPECT_EQ(db.ReadMemo(b.MemoId), std::string(200, 'b'));
}

TEST_F(StartupRepairTest, ADataFileCutInsideItsHeaderGetsItBack) {
    const std::string kal = Kal();
    const std::string memo = Memo();
    const std::string kont = ReadFile(dir.File("kontakte.db"));
    db.Close();
    // Nothing has been added yet, so each file consists of its header alone and must come back
    // byte for byte.
    WriteFile(dir.File("kalender.db"), "");
    WriteFile(dir.File("memo.db"), memo.substr(0, 50));
    WriteFile(dir.File("kontakte.db"), kont.substr(0, 423));
    ASSERT_TRUE(db.Open(1000));
    EXPECT_EQ(Kal(), kal);
    EXPECT_EQ(Memo(), memo);
    EXPECT_EQ(ReadFile(dir.File("kontakte.db")), kont);

    TKalRec first = Appointment("erster", "mit notiz");
    db.AddTermin(first);
    EXPECT_EQ(first.RecNo, 1);
    EXPECT_EQ(Kal().substr(0, kKalRecLen), kal);
}

TEST_F(StartupRepairTest, AShortFileThatIsNoHeaderIsNamedAndNothingIsOpened) {
    db.Close();
    // These 91 bytes are shorter than a header but not the beginning of one, so Open must refuse
    // them instead of completing them.
    const std::string damaged = "13|05|2026|" + std::string(80, 'x');
    WriteFile(dir.File("kalender.db"), damaged);
    try {
        db.Open(1000);
        ADD_FAILURE() << "Open accepted a damaged kalender.db";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), dir.File("kalender.db"));
        EXPECT_NE(e.GermanMessage().find("kürzer als ihre Kopfzeile"), std::string::npos) << e.GermanMessage();
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(Kal(), damaged);
}

TEST_F(StartupRepairTest, FilesAreCreatedWholeAndAnExistingOneIsNeverReplaced) {
    TKalRec a = Appointment("bleibt");
    db.AddTermin(a);
    const std::string kal = Kal();
    EXPECT_FALSE(DataFile::CreateWith(dir.File("kalender.db"), KalHeader()));
    EXPECT_EQ(Kal(), kal);
    const QStringList names = QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files, QDir::Name);
    // The exact list also shows that creating the files left no other visible file behind.
    EXPECT_EQ(names, QStringList({"kalender.db", "kontakte.db", "memo.db", "next_id.db"}));
}

TEST_F(StartupRepairTest, ACounterReadingZeroIsAnErrorAndNoMemoIsDropped) {
    std::string ids = Ids();
    ids.replace(kMemoIdOffset, 6, "000000");
    WriteFile(dir.File("next_id.db"), ids);
    TKalRec withMemo = Appointment("mit notiz", "darf nicht verloren gehen");
    EXPECT_THROW(db.AddTermin(withMemo), FileError);
    // The count includes the header record, so 1 means that the failed call stored no appointment.
    EXPECT_EQ(db.KalRecordCount(), 1);
    std::vector<TKalRec> many{withMemo};
    EXPECT_THROW(db.AddTermine(many), FileError);
    EXPECT_EQ(db.KalRecordCount(), 1);

    TKalRec plain = Appointment("ohne notiz"); // needs no memo id
    db.AddTermin(plain);
    EXPECT_EQ(plain.RecNo, 1);
    EXPECT_GT(plain.KalId, 0);

    // Read afresh, because adding the plain appointment has used an id since the last copy was
    // taken.
    ids = Ids();
    ids.replace(kKalIdOffset, 6, "000000");
    WriteFile(dir.File("next_id.db"), ids);
    EXPECT_THROW(db.NextKalId(), FileError);
}

} // namespace
