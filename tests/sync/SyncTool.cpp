// One sync from the command line, for the tests that kill a sync in the middle
// and for the benchmark:
//   mirvalo_synctool DBDIR CALENDAR-URL USER PASSWORD [--etags] [--fingerprint HEX] [--die-at N]
//                    [--die-on STEP:N] [--batch N] [--in-flight N] [--local-batch N]
// --die-at N kills the process (SIGKILL) at the N-th step of the sync, --die-on
// at the N-th step of that name ("fetch", "local", "commit", "put", ...).
// --batch, --in-flight and --local-batch set the engine's MultigetBatch,
// MultigetsInFlight and LocalStepsPerCommit.
// Exit code 0 when the sync succeeded; its message on standard output.
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <cstdio>
#include <signal.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: mirvalo_synctool DBDIR URL USER PASSWORD [--etags] [--fingerprint HEX]\n");
        return 2;
    }
    mirvalo::Timing::Get().openPauseMs = 0;
    mirvalo::TDataBase db;
    db.SetDirectory(args[1].toStdString());
    if (!db.Open(5000)) {
        std::fprintf(stderr, "database cannot be opened\n");
        return 2;
    }
    mirvalo::CalDavAccount account;
    account.CalendarUrl = QUrl(args[2]);
    account.User = args[3];
    account.Password = args[4];
    int dieAt = 0;
    QString dieOn;
    int dieOnCount = 0;
    int batch = 0, inFlight = 0, localBatch = 0;
    for (int i = 5; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--etags")) {
            account.UseSyncCollection = false;
        } else if (args[i] == QLatin1String("--fingerprint") && i + 1 < args.size()) {
            account.AcceptedFingerprint = args[++i].toLatin1();
        } else if (args[i] == QLatin1String("--die-at") && i + 1 < args.size()) {
            dieAt = args[++i].toInt();
        } else if (args[i] == QLatin1String("--die-on") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char(':'));
            dieOn = parts.value(0);
            dieOnCount = parts.value(1).toInt();
        } else if (args[i] == QLatin1String("--batch") && i + 1 < args.size()) {
            batch = args[++i].toInt();
        } else if (args[i] == QLatin1String("--in-flight") && i + 1 < args.size()) {
            inFlight = args[++i].toInt();
        } else if (args[i] == QLatin1String("--local-batch") && i + 1 < args.size()) {
            localBatch = args[++i].toInt();
        }
    }
    QNetworkAccessManager nam;
    mirvalo::SyncEngine engine(db, args[1].toStdString(), account, &nam);
    engine.Confirm = [](const mirvalo::SyncQuestion&) { return true; };
    if (batch > 0) {
        engine.MultigetBatch = batch;
    }
    if (inFlight > 0) {
        engine.MultigetsInFlight = inFlight;
    }
    if (localBatch > 0) {
        engine.LocalStepsPerCommit = localBatch;
    }
    int steps = 0;
    int named = 0;
    engine.OnStep = [&](const char* step) {
        if (dieAt > 0 && ++steps == dieAt) {
            ::raise(SIGKILL);
        }
        if (dieOnCount > 0 && dieOn == QLatin1String(step) && ++named == dieOnCount) {
            ::raise(SIGKILL);
        }
    };
    int code = 1;
    QObject::connect(&engine, &mirvalo::SyncEngine::Finished, [&](const mirvalo::SyncReport& r) {
        std::printf("%s\nrequests %d\n", r.Message.toUtf8().constData(), r.Requests);
        code = r.Ok ? 0 : 1;
        app.quit();
    });
    QMetaObject::invokeMethod(
        &engine, [&] { engine.Start(); }, Qt::QueuedConnection);
    app.exec();
    return code;
}
