#pragma once
// A proxy in front of a test server (faultproxy.py) that answers chosen
// requests with a status, holds them without an answer, or closes the socket
// in the middle of one; or plays a server without sync-collection. Started on
// a free port, stopped by process id.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>

namespace mirvalo::test {

struct Fault {
    QString Method;                            // empty: any
    QString Path;                              // part of the path; empty: any
    QString Body;                              // part of the request body; empty: any
    int Nth = 0;                               // the n-th matching request; 0: every one
    QString Action = QStringLiteral("status"); // "status", "stall", "drop"
    int Status = 500;
    QString Answer;          // the body of a status answer (XML when it starts with "<?xml")
    bool Compressed = false; // "drop": the answer as compressed as the server sent it
};

class FaultProxy {
public:
    // Null (with the reason) when it cannot be started.
    static std::unique_ptr<FaultProxy> Start(const QUrl& upstream, std::string* why);
    ~FaultProxy();

    // The upstream address with the proxy's port.
    QUrl Via(const QUrl& upstreamUrl) const;
    // Replaces the faults (counters and the log start again).
    void Set(const std::vector<Fault>& faults, bool noSyncCollection = false, int noSyncStatus = 403);
    void Clear() { Set({}); }
    // One line per request since the last Set: METHOD PATH STATUS-or-fault.
    QStringList Log() const;

private:
    FaultProxy() = default;
    QTemporaryDir dir_;
    int port_ = 0;
    std::unique_ptr<QProcess> process_;
};

} // namespace mirvalo::test
