// The hash of an appointment's mapped content is kept in the sync state of
// every synced appointment: it must stay the same from one version of the
// program to the next, or every appointment would look changed here.
#include "store/KalRec.h"
#include "sync/EventMapping.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(RecordHash, StaysAsStoredInTheSyncState) {
    TKalRec timed;
    timed.Day = 7;
    timed.Month = 3;
    timed.Year = 2027;
    timed.Time = "09:30";
    timed.EndDay = 7;
    timed.EndMonth = 3;
    timed.EndYear = 2027;
    timed.EndTime = "10:45";
    timed.RemindBefore = 2;
    timed.Text = "Besprechung  ";
    timed.Memo = "Notiz\r\nzweite Zeile \r\n";
    TKalRec allDay;
    allDay.Day = 31;
    allDay.Month = 12;
    allDay.Year = 1999;
    allDay.Time = "     ";
    allDay.EndTime = "     ";
    allDay.RemindBefore = 65535;
    allDay.Text = "Silvester";
    TKalRec empty;
    EXPECT_EQ(RecordHash(timed), "4b86ebe29826538a1395cb3dea45f18ed449fba393369a50ccbe7aa6e514e833");
    EXPECT_EQ(RecordHash(allDay), "90864370c5e6e40a3ffa1ac2ed62c79fd050d8a8076864b2fe30960595d7ed4f");
    EXPECT_EQ(RecordHash(empty), "2aaab64b75924de635ad2a5faf6458ebc7758b607c4c2775621115e0dad4e596");
    // Only the mapped content counts: the state, owner and ids do not.
    TKalRec other = timed;
    other.State = 'Q';
    other.Owner = "bert";
    other.KalId = 42;
    EXPECT_EQ(RecordHash(other), RecordHash(timed));
    other.Text = "Besprechung!";
    EXPECT_NE(RecordHash(other), RecordHash(timed));
}
