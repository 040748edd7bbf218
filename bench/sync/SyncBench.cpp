// The CalDAV sync beside vdirsyncer, on the same Radicale calendar of 10,000
// events in the same run: the first sync into an empty database, and a sync
// with nothing changed (one request; the CPU time is this program's own).
// Radicale is started here on 127.0.0.1 with a free port and a folder of its
// own, and stopped by process id. Run: ./build/bench/mirvalo_sync_bench
//
// Radicale keeps a cache per collection (.Radicale.cache: each item parsed,
// and its history for sync tokens) that it fills on the first request touching
// an item, with synced file writes per item. Every first sync, ours and
// vdirsyncer's, is therefore timed twice from the same server state: /cold
// with that cache removed just before (as after the files were written into
// the folder), /warm with the items cached (a server that has answered before).
#include "SyncServers.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

constexpr int kEvents = 10000;

DavServer& Server() {
    static std::unique_ptr<DavServer> server = [] {
        std::string why;
        auto s = DavServer::Start(DavServer::Kind::Radicale, false, &why);
        if (!s) {
            std::fprintf(stderr, "Radicale: %s\n", why.c_str());
            std::exit(1);
        }
        // The events go straight into Radicale's folder: uploading them one by
        // one would take longer than everything measured here.
        const QString folder = s->StorageFolder() + QStringLiteral("/collection-root/anna/kalender/");
        for (int i = 0; i < kEvents; ++i) {
            QFile f(folder + QStringLiteral("ev-%1.ics").arg(i, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            const int day = 1 + i % 28;
            const int month = 1 + (i / 28) % 12;
            QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//DE\r\nBEGIN:VEVENT\r\nUID:ev-" +
                             QByteArray::number(i) + "\r\nDTSTAMP:20270101T000000Z\r\n";
            ics += QStringLiteral("DTSTART:2027%1%2T%3Z\r\n")
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(day, 2, 10, QLatin1Char('0'))
                       .arg((8 + i % 9) * 10000, 6, 10, QLatin1Char('0'))
                       .toUtf8();
            ics += "DURATION:PT1H\r\nSUMMARY:Termin " + QByteArray::number(i) + "\r\n";
            if (i % 3 == 0) {
                ics += "DESCRIPTION:Notiz zum Termin\\nzweite Zeile\r\nATTENDEE:mailto:bert@example.org\r\n";
            }
            if (i % 2 == 0) {
                ics += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n";
            }
            ics += "END:VEVENT\r\nEND:VCALENDAR\r\n";
            f.write(ics);
        }
        return s;
    }();
    return *server;
}

QString CacheFolder() {
    return Server().StorageFolder() + QStringLiteral("/collection-root/anna/kalender/.Radicale.cache");
}

struct SyncRun {
    bool ok = false;
    int requests = 0;
    double cpuMs = 0;
    // Wall time of the phases: listing the changes, fetching the events, the
    // decisions with the local changes and the writes to the server.
    double listMs = 0, fetchMs = 0, localMs = 0;
    QString message;
};

SyncRun RunSync(TDataBase& db, const std::string& dir, QNetworkAccessManager& nam) {
    CalDavAccount account;
    account.CalendarUrl = Server().CalendarUrl();
    account.User = Server().User();
    account.Password = Server().Password();
    account.TimeoutMs = 600000;
    SyncEngine engine(db, dir, account, &nam);
    engine.Confirm = [](const SyncQuestion&) { return true; };
    SyncRun run;
    QElapsedTimer wall;
    qint64 fetchAt = -1, decideAt = -1;
    engine.OnStep = [&](const char* step) {
        if (fetchAt < 0 && std::strcmp(step, "fetch") == 0) {
            fetchAt = wall.elapsed();
        } else if (decideAt < 0 && std::strcmp(step, "decide") == 0) {
            decideAt = wall.elapsed();
        }
    };
    bool done = false;
    QObject::connect(&engine, &SyncEngine::Finished, [&](const SyncReport& r) {
        run.ok = r.Ok;
        run.requests = r.Requests;
        run.message = r.Message;
        done = true;
    });
    QEventLoop loop;
    QObject::connect(&engine, &SyncEngine::Finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    const std::clock_t cpu = std::clock();
    wall.start();
    engine.Start();
    if (!done) {
        loop.exec();
    }
    run.cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    const auto end = static_cast<double>(wall.elapsed());
    const double decide = decideAt < 0 ? end : static_cast<double>(decideAt);
    const double fetch = fetchAt < 0 ? decide : static_cast<double>(fetchAt);
    run.listMs = fetch;
    run.fetchMs = decide - fetch;
    run.localMs = end - decide;
    return run;
}

// Items cached by the server: an untimed first sync fills the cache when it is
// not complete.
void WarmServer(QNetworkAccessManager& nam) {
    if (QDir(CacheFolder() + QStringLiteral("/item")).entryList(QDir::Files).size() >= kEvents) {
        return;
    }
    QTemporaryDir dir;
    TDataBase db;
    db.SetDirectory(dir.path().toStdString() + "/");
    db.Open(5000);
    RunSync(db, dir.path().toStdString(), nam);
}

void ServerState(bool warm, QNetworkAccessManager& nam) {
    if (warm) {
        WarmServer(nam);
    } else {
        QDir(CacheFolder()).removeRecursively();
    }
}

void BM_FirstSync10000FromRadicale(benchmark::State& state) {
    Server();
    QNetworkAccessManager nam;
    Timing::Get().openPauseMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ServerState(state.range(0) == 1, nam);
        state.ResumeTiming();
        QTemporaryDir dir;
        TDataBase db;
        db.SetDirectory(dir.path().toStdString() + "/");
        db.Open(5000);
        const SyncRun run = RunSync(db, dir.path().toStdString(), nam);
        if (!run.ok) {
            state.SkipWithError(run.message.toStdString().c_str());
            return;
        }
        state.counters["requests"] = run.requests;
        state.counters["cpu_ms"] = run.cpuMs;
        state.counters["list_ms"] = run.listMs;
        state.counters["fetch_ms"] = run.fetchMs;
        state.counters["local_ms"] = run.localMs;
    }
}

void BM_NoChangeSync10000(benchmark::State& state) {
    Server();
    QNetworkAccessManager nam;
    Timing::Get().openPauseMs = 0;
    QTemporaryDir dir;
    TDataBase db;
    db.SetDirectory(dir.path().toStdString() + "/");
    db.Open(5000);
    RunSync(db, dir.path().toStdString(), nam);
    double cpu = 0;
    int requests = 0;
    for (auto _ : state) {
        const SyncRun run = RunSync(db, dir.path().toStdString(), nam);
        cpu += run.cpuMs;
        requests = run.requests;
    }
    state.counters["requests"] = requests;
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

// vdirsyncer syncing the same calendar into a folder.
void BM_VdirsyncerFirstAndNoChangeSync(benchmark::State& state) {
    Server();
    QNetworkAccessManager nam;
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/config");
    QDir().mkpath(dir.path() + QStringLiteral("/local"));
    QFile f(config);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n\n[pair cal]\na = \"remote\"\nb = \"local\"\n"
                           "collections = null\n\n[storage remote]\ntype = \"caldav\"\nurl = \"%2\"\n"
                           "username = \"%3\"\npassword = \"%4\"\n\n[storage local]\ntype = \"filesystem\"\n"
                           "path = \"%1/local/\"\nfileext = \".ics\"\n")
                .arg(dir.path(), Server().CalendarUrl().toString(), Server().User(), Server().Password())
                .toUtf8());
    f.close();
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/vdirsyncer"), QStringList{QStringLiteral("-c"), config} + args);
        p.write("y\ny\ny\n");
        p.closeWriteChannel();
        QElapsedTimer t;
        t.start();
        p.waitForFinished(1800000);
        return std::pair<qint64, int>(t.elapsed(), p.exitCode());
    };
    run({QStringLiteral("discover")});
    ServerState(state.range(0) == 1, nam);
    for (auto _ : state) {
        const auto first = run({QStringLiteral("sync")});
        const auto again = run({QStringLiteral("sync")});
        state.counters["first_ms"] = static_cast<double>(first.first);
        state.counters["nochange_ms"] = static_cast<double>(again.first);
        state.counters["exit"] = first.second + again.second;
        state.SetIterationTime(static_cast<double>(first.first) / 1000.0);
    }
    state.counters["files"] =
        static_cast<double>(QDir(dir.path() + QStringLiteral("/local")).entryList(QDir::Files).size());
}

// Registered in the order they run: each of our first syncs right beside
// vdirsyncer's from the same server state.
BENCHMARK(BM_FirstSync10000FromRadicale)
    ->ArgName("warm")
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VdirsyncerFirstAndNoChangeSync)
    ->ArgName("warm")
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_FirstSync10000FromRadicale)
    ->ArgName("warm")
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VdirsyncerFirstAndNoChangeSync)
    ->ArgName("warm")
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_NoChangeSync10000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
