#include "SyncServers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#ifdef MIRVALO_SYNC_GTEST
#include <gtest/gtest.h>
#endif
#include <cstdio>
#include <signal.h>

namespace mirvalo::test {

namespace {

int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool Accepts(int port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return s.waitForConnected(200);
}

bool WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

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
        s->calendar_ = s->base_.resolved(QUrl(QStringLiteral("/anna/kalender/")));
        s->Phone({QStringLiteral("mkcal"), QStringLiteral("kalender"), QStringLiteral("Mein Kalender")});
    } else {
        s->calendar_ = s->base_.resolved(QUrl(QStringLiteral("/user/calendars/calendar/")));
    }
    return s;
}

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
    fingerprint_ = certs.first().digest(QCryptographicHash::Sha256).toHex();
    return true;
}

bool DavServer::Launch(std::string* why) {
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
    const bool up = WaitFor([&] { return process_->state() != QProcess::Running || Accepts(port_); }, 30000);
    if (!up || process_->state() != QProcess::Running) {
        *why = "server did not listen";
        return false;
    }
    base_ = QUrl(
        QStringLiteral("%1://127.0.0.1:%2/").arg(https_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_));
    return true;
}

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
    const QString path = calendar_.path();
    const bool ok = MakeCertificate(&why) && Launch(&why);
    calendar_ = base_.resolved(QUrl(path));
    return ok;
}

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
