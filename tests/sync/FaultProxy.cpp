/*
 * Steers the proxy script from the test side through two files in a temporary folder: Set writes
 * the rules, Log reads what the script noted. Start launches the script and learns its port from
 * its output, and Via points a URL at that port. New rules reach the running process through the
 * file, so it is not restarted between two calls of Set.
 */
#include "FaultProxy.h"

#include "SyncServers.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <signal.h>

namespace mirvalo::test {

// The reason is written only on failure, and why must not be null. On an early return the
// destructor of p ends a process that is already running.
std::unique_ptr<FaultProxy> FaultProxy::Start(const QUrl& upstream, std::string* why) {
    std::unique_ptr<FaultProxy> p(new FaultProxy());
    if (!p->dir_.isValid()) {
        *why = "no temporary folder";
        return nullptr;
    }
    p->process_ = std::make_unique<QProcess>();
    p->process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->process_->start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MIRVALO_SYNC_TEST_DIR "/faultproxy.py"), QString::number(upstream.port()),
                        p->dir_.filePath(QStringLiteral("rules.json")), p->dir_.filePath(QStringLiteral("log"))});
    if (!p->process_->waitForStarted(10000)) {
        *why = "proxy did not start";
        return nullptr;
    }
    QByteArray line;
    // The result of the wait is not needed: if the script exits or stays silent, line is empty,
    // toInt gives 0 and the port check below reports it. Pieces are joined, so "40" and then
    // "001\n" give 40001.
    WaitFor(
        [&] {
            line += p->process_->readAllStandardOutput();
            return line.contains('\n') || p->process_->state() != QProcess::Running;
        },
        30000);
    p->port_ = line.trimmed().toInt();
    if (p->port_ <= 0) {
        *why = "proxy gave no port";
        return nullptr;
    }
    return p;
}

FaultProxy::~FaultProxy() {
    // process_ is still null when Start failed on the temporary folder. The script gets 10 seconds
    // to end on SIGTERM before it is killed.
    if (process_ && process_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(10000)) {
            ::kill(static_cast<pid_t>(process_->processId()), SIGKILL);
            process_->waitForFinished(5000);
        }
    }
}

QUrl FaultProxy::Via(const QUrl& upstreamUrl) const {
    QUrl url = upstreamUrl;
    // Only the port changes: with the proxy on 40001, port 5232 becomes 40001, while scheme, host
    // and path stay.
    url.setPort(port_);
    return url;
}

void FaultProxy::Set(const std::vector<Fault>& faults, bool noSyncCollection, int noSyncStatus) {
    QJsonArray rules;
    for (const Fault& f : faults) {
        // These keys are the contract with faultproxy.py; renaming one here needs the same change
        // there.
        rules.append(QJsonObject{{QStringLiteral("method"), f.Method},
                                 {QStringLiteral("path"), f.Path},
                                 {QStringLiteral("body"), f.Body},
                                 {QStringLiteral("nth"), f.Nth},
                                 {QStringLiteral("action"), f.Action},
                                 {QStringLiteral("status"), f.Status},
                                 {QStringLiteral("answer"), f.Answer},
                                 {QStringLiteral("compressed"), f.Compressed}});
    }
    const QJsonObject config{{QStringLiteral("rules"), rules},
                             {QStringLiteral("nosync"), noSyncCollection},
                             {QStringLiteral("nosync_status"), noSyncStatus}};
    // Written whole and renamed, so the proxy never reads half a file; a new
    // generation starts its counters again.
    QFile::remove(dir_.filePath(QStringLiteral("log")));
    // Shared by all proxies of the test process and only counted up, so two calls with equal rules
    // still write different files, say generation 1 and then 2.
    static int generation = 0;
    QSaveFile file(dir_.filePath(QStringLiteral("rules.json")));
    if (file.open(QIODevice::WriteOnly)) {
        QJsonObject tagged = config;
        tagged.insert(QStringLiteral("generation"), ++generation);
        file.write(QJsonDocument(tagged).toJson());
        file.commit();
    }
}

QStringList FaultProxy::Log() const {
    QFile f(dir_.filePath(QStringLiteral("log")));
    // Set deletes the log, so a missing file is normal until the script writes again and counts as
    // no requests.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace mirvalo::test
