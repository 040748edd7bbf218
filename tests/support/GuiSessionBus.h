/*
 * Runs two child processes, a bus daemon and a Python script, tied together by the address the
 * daemon prints. The constructor reads that address and opens a named Qt connection on it;
 * StartService passes it to the script through the environment. What the script records comes back
 * through a file that Calls parses, while InvokeAction reaches the script over the bus, so both
 * need StartService first. Teardown goes in reverse: service, connection, daemon.
 */
#pragma once
// A session bus of the test's own (dbus-daemon, stopped by its process id) and,
// on it, the stand-in notification service of tests/data, which writes every
// call it gets to a file.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace mirvalo::test {

class TestSessionBus {
public:
    static bool Available() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() &&
               QFile::exists(QStringLiteral("/usr/bin/python3"));
    }

    TestSessionBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        daemon_.start();
        // The failure only marks the test; the object still exists, with an empty address and no
        // connection.
        if (!daemon_.waitForStarted(10000)) {
            ADD_FAILURE() << "dbus-daemon did not start";
            return;
        }
        // Output may arrive in pieces, so this waits for a whole line; it gives up when 10 seconds
        // bring nothing new or the daemon exits.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        EXPECT_FALSE(address_.isEmpty()) << "dbus-daemon printed no address";
        // Qt keeps the connection under this fixed name and Bus() looks it up there, so two of
        // these objects must not live at the same time.
        QDBusConnection::connectToBus(address_, Name());
        EXPECT_TRUE(Bus().isConnected()) << address_.toStdString();
    }
    ~TestSessionBus() {
        StopService();
        QDBusConnection::disconnectFromBus(Name());
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    TestSessionBus(const TestSessionBus&) = delete;
    TestSessionBus& operator=(const TestSessionBus&) = delete;

    static QString Name() { return QStringLiteral("mirvalo-test-session-bus"); }
    QDBusConnection Bus() const { return QDBusConnection(Name()); }

    // Starts the stand-in service writing to record and waits until it owns its name.
    bool StartService(const QString& record, const QString& capabilities) {
        record_ = record;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the child gets this address; the environment of the test process stays as it is.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        service_.setProcessEnvironment(env);
        service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MIRVALO_TEST_DATA_DIR "/notification-service.py"), record, capabilities});
        return QTest::qWaitFor(
                   [this] {
                       // A script that exits early ends the wait at once instead of after 20
                       // seconds; the state check behind the wait then turns that into false.
                       return service_.state() == QProcess::NotRunning ||
                              Bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
                   },
                   20000) &&
               service_.state() == QProcess::Running;
    }
    void StopService() {
        // Does nothing when no service runs, so a test may stop it early although the destructor
        // calls this again.
        if (service_.state() != QProcess::NotRunning) {
            service_.kill();
            service_.waitForFinished(10000);
        }
    }

    // The calls the service recorded, with the given method name.
    QList<QJsonObject> Calls(const QString& method) const {
        QList<QJsonObject> calls;
        QFile f(record_);
        if (!f.open(QIODevice::ReadOnly)) {
            return calls;
        }
        for (const QByteArray& line : f.readAll().split('\n')) {
            // The empty piece after the last newline, like a line that is not valid JSON, gives an
            // empty object, whose method matches no real name.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("method")).toString() == method) {
                calls << o;
            }
        }
        return calls;
    }

    // Makes the service emit ActionInvoked(id, key), as a click on the notice does.
    void InvokeAction(uint id, const QString& key) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.mirvalo.Test"), QStringLiteral("EmitAction"));
        m << id << key;
        // Blocks for up to 10 seconds; a timeout also comes back as an error message and fails the
        // test.
        const QDBusMessage reply = Bus().call(m, QDBus::Block, 10000);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

private:
    QProcess daemon_;
    QProcess service_;
    QString address_;
    // Kept after StopService, so the recorded calls can still be read then.
    QString record_;
};

} // namespace mirvalo::test
