// List windows over the generated database of 100,000 appointments: a list of
// every appointment (the empty text search) beside the selection alone, sorting
// it by each column, a band over a whole calendar year beside one year
// selection, and printing 10,000 rows with memos beside writing the same bytes.
#include "BenchDb.h"

#include "app/MainForm.h"
#include "calendar/Band.h"
#include "dates/Holidays.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "views/ListForm.h"
#include "views/PrintLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

constexpr int kAppointments = 100000;

// A main window on the generated database, in a program folder of its own.
class BenchProgram {
public:
    // The order matters: the environment variable, the ini file and the fixed clock are all in
    // place before the main window is constructed, so its constructor already runs under them.
    BenchProgram() {
        EnsureBenchApplication();
        qputenv("MIRVALO_HOME", home_.path().toUtf8());
        ResetProgramFolder();
        {
            TIniFile ini(home_.path() + QStringLiteral("/Mirvalo.ini"));
            ini.WriteString(QStringLiteral("Defaults"), QStringLiteral("db_path"),
                            QString::fromStdString(BenchDatabase(kAppointments)));
            ini.WriteBool(QStringLiteral("Defaults"), QStringLiteral("start_kalender"), false);
        }
        // A fixed time keeps runs on different days comparable.
        Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(10, 0)));
        main = std::make_unique<TMainForm>();
    }
    ~BenchProgram() {
        // The window has to go first. Members are destroyed in reverse order of declaration, so
        // without this reset home_ would remove its folder while the window still existed.
        main.reset();
        Clock::Release();
        qunsetenv("MIRVALO_HOME");
        ResetProgramFolder();
    }
    std::unique_ptr<TMainForm> main;

private:
    QTemporaryDir home_;
};

double Seconds(const std::function<void()>& op) {
    QElapsedTimer t;
    t.start();
    op();
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Reports the selection alone, measured between the iterations, and the ratio.
void BM_ListOfEveryAppointment(benchmark::State& state) {
    BenchProgram program;
    const TKalRec all = TKalRec::Template();
    double selection = 0;
    double list = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs while the benchmark's timer is paused, so the selection adds to its own total but
        // not to the reported time. Taking it in every iteration exposes both measurements to the
        // same machine load.
        selection += Seconds([&] { benchmark::DoNotOptimize(program.main->DataBase().SelectTermine(all).Count()); });
        state.ResumeTiming();
        list += Seconds([&] {
            TListForm* w = program.main->OpenSearchList(all, kListText, {});
            rows = w->Entries().Count();
            // The row count is read before this because the entries belong to the window. Closing
            // the window counts as part of the list's time.
            delete w;
        });
    }
    state.counters["selection_ms"] = selection * 1000 / static_cast<double>(state.iterations());
    // Both are totals over the same iterations, so their quotient needs no averaging: 50 ms of
    // list time against 20 ms of selection gives 2.5.
    state.counters["x_selection"] = list / selection;
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListOfEveryAppointment)->Unit(benchmark::kMillisecond);

void BM_SortListByColumn(benchmark::State& state) {
    BenchProgram program;
    TListForm* w = program.main->OpenSearchList(TKalRec::Template(), kListText, {});
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The same window is clicked on the same column each time, so from the second iteration on
        // the sort starts from the order the previous click left, not from the order the list
        // opened with.
        w->ListViewColumnClick(column);
    }
    state.counters["rows"] = w->Entries().Count();
    delete w;
}
BENCHMARK(BM_SortListByColumn)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_BandOverAWholeYear(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kAppointments);
    TCalendarView view;
    view.DisplayYear = 2026;
    view.FirstMonth = 1;
    view.MonthCount = 12;
    TDayMarks marks;
    TFeierRecList none;
    // The holiday list is left empty, so the marks come from the year's appointments alone.
    ComputeDayMarks(marks, none, db.SelectTermine(YearTemplate(2026, '*', '*')), 2026);
    const TBand band = SampleBand(36, 60, 12 * 245, 60 + 7 * 25, view, marks);
    double yearSelection = 0;
    double bandTime = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        yearSelection +=
            Seconds([&] { benchmark::DoNotOptimize(db.SelectTermine(YearTemplate(2026, '*', '*')).Count()); });
        state.ResumeTiming();
        bandTime += Seconds([&] {
            // A new list per iteration keeps rows from piling up across iterations. Sorting by
            // date is timed together with the collecting.
            TKalRecList list;
            CollectBandAppointments(db, band, '*', '*', list);
            list.SortByDate();
            rows = list.Count();
        });
    }
    state.counters["days"] = static_cast<double>(band.days.size());
    state.counters["rows"] = rows;
    state.counters["year_selection_ms"] = yearSelection * 1000 / static_cast<double>(state.iterations());
    state.counters["x_year_selection"] = bandTime / yearSelection;
}
BENCHMARK(BM_BandOverAWholeYear)->Unit(benchmark::kMillisecond);

// 10,000 rows with memos and contacts, as a list window would hold them.
void BM_Print10000RowsWithMemos(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kAppointments);
    TKalRec t = TKalRec::Template();
    t.Memo = "# #";
    TKalRecList rows;
    const TKalRecList& withMemo = db.SelectTermine(t);
    // Stops at 10,000 rows or at the end of the selection, whichever comes first; the "rows"
    // counter reports how many were really taken.
    for (int i = 0; i < withMemo.Count() && rows.Count() < 10000; ++i) {
        rows.Add(withMemo[i]);
    }
    ListParams params;
    params.Kind = kListText;
    PrintOptions options;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Only the building of the print text is timed; nothing is sent to a printer. Its length
        // is kept for the "bytes" counter.
        const std::string text = BuildPrintText(params, rows, options, db, kBenchPassword);
        bytes = text.size();
    }
    state.counters["rows"] = rows.Count();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Print10000RowsWithMemos)->Unit(benchmark::kMillisecond);

// The floor of the case above: writing a block of the same size to a file.
void BM_WriteSamePrintBytes(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string block(static_cast<std::size_t>(state.range(0)), 'x');
    const QByteArray path = (dir.path() + QStringLiteral("/p")).toLocal8Bit();
    for (auto _ : state) {
        // O_TRUNC empties the file on every pass, so it stays at one block instead of growing.
        // Opening and closing are timed along with the write, and no flush to disk is requested.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, block.data(), block.size()));
        ::close(fd);
    }
}
// The size is a constant, not taken from the case above; compare it with that case's "bytes"
// counter when the print text changes.
BENCHMARK(BM_WriteSamePrintBytes)->Arg(2500000)->Unit(benchmark::kMillisecond);

} // namespace
