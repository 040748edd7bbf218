// The reminder at start over 100,000 (and 999,999) appointments: from the start timer's tick to
// the window shown (special days, the reminder selection, the rows), next to the
// reminder selection alone. Works on a copy, since the selection may re-activate
// acknowledged appointments. Runs offscreen.
#include "BenchDb.h"

#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "views/ReminderForm.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

std::string WorkingFolder(int appointments) {
    const std::string& kal = OpenWorkingCopy(appointments).KalFileName();
    return kal.substr(0, kal.find_last_of('/') + 1);
}

void BM_ReminderSelection(benchmark::State& state) {
    TDataBase& db = OpenWorkingCopy(static_cast<int>(state.range(0)));
    Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(10, 0)));
    MeasureAgainstFloor(state, {db.KalFileName()}, [&] {
        TKalRec t = TKalRec::Template();
        t.DaysAway = 1;
        return db.SelectTermine(t).Count();
    });
    Clock::Release();
}
BENCHMARK(BM_ReminderSelection)->Arg(100000)->Arg(999999)->Unit(benchmark::kMillisecond);

void BM_ReminderWindowShown(benchmark::State& state) {
    EnsureBenchApplication();
    const std::string dbDir = WorkingFolder(static_cast<int>(state.range(0)));
    QTemporaryDir home;
    qputenv("MIRVALO_HOME", home.path().toUtf8());
    ResetProgramFolder();
    {
        TIniFile ini(home.path() + QStringLiteral("/Mirvalo.ini"));
        ini.BeginUpdate();
        ini.WriteString(QStringLiteral("Defaults"), QStringLiteral("db_path"), QString::fromStdString(dbDir));
        ini.WriteBool(QStringLiteral("Defaults"), QStringLiteral("start_kalender"), false);
        ini.WriteBool(QStringLiteral("BesondReminder"), QStringLiteral("besondremind"), state.range(1) != 0);
        ini.EndUpdate();
    }
    Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(10, 0)));
    auto main = std::make_unique<TMainForm>();
    main->SetActivePassword(kBenchPassword);
    MeasureAgainstFloor(state, {dbDir + "kalender.db"}, [&] {
        TReminderForm form(main.get(), kReminderDue);
        form.show(); // runs FormShow
        QCoreApplication::processEvents();
        const int rows = form.ListView()->model()->rowCount();
        form.close();
        return rows;
    });
    main.reset();
    Clock::Release();
    qunsetenv("MIRVALO_HOME");
    ResetProgramFolder();
}
// Arguments: the number of appointments; the special-day reminder off (0) or on (1).
BENCHMARK(BM_ReminderWindowShown)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({999999, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
