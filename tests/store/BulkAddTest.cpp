/*
 * Fills two databases with the same records, one by single adds and one in bulk, and compares the
 * files byte for byte as well as the numbers written back into the records.
 */
#include "store/StoreFixture.h"

using namespace mirvalo;
using namespace mirvalo::test;

// Adding many records at once must store exactly what adding them one by one does.
TEST_F(StoreTest, AddingInBulkStoresWhatSingleAddsStore) {
    std::vector<TKalRec> termine;
    for (int i = 0; i < 30; ++i) {
        // Every third record has a memo, with lengths growing from 92 to 120 bytes including the
        // line break.
        TKalRec r = Appointment("Termin " + std::to_string(i), i % 3 == 0 ? std::string(90 + i, 'm') + "\r\nx" : "");
        r.State = i % 4 == 0 ? 'L' : 'A';
        r.KalId = 999; // ignored: every add gives a new one
        termine.push_back(r);
    }
    std::vector<TKontakteRec> kontakte(5);
    for (int i = 0; i < 5; ++i) {
        kontakte[i].Name = "K" + std::to_string(i);
        // One contact has the id 0 while the others bring their own.
        kontakte[i].KontId = i == 2 ? 0 : 10 + i;
        kontakte[i].State = i == 3 ? 'L' : 'Q';
        kontakte[i].Memo = i == 1 ? "memo" : "";
    }
    // Both databases start with the same appointment and memo, so the bulk add has to continue
    // existing files.
    AddOn(1, 1, 2026, "vorher", [](TKalRec& r) { r.Memo = "schon da"; });

    TestDir single;
    TDataBase one;
    one.SetDirectory(single.Path());
    ASSERT_TRUE(one.Open(5000));
    TKalRec first = Appointment("vorher", "schon da");
    first.Day = 1;
    first.Month = 1;
    first.Year = 2026;
    one.AddTermin(first);
    // Works on a copy, because adding writes RecNo, KalId and MemoId back into the record.
    std::vector<TKalRec> singles = termine;
    for (TKalRec& r : singles) {
        one.AddTermin(r);
    }
    std::vector<TKontakteRec> singleKont = kontakte;
    for (TKontakteRec& k : singleKont) {
        one.AddKontakt(k);
    }

    db.AddTermine(termine);
    db.AddKontakte(kontakte);
    // next_id.db is included, so both ways must also leave the same id counters behind.
    for (const char* name : {"kalender.db", "memo.db", "kontakte.db", "next_id.db"}) {
        EXPECT_EQ(ReadFile(dir.File(name)), ReadFile(single.File(name))) << name;
    }
    for (std::size_t i = 0; i < termine.size(); ++i) {
        EXPECT_EQ(termine[i].RecNo, singles[i].RecNo);
        EXPECT_EQ(termine[i].KalId, singles[i].KalId);
        EXPECT_EQ(termine[i].MemoId, singles[i].MemoId);
    }
    EXPECT_EQ(kontakte[2].KontId, singleKont[2].KontId);
    // Record numbers start at 1, and the contact in state L takes one too.
    EXPECT_EQ(kontakte[4].RecNo, 5);
}
