// The editing windows over the generated database of 100,000 appointments and
// 10,000 contacts: opening the contact list with every contact listed and the
// link check done, and storing one new appointment with a 1,000-character memo
// beside the raw write of the same bytes.
#include "BenchDb.h"

#include "contacts/KontListForm.h"
#include "store/RecordFormat.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

constexpr int kAppointments = 100000;

// The window as the user meets it after "&Suchen" with empty filters and a click
// on the link check: categories (filled as the window opens), all active contacts
// in the table, the "V" column.
void BM_ContactWindowAllWithLinkCheck(benchmark::State& state) {
    EnsureBenchApplication();
    TDataBase& db = OpenBenchDatabase(kAppointments);
    const std::string dir = BenchDatabase(kAppointments);
    MeasureAgainstFloor(state, {dir + "kontakte.db", dir + "kalender.db"}, [&] {
        TKontListForm list(nullptr, db);
        list.BitBtnSuchenClick();
        list.BitBtnVerknuepfungClick();
        return list.ListView()->model()->rowCount();
    });
}
BENCHMARK(BM_ContactWindowAllWithLinkCheck)->Unit(benchmark::kMillisecond);

std::string Memo1000() {
    std::string memo;
    while (memo.size() < 1000) {
        memo += "Unterlagen f\xFCr den Termin mitbringen.\r\n";
    }
    memo.resize(1000);
    return memo;
}

void BM_StoreNewAppointmentWithMemo1000(benchmark::State& state) {
    TDataBase& db = OpenWorkingCopy(kAppointments);
    TKalRec rec;
    rec.Day = 24, rec.Month = 12, rec.Year = 2026;
    rec.Time = "18:00";
    rec.EndTime = "     ";
    rec.Text = "Bescherung";
    rec.Owner = kBenchUser;
    const std::string memo = Memo1000();
    for (auto _ : state) {
        TKalRec r = rec;
        r.Memo = memo;
        db.AddTermin(r);
    }
}
BENCHMARK(BM_StoreNewAppointmentWithMemo1000)->Unit(benchmark::kMicrosecond);

// The bytes the store writes for that appointment (one record, the memo chunks),
// appended to two files with one write each: the floor of the case above, which
// also allocates three ids from next_id.db.
void BM_RawWriteOfTheSameBytes(benchmark::State& state) {
    QTemporaryDir dir;
    const int chunks = (1000 + kMemoChunkLen - 1) / kMemoChunkLen;
    const std::string record(kKalRecLen, 'x');
    const std::string chunkBytes(static_cast<std::size_t>(chunks * kMemoRecLen), 'y');
    const int kal = ::open((dir.path() + "/k").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int mem = ::open((dir.path() + "/m").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (auto _ : state) {
        benchmark::DoNotOptimize(::write(kal, record.data(), record.size()));
        benchmark::DoNotOptimize(::write(mem, chunkBytes.data(), chunkBytes.size()));
    }
    ::close(kal);
    ::close(mem);
}
BENCHMARK(BM_RawWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
