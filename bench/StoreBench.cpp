// The record operations of the appointment store at 100,000 appointments, each
// next to the sequential read of the file it scans.
#include "BenchDb.h"

#include "store/RecordFormat.h"

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

constexpr int kAppointments = 100000;

std::string MemoOf(int chunks) {
    std::string memo;
    while (static_cast<int>(memo.size()) < chunks * kMemoChunkLen - 10) {
        memo += "Bitte Unterlagen mitbringen.\r\n";
    }
    memo.resize(static_cast<std::size_t>(chunks * kMemoChunkLen - 10));
    return memo;
}

// An appointment with a memo about in the middle of the file.
TKalRec MiddleWithMemo(TDataBase& db) {
    TKalRec t = TKalRec::Template();
    t.Memo = "# #";
    const TKalRecList& withMemo = db.SelectTermine(t);
    TKalRec rec;
    withMemo.Get(withMemo.Count() / 2, rec);
    return rec;
}

// Appends one appointment with a memo of two chunks: three ids from next_id.db
// (each opened exclusively), one record and two chunks. Nothing is scanned, so
// there is no floor to read between the adds.
TKalRec NewAppointment() {
    TKalRec rec;
    rec.Day = 10, rec.Month = 5, rec.Year = 2026;
    rec.Time = "09:30";
    rec.EndTime = "     ";
    rec.Text = "Neuer Termin";
    rec.Owner = kBenchUser;
    rec.Memo = MemoOf(2);
    return rec;
}

void BM_AddTermin(benchmark::State& state) {
    TDataBase& db = OpenWorkingCopy(kAppointments);
    const TKalRec rec = NewAppointment();
    MeasureAgainstFloor(state, {}, [&] {
        TKalRec r = rec;
        db.AddTermin(r);
        return 1;
    });
}
BENCHMARK(BM_AddTermin)->Unit(benchmark::kMicrosecond);

// The same add inside a Bulk scope: the files reach the disk once at the end
// instead of after every add, so the difference to BM_AddTermin is the price of
// putting each add on the disk (the locks are taken in both).
void BM_AddTerminInBulk(benchmark::State& state) {
    TDataBase& db = OpenWorkingCopy(kAppointments);
    const TKalRec rec = NewAppointment();
    TDataBase::Bulk bulk(db);
    MeasureAgainstFloor(state, {}, [&] {
        TKalRec r = rec;
        db.AddTermin(r);
        return 1;
    });
}
BENCHMARK(BM_AddTerminInBulk)->Unit(benchmark::kMicrosecond);

void BM_ReadTerminWithMemo(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kAppointments);
    const TKalRec target = MiddleWithMemo(db);
    MeasureAgainstFloor(state, {db.MemoFileName()}, [&] {
        TKalRec r;
        r.RecNo = target.RecNo;
        return db.ReadTermin(r) ? static_cast<int>(r.Memo.size()) : -1;
    });
}
BENCHMARK(BM_ReadTerminWithMemo)->Unit(benchmark::kMillisecond);

// Rewrites one appointment, its memo alternately growing to four chunks and
// shrinking to one: every rewrite scans memo.db for the chain.
void BM_UpdateTerminMemoGrowShrink(benchmark::State& state) {
    TDataBase& db = OpenWorkingCopy(kAppointments);
    TKalRec rec = MiddleWithMemo(db);
    const std::string longMemo = MemoOf(4);
    const std::string shortMemo = MemoOf(1);
    bool grow = true;
    MeasureAgainstFloor(state, {db.MemoFileName()}, [&] {
        rec.Memo = grow ? longMemo : shortMemo;
        grow = !grow;
        return db.UpdateTermin(rec) ? 1 : 0;
    });
}
BENCHMARK(BM_UpdateTerminMemoGrowShrink)->Unit(benchmark::kMillisecond);

// Acknowledging and re-activating one appointment with a memo: three columns of
// its line, then the state of its chunks (a scan of memo.db).
void BM_SetTerminState(benchmark::State& state) {
    TDataBase& db = OpenWorkingCopy(kAppointments);
    TKalRec rec = MiddleWithMemo(db);
    rec.AckDate = "10.05.2026 12:00";
    rec.Modifier = kBenchUser;
    MeasureAgainstFloor(state, {db.MemoFileName()}, [&] {
        rec.State = rec.State == 'Q' ? 'A' : 'Q';
        return db.SetTerminState(rec) ? 1 : 0;
    });
}
BENCHMARK(BM_SetTerminState)->Unit(benchmark::kMillisecond);

void BM_ReadMemo(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kAppointments);
    const std::int32_t memoId = MiddleWithMemo(db).MemoId;
    MeasureAgainstFloor(state, {db.MemoFileName()}, [&] { return static_cast<int>(db.ReadMemo(memoId).size()); });
}
BENCHMARK(BM_ReadMemo)->Unit(benchmark::kMillisecond);

} // namespace
