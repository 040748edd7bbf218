// The start of the program up to a painted calendar, beside a bare Qt window in
// the same run: each iteration starts bench/probe's program as a new process
// (exec, dynamic linking, QApplication, plugins and fonts included) and waits
// for it to end at its first paint. The platform is offscreen unless
// MIRVALO_BENCH_QPA names another (xcb under a running X server).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

std::string ProbePath() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return (QFileInfo(exe).absolutePath() + QStringLiteral("/mirvalo_startup_probe")).toStdString();
}

// Runs the probe once in the given program folder; false when it did not end well.
bool RunProbe(const std::string& probe, const char* mode, const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var(*e);
        if (var.rfind("MIRVALO_HOME=", 0) != 0 && var.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            env.push_back(var);
        }
    }
    const QByteArray qpa = qgetenv("MIRVALO_BENCH_QPA");
    env.push_back("QT_QPA_PLATFORM=" + (qpa.isEmpty() ? std::string("offscreen") : qpa.toStdString()));
    env.push_back("MIRVALO_HOME=" + home);
    std::vector<char*> envp;
    for (std::string& v : env) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = probe;
    std::string arg1 = mode;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The probe and a program folder of its own. The first start of each mode
// creates what it needs (the database files); the timed ones find them, as
// every start after the first does.
struct ProbeHome {
    std::string probe = ProbePath();
    QTemporaryDir home;
    std::string folder = home.path().toStdString() + "/";

    bool Run(const char* mode) const { return RunProbe(probe, mode, folder); }
    bool Prepare(benchmark::State& state, std::initializer_list<const char*> modes) const {
        for (const char* mode : modes) {
            if (!Run(mode)) {
                state.SkipWithError(("the probe did not run: " + probe).c_str());
                return false;
            }
        }
        return true;
    }
};

void StartupCase(benchmark::State& state, const char* mode) {
    const ProbeHome probe;
    if (!probe.Prepare(state, {mode})) {
        return;
    }
    for (auto _ : state) {
        if (!probe.Run(mode)) {
            state.SkipWithError("the probe failed");
            return;
        }
    }
}

void BM_StartupBareQtWindow(benchmark::State& state) {
    StartupCase(state, "bare");
}
void BM_StartupToPaintedCalendar(benchmark::State& state) {
    StartupCase(state, "mirvalo");
}

// Both sides in turns within one run (the order swapped every time), so that a
// machine that gets busier or quieter meanwhile moves both alike: the medians of
// each side and their ratio, the figure the start is judged by.
void BM_StartupBesideBareWindow(benchmark::State& state) {
    const ProbeHome probe;
    if (!probe.Prepare(state, {"mirvalo", "bare"})) {
        return;
    }
    std::vector<double> bare;
    std::vector<double> program;
    const auto timed = [&](const char* mode, std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = probe.Run(mode);
        into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return ok;
    };
    bool bareFirst = true;
    for (auto _ : state) {
        const bool ok = bareFirst ? timed("bare", bare) && timed("mirvalo", program)
                                  : timed("mirvalo", program) && timed("bare", bare);
        if (!ok) {
            state.SkipWithError("the probe failed");
            return;
        }
        bareFirst = !bareFirst;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const double b = median(bare);
    const double m = median(program);
    state.counters["bare_ms"] = b;
    state.counters["mirvalo_ms"] = m;
    state.counters["ratio"] = b > 0 ? m / b : 0;
}

BENCHMARK(BM_StartupBareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupToPaintedCalendar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupBesideBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
