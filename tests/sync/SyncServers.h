#pragma once
// CalDAV servers for the sync tests: Radicale (with an htpasswd user, over HTTP
// or HTTPS with a certificate made here) and Xandikos, each on 127.0.0.1 with a
// free port and a folder of its own, stopped by process id. The other device
// is python3-caldav (phone.py).
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>

namespace mirvalo::test {

class DavServer {
public:
    enum class Kind { Radicale, Xandikos };
    // Null (with the reason in *why) when the server cannot be started.
    static std::unique_ptr<DavServer> Start(Kind kind, bool https, std::string* why);
    ~DavServer();

    QUrl Base() const { return base_; }
    QUrl CalendarUrl() const { return calendar_; }
    QString User() const { return QStringLiteral("anna"); }
    QString Password() const { return QStringLiteral("geheim-123"); }
    QByteArray Fingerprint() const { return fingerprint_; }
    QString CertFile() const { return dir_.path() + QStringLiteral("/cert.pem"); }
    QString StorageFolder() const { return dir_.path() + QStringLiteral("/storage"); }
    // A new certificate and key; the server is restarted with them.
    bool ChangeCertificate();
    // Runs phone.py with a command; its standard output. Fails the test on error.
    QByteArray Phone(const QStringList& args, const QByteArray& input = {}) const;

private:
    DavServer() = default;
    bool Launch(std::string* why);
    bool LaunchOnce(std::string* why, bool* portTaken);
    bool MakeCertificate(std::string* why);
    void Stop();

    Kind kind_ = Kind::Radicale;
    bool https_ = false;
    QTemporaryDir dir_;
    int port_ = 0;
    QUrl base_;
    QUrl calendar_;
    QByteArray fingerprint_;
    std::unique_ptr<QProcess> process_;
};

// Runs the event loop until done() or the time-out (false then).
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

} // namespace mirvalo::test
