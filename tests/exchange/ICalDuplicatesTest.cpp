/*
 * Checks which records of a list FindPresent finds already stored, judged by date, time and text.
 * The test first fills the fixture's database with plain, periodic, deleted, acknowledged and
 * enciphered appointments, then asks about a whole list in one call. The answer is a list of flags
 * in the order of the question, so case, record and flag share one index.
 */
#include "exchange/ICalDuplicates.h"
#include "store/Cipher.h"
#include "store/StoreFixture.h"
#include "support/CoreRecords.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

TKalRec Rec(int d, int m, int y, const char* time, const char* text, char state = 'A') {
    TKalRec r = MakeRec(d, m, y, 0, 0, 0, state);
    r.Time = time;
    r.Text = text;
    return r;
}

class ICalDuplicatesTest : public StoreTest {};

} // namespace

TEST_F(ICalDuplicatesTest, SameDateTimeAndTextIsPresent) {
    std::vector<TKalRec> stored = {
        Rec(5, 3, 2026, "09:30", "Zahnarzt"),
        Rec(24, 12, 0, "     ", "Heiligabend"),     // yearly
        Rec(1, 0, 0, "     ", "Miete"),             // monthly
        Rec(6, 3, 2026, "     ", "geloescht", 'L'), // marked for deletion: gone for the user
        Rec(7, 3, 2026, "     ", "Quittiert", 'Q'), // acknowledged still counts
    };
    // Stored as an enciphered appointment is: ciphertext in Text and the password's check value in
    // Secret. The matching case further down asks with the plain text, so the stored text must be
    // deciphered before it is compared.
    TKalRec secret = Rec(8, 3, 2026, "10:00", "");
    secret.Text = EncipherText("Geheimtreffen", "pw");
    secret.Secret = CheckValue("pw");
    stored.push_back(secret);
    for (TKalRec& r : stored) {
        db.AddTermin(r);
    }

    struct Case {
        TKalRec rec;
        bool present;
    };
    const Case cases[] = {
        {Rec(5, 3, 2026, "09:30", "Zahnarzt"), true},
        {Rec(5, 3, 2026, "09:45", "Zahnarzt"), false}, // other time
        {Rec(5, 3, 2026, "     ", "Zahnarzt"), false}, // no time
        {Rec(5, 3, 2025, "09:30", "Zahnarzt"), false}, // other year
        {Rec(5, 3, 2026, "09:30", "zahnarzt"), false}, // other text
        {Rec(24, 12, 0, "     ", "Heiligabend"), true},
        {Rec(24, 12, 2026, "     ", "Heiligabend"), false}, // one-off is not the yearly one
        {Rec(1, 0, 0, "     ", "Miete"), true},
        {Rec(6, 3, 2026, "     ", "geloescht"), false},
        {Rec(7, 3, 2026, "     ", "Quittiert"), true},
        {Rec(8, 3, 2026, "10:00", "Geheimtreffen"), true},
    };
    std::vector<TKalRec> recs;
    for (const Case& c : cases) {
        recs.push_back(c.rec);
    }
    const std::vector<bool> present = FindPresent(recs, db, "pw");
    // The loop indexes present by the positions of recs, so a shorter answer has to end the test
    // here.
    ASSERT_EQ(present.size(), recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(present[i], cases[i].present) << "case " << i << ": " << recs[i].Text.view();
    }

    // Without the password an enciphered appointment cannot be compared.
    EXPECT_FALSE(FindPresent({Rec(8, 3, 2026, "10:00", "Geheimtreffen")}, db, "")[0]);
    EXPECT_TRUE(FindPresent({}, db, "pw").empty());
}
