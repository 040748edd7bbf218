/*
 * Checks that appointment lists store records without their memo text, that moving one list into
 * another keeps the order, and that record strings are cut to their field width.
 */
#include "store/KalRec.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(TKalRecList, ListedCopiesHaveNoMemoButKeepTheMemoId) {
    TKalRecList list;
    TKalRec r;
    r.Memo = "Notiz";
    r.MemoId = 17;
    list.Add(r);
    TKalRec got;
    list.Get(0, got);
    EXPECT_TRUE(got.Memo.empty());
    EXPECT_EQ(got.MemoId, 17);
    list.Put(0, r);
    EXPECT_TRUE(list[0].Memo.empty());
}

TEST(TKalRecList, AddAllAppendsInOrderAndEmptiesTheSource) {
    TKalRecList mine, other;
    TKalRec r;
    r.KalId = 1;
    mine.Add(r);
    for (int id : {5, 3, 9}) {
        r.KalId = id;
        other.Add(r);
    }
    mine.AddAll(other);
    EXPECT_EQ(other.Count(), 0);
    ASSERT_EQ(mine.Count(), 4);
    EXPECT_EQ(mine[1].KalId, 5);
    EXPECT_EQ(mine[3].KalId, 9);
    // mine held 1, 5, 3, 9; deleting index 0 moves the rest up.
    mine.Delete(0);
    EXPECT_EQ(mine[0].KalId, 5);
}

TEST(ShortString, ValuesAreCutToTheFieldWidth) {
    TKalRec r;
    r.Text = std::string(100, 'x');
    // Nine characters: the last one is dropped.
    r.Secret = "123456789";
    EXPECT_EQ(r.Text.size(), 80u);
    EXPECT_EQ(r.Secret, "12345678");
}
