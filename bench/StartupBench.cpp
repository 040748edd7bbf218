// The start of the program up to a painted calendar, beside a bare Qt window in
// the same run: each iteration starts bench/probe's program as a new process
// (exec, dynamic linking, QApplication, plugins and fonts included) and waits
// for it to end at its first paint. The platform is offscreen unless
// MIRVALO_BENCH_QPA names another (xcb under a running X server).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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

void StartupCase(benchmark::State& state, const char* mode) {
    const std::string probe = ProbePath();
    QTemporaryDir home;
    const std::string folder = home.path().toStdString() + "/";
    // The first start creates the database files; the timed ones find them, as
    // every start after the first does.
    if (!RunProbe(probe, mode, folder)) {
        state.SkipWithError(("the probe did not run: " + probe).c_str());
        return;
    }
    for (auto _ : state) {
        if (!RunProbe(probe, mode, folder)) {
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

BENCHMARK(BM_StartupBareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupToPaintedCalendar)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
