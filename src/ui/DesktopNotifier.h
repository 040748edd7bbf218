#pragma once
// Notices on the desktop through the freedesktop notification service on the
// session bus. Without a service (no bus, nobody owning the name, an error) the
// notifier says so through Failed(), and the caller shows its own window instead.
#include <QObject>
#include <QString>
#include <QStringList>

namespace mirvalo {

class TDesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit TDesktopNotifier(QObject* parent = nullptr);

    // The bus the notices go to: the session bus, unless a test named another
    // connection (QDBusConnection::connectToBus(address, name)). Empty = session bus.
    static void UseBusConnection(const QString& connectionName);

    // Sends one notice with the action "Anzeigen"; a notice of this notifier that
    // is still shown is replaced. Texts are plain text.
    void Notify(const QString& summary, const QStringList& lines);
    // The service's id of the last notice still shown; 0 for none.
    uint ShownId() const { return shownId_; }

signals:
    void Sent(uint id);
    void Failed();
    // The user chose "Anzeigen" (or clicked the notice).
    void Activated();

private slots:
    void OnActionInvoked(uint id, const QString& key);
    void OnNotificationClosed(uint id, uint reason);

private:
    void SendNotify(const QString& summary, const QStringList& lines, const QStringList& capabilities);

    QString connectionName_;
    uint shownId_ = 0;
};

} // namespace mirvalo
