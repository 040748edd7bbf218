#pragma once
// HTTP for the CalDAV sync, through Qt's network access manager: custom verbs
// (PROPFIND, REPORT), Basic authentication through Qt's authentication signal,
// TLS verified (a certificate that does not verify is taken only when its
// SHA-256 fingerprint is the one the user accepted), no redirect followed
// silently, and every failure turned into a German message.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;

namespace mirvalo {

struct CalDavAccount {
    QUrl CalendarUrl; // the collection synced
    QString User;
    QString Password;
    QByteArray AcceptedFingerprint; // SHA-256 of a certificate the user trusts, hex
    bool AllowInsecureHttp = false; // plain HTTP to another host than this machine
    int TimeoutMs = 30000;
    bool UseSyncCollection = true; // false: compare ETags only (as for a server without sync tokens)
};

struct DavReply {
    int Status = 0; // HTTP status; 0 when no answer came
    QByteArray Body;
    QByteArray ETag;
    QUrl Location;              // of a redirect
    QString NetworkError;       // German, when no HTTP answer came
    QByteArray PeerFingerprint; // SHA-256 of the server's certificate (hex), over TLS
    bool CertificateRejected = false;
    QString PeerSubject; // the certificate's subject and issuer, for the trust question
    QString PeerIssuer;
};

using DavHeaders = QList<QPair<QByteArray, QByteArray>>;

class CalDavClient : public QObject {
    Q_OBJECT
public:
    explicit CalDavClient(QNetworkAccessManager* nam, QObject* parent = nullptr);

    void SetCredentials(const QString& user, const QString& password);
    void SetAcceptedFingerprint(const QByteArray& sha256Hex) { fingerprint_ = sha256Hex.toLower(); }
    void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
    void SetAllowInsecureHttp(bool allow) { allowInsecure_ = allow; }

    // Empty when the address may be used; else why not (German).
    QString CheckUrl(const QUrl& url) const;

    void Send(const QByteArray& verb, const QUrl& url, const DavHeaders& headers, const QByteArray& body,
              std::function<void(const DavReply&)> done);
    // Ends every request under way; their callbacks are not called.
    void AbortAll();
    int RequestCount() const { return requests_; }

private:
    void Authenticate(QNetworkReply* reply, QAuthenticator* auth);

    QNetworkAccessManager* nam_;
    QString user_;
    QString password_;
    QByteArray fingerprint_;
    int timeoutMs_ = 30000;
    bool allowInsecure_ = false;
    int requests_ = 0;
    std::vector<QNetworkReply*> running_;
};

// The German message for an answer that is not a success: redirects, 401, 403,
// 404, 5xx, time-outs, dropped connections, certificates. what names the step.
QString ReplyErrorText(const DavReply& reply, const QString& what);
// "<what>: <text> Die Synchronisation wurde abgebrochen; ..."
QString AbortedText(const QString& what, const QString& text);

// Discovery from a server address and the user: principal, calendar home and
// the calendars that hold events.
struct CalendarInfo {
    QUrl Url;
    QString DisplayName;
};
struct DiscoveryResult {
    QString Error; // empty: success
    QUrl Principal;
    QUrl Home;
    std::vector<CalendarInfo> Calendars;
    QByteArray PeerFingerprint;
    bool CertificateRejected = false;
    QString PeerSubject;
    QString PeerIssuer;
};
void DiscoverCalendars(CalDavClient& client, const QUrl& server, std::function<void(const DiscoveryResult&)> done);

} // namespace mirvalo
