/*
 * Shows a notice in two asynchronous calls: Notify asks the service what it can do, and the reply
 * leads to SendNotify, which builds the message to suit and sends it. The id that comes back is
 * kept in shownId_, which lets the next notice replace this one and picks our own out of the
 * service's signals. An unconnected bus or an error reply to either call ends in Failed().
 */
#include "ui/DesktopNotifier.h"

#include "platform/Timing.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace mirvalo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kShowAction = QStringLiteral("anzeigen");
const QString kDefaultAction = QStringLiteral("default"); // a click on the notice itself

QString& BusName() {
    static QString name;
    return name;
}

// A name attaches to the connection already opened under it.
QDBusConnection Bus(const QString& name) {
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

} // namespace

// Counts only for notifiers made afterwards, since the constructor copies the name.
void TDesktopNotifier::UseBusConnection(const QString& connectionName) {
    BusName() = connectionName;
}

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent), connectionName_(BusName()) {
    QDBusConnection bus = Bus(connectionName_);
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnNotificationClosed(uint, uint)));
    }
}

// Without a bus, Failed() comes before this returns; otherwise the outcome arrives later through
// the event loop.
void TDesktopNotifier::Notify(const QString& summary, const QStringList& lines) {
    QDBusConnection bus = Bus(connectionName_);
    if (!bus.isConnected()) {
        emit Failed();
        return;
    }
    // The capabilities say whether the body is read as markup and whether the
    // service shows actions at all.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, Timing::Get().notifyReplyMs), this);
    // The texts are captured by value, because the reply comes after Notify has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, lines] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError()) {
            emit Failed();
            return;
        }
        SendNotify(summary, lines, reply.value());
    });
}

void TDesktopNotifier::SendNotify(const QString& summary, const QStringList& lines, const QStringList& capabilities) {
    QString body = lines.join(QChar(u'\n'));
    if (capabilities.contains(QStringLiteral("body-markup"))) {
        // With markup "a<b" must go out as "a&lt;b"; without it the escape itself would be shown,
        // so the text stays as it is.
        body = body.toHtmlEscaped(); // record texts may look like markup
    }
    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions"))) {
        // Pairs of key and label; the key comes back in OnActionInvoked.
        actions = {kDefaultAction, QStringLiteral("Anzeigen"), kShowAction, QStringLiteral("Anzeigen")};
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(MIRVALO_APP_ID));
    // The service expects a byte here; a plain int would travel as another D-Bus type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Order and types are fixed by the interface. A shownId_ of 0 asks for a new notice, another
    // value replaces that one; -1 leaves the display time to the service.
    call << QStringLiteral("Mirvalo") << shownId_ << QStringLiteral(MIRVALO_APP_ID) << summary << body << actions
         << hints << qint32(-1);
    auto* watcher =
        new QDBusPendingCallWatcher(Bus(connectionName_).asyncCall(call, Timing::Get().notifyReplyMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            emit Failed();
            return;
        }
        // Stored before the signal, so that a slot already sees the new id.
        shownId_ = reply.value();
        emit Sent(shownId_);
    });
}

void TDesktopNotifier::OnActionInvoked(uint id, const QString& key) {
    // The signal goes to every program on the bus: only our own notice counts.
    if (id == 0 || id != shownId_ || (key != kShowAction && key != kDefaultAction)) {
        return;
    }
    emit Activated();
}

// Forgetting the id makes the next Notify open a new notice. Other programs' notices leave it
// alone.
void TDesktopNotifier::OnNotificationClosed(uint id, uint) {
    if (id == shownId_) {
        shownId_ = 0;
    }
}

} // namespace mirvalo
