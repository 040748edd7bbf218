/*
 * Starts a CalDAV server as a child process in a temporary folder, waits until it really listens,
 * and runs a Python script against it as a second client. Starting goes through an optional
 * certificate, then up to five launches, each on a freshly probed port, and only then is the
 * calendar address known, since it is built from the port. Waiting is done in a nested event loop,
 * so that process events are handled meanwhile. The certificate, the configuration and the stored
 * data share one folder, so a restart finds the same calendars again.
 */
#include "SyncServers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSslCertificate>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#ifdef MIRVALO_SYNC_GTEST
#include <gtest/gtest.h>
#endif
#include <cstdio>
#include <signal.h>
#include <unistd.h>

namespace mirvalo::test {

namespace {

// Port 0 lets the system choose a free port. The probe closes on return, so the port is not
// reserved for the caller.
int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The port was free when it was chosen, but another test's server may have
// taken it since: only a listening socket that the server process itself holds
// counts (the inode of the LISTEN line in /proc/net/tcp among its descriptors).
bool ListensOn(qint64 pid, int port) {
    // This table lists IPv4 sockets only, which is enough because both servers are told to bind to
    // 127.0.0.1.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The table writes ports as four upper-case hex digits after a colon: port 8080 gives ":1F90",
    // port 80 gives ":0050".
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QSet<QString> inodes;
    table.readLine(); // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> f = table.readLine().simplified().split(' ');
        // Field 1 is the local address, field 3 the state and field 9 the inode; a shorter line is
        // skipped before any of them is read.
        if (f.size() > 9 && f[1].endsWith(wanted) && f[3] == "0A") { // 0A: LISTEN
            inodes.insert(QStringLiteral("socket:[%1]").arg(QString::fromLatin1(f[9])));
        }
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        // readlink adds no terminating zero, so the text is built from the returned length. A
        // socket's descriptor links to a text such as "socket:[12345]", the form stored in the
        // set.
        const ssize_t n = ::readlink(fds.filePath(fd).toLocal8Bit().constData(), target, sizeof target);
        if (n > 0 && inodes.contains(QString::fromLatin1(target, static_cast<qsizetype>(n)))) {
            return true;
        }
    }
    return false;
}

bool WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

// The condition is looked at before the deadline, so one that already holds gives true even with a
// time-out of 0.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    // An event loop that sleeps until something happens, looking at the
    // condition every few milliseconds (processEvents with a time would spin).
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The order matters: the server's configuration names the certificate files, and the calendar
// address needs the port that launching settles. On a failure the unique_ptr destroys the
// half-built object, which also stops a process still running.
std::unique_ptr<DavServer> DavServer::Start(Kind kind, bool https, std::string* why) {
    std::unique_ptr<DavServer> s(new DavServer());
    s->kind_ = kind;
    s->https_ = https;
    if (!s->dir_.isValid()) {
        *why = "no temporary folder";
        return nullptr;
    }
    if (https && !s->MakeCertificate(why)) {
        return nullptr;
    }
    if (!s->Launch(why)) {
        return nullptr;
    }
    if (kind == Kind::Radicale) {
        // Radicale starts without a calendar, so one is made through the script; Xandikos creates
        // its own because of --defaults.
        s->calendar_ = s->base_.resolved(QUrl(QStringLiteral("/anna/kalender/")));
        s->Phone({QStringLiteral("mkcal"), QStringLiteral("kalender"), QStringLiteral("Mein Kalender")});
    } else {
        s->calendar_ = s->base_.resolved(QUrl(QStringLiteral("/user/calendars/calendar/")));
    }
    return s;
}

// The address stands in subjectAltName because clients connect by IP and check it there. Without
// -nodes openssl would ask for a passphrase for the key.
bool DavServer::MakeCertificate(std::string* why) {
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir_.path() + QStringLiteral("/key.pem"),
         QStringLiteral("-out"), CertFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *why = "openssl failed: " + openssl.readAllStandardError().toStdString();
        return false;
    }
    const auto certs = QSslCertificate::fromPath(CertFile());
    if (certs.isEmpty()) {
        *why = "no certificate";
        return false;
    }
    // The SHA-256 digest as 64 lower-case hex digits without separators.
    fingerprint_ = certs.first().digest(QCryptographicHash::Sha256).toHex();
    return true;
}

// Only an attempt that reports the port as taken is repeated; any other failure ends at once, with
// its reason left in *why.
bool DavServer::Launch(std::string* why) {
    // A server that finds its port taken (by another test's server, between the
    // probe and its own bind) ends at once: then another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool portTaken = false;
        if (LaunchOnce(why, &portTaken)) {
            return true;
        }
        if (!portTaken) {
            return false;
        }
    }
    return false;
}

// Clears the reason first, so that a success after a failed attempt leaves no old message behind.
bool DavServer::LaunchOnce(std::string* why, bool* portTaken) {
    why->clear();
    port_ = FreePort();
    const QString storage = dir_.path() + QStringLiteral("/storage");
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (kind_ == Kind::Radicale) {
        WriteText(dir_.path() + QStringLiteral("/users"), (User() + QLatin1Char(':') + Password() + "\n").toUtf8());
        QByteArray config = "[server]\nhosts = 127.0.0.1:" + QByteArray::number(port_) + "\n";
        if (https_) {
            config +=
                "ssl = True\ncertificate = " + CertFile().toUtf8() + "\nkey = " + dir_.path().toUtf8() + "/key.pem\n";
        }
        config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + dir_.path().toUtf8() +
                  "/users\nhtpasswd_encryption = plain\n[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = " +
                  storage.toUtf8() + "\n[logging]\nlevel = error\n";
        WriteText(dir_.path() + QStringLiteral("/config"), config);
        process_->start(QStringLiteral("/usr/bin/radicale"),
                        {QStringLiteral("--config"), dir_.path() + QStringLiteral("/config")});
    } else {
        process_->start(QStringLiteral("/usr/bin/xandikos"),
                        {QStringLiteral("-d"), storage, QStringLiteral("--defaults"), QStringLiteral("-l"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_)});
    }
    if (!process_->waitForStarted(10000)) {
        *why = "server did not start";
        return false;
    }
    const qint64 pid = process_->processId();
    // The wait ends when the process has ended or when it listens. So false means 30 seconds
    // passed with neither, and true with a process no longer running means that it ended by
    // itself.
    const bool up = WaitFor([&] { return process_->state() != QProcess::Running || ListensOn(pid, port_); }, 30000);
    if (!up || process_->state() != QProcess::Running) {
        *portTaken = up; // it ended by itself: most likely the port was taken
        *why = "server did not listen";
        return false;
    }
    base_ = QUrl(
        QStringLiteral("%1://127.0.0.1:%2/").arg(https_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_));
    return true;
}

// Asks the process to end with SIGTERM and kills it only if it is still there after 10 seconds.
// Does nothing when no process runs, so the destructor can call it at any time.
void DavServer::Stop() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(10000)) {
            ::kill(static_cast<pid_t>(process_->processId()), SIGKILL);
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

DavServer::~DavServer() {
    Stop();
}

bool DavServer::ChangeCertificate() {
    Stop();
    std::string why;
    // The restart picks a new port, so only the path is kept, such as /anna/kalender/, and put on
    // the new base address afterwards.
    const QString path = calendar_.path();
    const bool ok = MakeCertificate(&why) && Launch(&why);
    calendar_ = base_.resolved(QUrl(path));
    return ok;
}

// The script gets the address, user and password first, then the optional certificate file, then
// the command. Whatever was printed is returned even after a failure.
QByteArray DavServer::Phone(const QStringList& args, const QByteArray& input) const {
    QProcess p;
    QStringList all{QStringLiteral(MIRVALO_SYNC_TEST_DIR "/phone.py"),
                    args.value(0) == QLatin1String("mkcal") ? base_.toString() : calendar_.toString(), User(),
                    Password()};
    if (https_) {
        all << QStringLiteral("--cafile") << CertFile();
    }
    all << args;
    p.start(QStringLiteral("/usr/bin/python3"), all);
    p.write(input);
    // Closing the channel gives the script an end of input; without it, reading standard input to
    // the end would never finish.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    if (!ok || p.exitCode() != 0) {
        const std::string why =
            args.join(QLatin1Char(' ')).toStdString() + ": " + p.readAllStandardError().toStdString();
#ifdef MIRVALO_SYNC_GTEST
        ADD_FAILURE() << why;
#else
        std::fprintf(stderr, "phone.py failed: %s\n", why.c_str());
#endif
    }
    return out;
}

} // namespace mirvalo::test
