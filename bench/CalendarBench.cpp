// A twelve-month calendar window over 100,000 and 999,999 appointments of both
// mixes: one navigation step (a year forward or back) reloads the year and
// repaints the whole grid. Runs offscreen; the time is next to the sequential
// read of kalender.db.
#include "BenchDb.h"

#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

void BM_CalendarYearStep(benchmark::State& state) {
    EnsureBenchApplication();
    const std::string dbDir = BenchDatabase(SizeArg(state), MixArg(state));
    QTemporaryDir home;
    qputenv("MIRVALO_HOME", home.path().toUtf8());
    ResetProgramFolder();
    {
        TIniFile ini(home.path() + QStringLiteral("/Mirvalo.ini"));
        ini.WriteString(QStringLiteral("Defaults"), QStringLiteral("db_path"), QString::fromStdString(dbDir));
        ini.WriteBool(QStringLiteral("Defaults"), QStringLiteral("start_kalender"), false);
    }
    Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(10, 0)));
    auto main = std::make_unique<TMainForm>();
    TKalendForm* cal = main->OpenCalendar(1, 2026, -99, -99, 12);
    QImage canvas(cal->PaintBox()->size(), QImage::Format_RGB32);
    // One painter for all steps: the painter Qt sets up for each paint event
    // (about 1.5 KB) is Qt's own cost of any painting, not the step's.
    QPainter p(&canvas);
    // The steady state: both years seen, the lists and caches grown.
    for (int i = 0; i < 2; ++i) {
        cal->MenuJahrPlus1Click();
        cal->PaintBoxPaint(p);
        cal->MenuJahrMinus1Click();
        cal->PaintBoxPaint(p);
    }
    bool forward = true;
    const auto step = [&] {
        if (forward) {
            cal->MenuJahrPlus1Click();
        } else {
            cal->MenuJahrMinus1Click();
        }
        forward = !forward;
        cal->PaintBoxPaint(p);
        return static_cast<int>(cal->DisplayYear());
    };
    // A step there and back first: the lists have grown to both years, so the
    // counters show a step in the steady state even when only one is timed.
    step();
    step();
    MeasureAgainstFloor(state, {dbDir + "kalender.db"}, step);
    main.reset();
    Clock::Release();
    qunsetenv("MIRVALO_HOME");
    ResetProgramFolder();
}
BENCHMARK(BM_CalendarYearStep)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// The painting alone, for scale.
void BM_CalendarPaintTwelveMonths(benchmark::State& state) {
    EnsureBenchApplication();
    Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(10, 0)));
    TKalendForm cal(nullptr, 1, 2026, -99, -99, 12);
    QImage canvas(cal.PaintBox()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&canvas);
        cal.PaintBoxPaint(p);
    }
    Clock::Release();
}
BENCHMARK(BM_CalendarPaintTwelveMonths)->Unit(benchmark::kMillisecond);

} // namespace
