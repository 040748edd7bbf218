/*
 * Sends HTTP requests for a CalDAV sync and, on top of that, finds a user's calendars from a
 * server address. Send checks the address, starts the request and later hands one DavReply to the
 * callback, with Status 0 and a German NetworkError standing for an answer that did not arrive
 * whole. Discovery chains three PROPFIND steps through such callbacks: principal, calendar home,
 * calendars. Its steps share one result, and the address found by one step is the target of the
 * next. Account settings belong on the client before Send, because the address check and the
 * time-out are read there.
 */
#include "sync/CalDavClient.h"

#include "sync/DavXml.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <memory>

namespace mirvalo {

namespace {

// Name of a dynamic property set on the reply itself, so the mark lives exactly as long as its
// request and concurrent requests do not disturb one another.
constexpr const char* kAuthTried = "mirvaloAuthTried";

bool IsLoopback(const QString& host) {
    const QHostAddress address(host);
    return host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

// toHex gives lower-case digits, and SetAcceptedFingerprint lower-cases its input, so the two can
// be compared byte by byte.
QByteArray Fingerprint(const QSslCertificate& cert) {
    return cert.digest(QCryptographicHash::Sha256).toHex();
}

} // namespace

CalDavClient::CalDavClient(QNetworkAccessManager* nam, QObject* parent) : QObject(parent), nam_(nam) {
    connect(nam_, &QNetworkAccessManager::authenticationRequired, this, &CalDavClient::Authenticate);
}

void CalDavClient::SetCredentials(const QString& user, const QString& password) {
    user_ = user;
    password_ = password;
}

// Runs when Qt meets an authentication challenge. Returning without filling auth offers no
// credentials. The address is checked again here, so the password goes only where Send itself
// would be allowed to go.
void CalDavClient::Authenticate(QNetworkReply* reply, QAuthenticator* auth) {
    // Credentials are offered once per request: a second question means they
    // were refused, and the request ends with 401.
    if (reply->property(kAuthTried).toBool() || CheckUrl(reply->url()).size() > 0) {
        return;
    }
    reply->setProperty(kAuthTried, true);
    auth->setUser(user_);
    auth->setPassword(password_);
}

// An empty string means allowed, and both Send and Authenticate rely on that. QUrl stores the
// scheme in lower case, so the plain comparisons are enough. For http, either a loopback host or
// the allowInsecure_ setting suffices.
QString CalDavClient::CheckUrl(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty()) {
        return QStringLiteral("Die Adresse des Servers ist ungültig.");
    }
    if (url.scheme() == QLatin1String("https")) {
        return {};
    }
    if (url.scheme() == QLatin1String("http")) {
        if (IsLoopback(url.host()) || allowInsecure_) {
            return {};
        }
        return QStringLiteral("Unverschlüsselte Verbindungen (http) sind nur zu diesem Rechner erlaubt. "
                              "Bitte eine https-Adresse angeben.");
    }
    return QStringLiteral("Die Adresse muss mit https:// beginnen.");
}

// The callback normally runs later from the event loop, but for a refused address it runs before
// Send returns, and neither requests_ nor running_ changes. Callers must be ready for both.
void CalDavClient::Send(const QByteArray& verb, const QUrl& url, const DavHeaders& headers, const QByteArray& body,
                        std::function<void(const DavReply&)> done) {
    const QString refused = CheckUrl(url);
    if (!refused.isEmpty()) {
        DavReply r;
        r.NetworkError = refused;
        done(r);
        return;
    }
    QNetworkRequest req(url);
    // Qt follows no redirect itself, so a 3xx reaches the callback with its Location. Discovery
    // needs this to apply its own host and scheme rule.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This limits the time without any transfer, not the whole duration: a long answer that keeps
    // arriving is not cut off.
    req.setTransferTimeout(timeoutMs_);
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Mirvalo"));
    if (!body.isEmpty()) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, verb == "PUT" ? QByteArray("text/calendar; charset=utf-8")
                                                                        : QByteArray("application/xml; charset=utf-8"));
    }
    // Set after the defaults above, so a header of the same name passed by the caller replaces the
    // default.
    for (const auto& [name, value] : headers) {
        req.setRawHeader(name, value);
    }
    ++requests_;
    QNetworkReply* reply = nam_->sendCustomRequest(req, verb, body);
    running_.push_back(reply);
    // These three are shared by the two handlers below: sslErrors fills them during the handshake,
    // and finished reads them when the reply itself may no longer offer a certificate.
    auto peer = std::make_shared<QByteArray>();
    auto peerCert = std::make_shared<QSslCertificate>();
    auto rejected = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::sslErrors, reply,
            [this, reply, peer, peerCert, rejected](const QList<QSslError>& errors) {
                QSslCertificate cert = reply->sslConfiguration().peerCertificate();
                if (cert.isNull() && !errors.isEmpty()) {
                    cert = errors.first().certificate();
                }
                *peer = Fingerprint(cert);
                *peerCert = cert;
                // Reached only when Qt's own verification failed. The empty check keeps an unset
                // fingerprint from accepting anything. Passing the list ignores just these errors;
                // without the call Qt ends the handshake and the request fails.
                if (!fingerprint_.isEmpty() && *peer == fingerprint_) {
                    reply->ignoreSslErrors(errors);
                } else {
                    *rejected = true;
                }
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, peer, peerCert, rejected, done = std::move(done)] {
        // Taken out before done runs, so a callback that calls AbortAll does not touch this
        // finished reply. deleteLater is needed because the reply is still emitting its signal.
        std::erase(running_, reply);
        reply->deleteLater();
        DavReply r;
        r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.Body = reply->isOpen() ? reply->readAll() : QByteArray();
        r.ETag = reply->rawHeader("ETag");
        // Location may be relative, so it is resolved against the address that answered: "/cal/"
        // in an answer from "/dav/" becomes "/cal/" on the same host.
        r.Location = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
        const QSslCertificate cert = reply->sslConfiguration().peerCertificate().isNull()
                                         ? *peerCert
                                         : reply->sslConfiguration().peerCertificate();
        r.PeerFingerprint = cert.isNull() ? *peer : Fingerprint(cert);
        if (!cert.isNull()) {
            r.PeerSubject = cert.subjectDisplayName();
            r.PeerIssuer = cert.issuerDisplayName();
        }
        r.CertificateRejected = *rejected;
        // An answer cut off (the connection dropped after the head, a time-out
        // in the body) is no answer, whatever its head said: a 201 whose body
        // never came is not a confirmation, a 207 half sent no listing.
        const QNetworkReply::NetworkError error = reply->error();
        // Qt numbers its connection and proxy errors below ContentAccessDenied, and errors derived
        // from an HTTP status from there on. A 404 therefore keeps its status, while a dropped
        // connection counts as cut off.
        bool cutOff = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
        // Qt takes a body shorter than its Content-Length as complete when the
        // server closes the connection; only an uncompressed length can be compared.
        bool lengthKnown = false;
        const qlonglong length = reply->rawHeader("Content-Length").toLongLong(&lengthKnown);
        // With a Content-Length of 500 and 320 bytes read, the answer counts as cut off. A missing
        // or unreadable header leaves lengthKnown false and skips the test.
        if (lengthKnown && !reply->hasRawHeader("Content-Encoding") && r.Body.size() < length) {
            cutOff = true;
        }
        if (cutOff) {
            r.Status = 0;
        }
        if (r.Status == 0) {
            switch (reply->error()) {
            // Qt reports an expired transfer time-out as a cancelled operation, hence the shared
            // text. AbortAll does not lead here, since it disconnects this handler first.
            case QNetworkReply::OperationCanceledError:
            case QNetworkReply::TimeoutError:
                r.NetworkError = QStringLiteral("Der Server hat nicht rechtzeitig geantwortet (Zeitüberschreitung).");
                break;
            case QNetworkReply::ConnectionRefusedError:
            case QNetworkReply::HostNotFoundError:
                r.NetworkError = QStringLiteral("Der Server ist nicht erreichbar (%1).").arg(reply->url().host());
                break;
            case QNetworkReply::SslHandshakeFailedError:
                r.NetworkError = QStringLiteral("Die gesicherte Verbindung zum Server ist fehlgeschlagen.");
                break;
            // Also taken when only the length test found the answer short: reply->error() is then
            // NoError.
            default:
                r.NetworkError = QStringLiteral("Die Verbindung zum Server wurde unterbrochen.");
                break;
            }
            // Comes after the switch on purpose: a rejected certificate also ends as a failed
            // handshake, and this text with the fingerprint replaces the general one.
            if (r.CertificateRejected) {
                r.NetworkError = QStringLiteral("Das Zertifikat des Servers ist nicht vertrauenswürdig "
                                                "(SHA-256-Fingerabdruck: %1).")
                                     .arg(QString::fromLatin1(r.PeerFingerprint));
            }
        }
        done(r);
    });
}

void CalDavClient::AbortAll() {
    // The list is emptied before the loop, because abort emits signals at once and running_ must
    // not change while it is walked.
    const std::vector<QNetworkReply*> running = std::move(running_);
    running_.clear();
    for (QNetworkReply* reply : running) {
        // Must precede abort, which emits finished: otherwise the handler would run and call done.
        // As that handler no longer runs, the reply is deleted here instead.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// Expects an answer the caller could not use. Even a 207 may come here, when it lacks what was
// sought, and gets the last, general text.
QString ReplyErrorText(const DavReply& r, const QString& what) {
    QString text;
    if (r.Status == 0) {
        text = r.NetworkError;
    } else if (r.Status >= 300 && r.Status < 400) {
        text = QStringLiteral("Der Server leitet auf eine andere Adresse um (%1). Bitte die Adresse des Kontos prüfen.")
                   .arg(r.Location.toString());
    } else if (r.Status == 401) {
        text = QStringLiteral("Die Anmeldung am Server ist fehlgeschlagen: Benutzername oder Passwort ist falsch.");
    } else if (r.Status == 403) {
        text = QStringLiteral("Der Server verweigert den Zugriff (403).");
    } else if (r.Status == 404) {
        text = QStringLiteral("Der Kalender wurde auf dem Server nicht gefunden (404).");
    } else if (r.Status >= 500) {
        text = QStringLiteral("Auf dem Server ist ein Fehler aufgetreten (%1).").arg(r.Status);
    } else {
        text = QStringLiteral("Der Server hat unerwartet geantwortet (%1).").arg(r.Status);
    }
    return AbortedText(what, text);
}

QString AbortedText(const QString& what, const QString& text) {
    // The two-argument form of arg replaces both places in one pass, so percent signs in what or
    // text, as in an encoded address, are not taken for placeholders.
    return QStringLiteral("%1: %2 Die Synchronisation wurde abgebrochen; geändert wurde nur, was der Server "
                          "bestätigt hatte.")
        .arg(what, text);
}

namespace {

// Must be owned by a shared_ptr: the callback of the pending request holds self and keeps the
// object alive between steps. The client is held by reference and has to outlive the discovery.
struct Discovery : std::enable_shared_from_this<Discovery> {
    CalDavClient& client;
    std::function<void(const DiscoveryResult&)> done;
    DiscoveryResult result;
    QUrl server;
    int redirects = 0;

    Discovery(CalDavClient& c, std::function<void(const DiscoveryResult&)> d) : client(c), done(std::move(d)) {}

    void Fail(const DavReply& r, const QString& what) {
        result.Error = ReplyErrorText(r, what);
        result.PeerFingerprint = r.PeerFingerprint;
        result.PeerSubject = r.PeerSubject;
        result.PeerIssuer = r.PeerIssuer;
        result.CertificateRejected = r.CertificateRejected;
        done(result);
    }

    void Propfind(const QUrl& url, const QByteArray& depth, const QByteArray& body,
                  std::function<void(const DavReply&)> next) {
        client.Send("PROPFIND", url, {{"Depth", depth}}, body, std::move(next));
    }

    // The principal from the well-known address, following its redirects (only
    // on the same host, never from https to http); else from the address itself.
    void Principal(const QUrl& url, bool wellKnown) {
        auto self = shared_from_this();
        Propfind(url, "0", PropfindPrincipalBody(), [self, url, wellKnown](const DavReply& r) {
            // The redirects counter runs over the whole discovery, so at most five are followed in
            // total, and a sixth is handled like any other failed answer.
            if (r.Status >= 300 && r.Status < 400 && self->redirects < 5 && r.Location.host() == url.host() &&
                !(url.scheme() == QLatin1String("https") && r.Location.scheme() != QLatin1String("https"))) {
                ++self->redirects;
                self->Principal(r.Location, wellKnown);
                return;
            }
            if (r.Status == 207) {
                const DavMultistatus ms = ParseMultistatus(r.Body);
                for (const DavResponse& resp : ms.Responses) {
                    if (!resp.PrincipalHref.isEmpty()) {
                        // The href is often just a path, so it is resolved against the address
                        // that answered, which after redirects is not the first one asked.
                        self->result.Principal = url.resolved(QUrl(resp.PrincipalHref));
                        self->HomeSet();
                        return;
                    }
                }
            }
            // A 401 or a missing answer ends the search here, since the fallback would ask the
            // same host with the same credentials. Other answers, such as a 404 or a 207 without a
            // principal, lead to one more try at the entered address.
            if (wellKnown && r.Status != 401 && r.Status != 0) {
                self->Principal(self->server, false);
                return;
            }
            self->Fail(r, QStringLiteral("Suche nach dem Benutzerkonto"));
        });
    }

    void HomeSet() {
        auto self = shared_from_this();
        Propfind(result.Principal, "0", PropfindHomeSetBody(), [self](const DavReply& r) {
            if (r.Status == 207) {
                for (const DavResponse& resp : ParseMultistatus(r.Body).Responses) {
                    if (!resp.HomeSetHref.isEmpty()) {
                        self->result.Home = self->result.Principal.resolved(QUrl(resp.HomeSetHref));
                        self->Calendars();
                        return;
                    }
                }
            }
            // A 207 without a home set is passed on as a made-up 404, so the user reads that the
            // calendar was not found rather than that the answer 207 was unexpected.
            self->Fail(r.Status == 207 ? DavReply{404, {}, {}, {}, {}, {}, false, {}, {}} : r,
                       QStringLiteral("Suche nach den Kalendern"));
        });
    }

    void Calendars() {
        auto self = shared_from_this();
        // Depth 1 asks for the home and its direct members; the earlier steps need only the
        // resource itself, hence their depth 0.
        Propfind(result.Home, "1", PropfindCalendarsBody(), [self](const DavReply& r) {
            if (r.Status != 207) {
                self->Fail(r, QStringLiteral("Liste der Kalender"));
                return;
            }
            for (const DavResponse& resp : ParseMultistatus(r.Body).Responses) {
                if (!resp.IsCalendar) {
                    continue;
                }
                // A calendar that states no components is kept, as it may hold events; one that
                // lists only VTODO, say, is skipped.
                if (!resp.Components.isEmpty() && !resp.Components.contains(QStringLiteral("VEVENT"))) {
                    continue;
                }
                CalendarInfo info;
                info.Url = self->result.Home.resolved(QUrl(resp.Href));
                info.DisplayName = resp.DisplayName.isEmpty() ? info.Url.path() : resp.DisplayName;
                self->result.Calendars.push_back(info);
            }
            // Finding no calendar is still a success: Error stays empty and so does the list.
            self->done(self->result);
        });
    }
};

} // namespace

void DiscoverCalendars(CalDavClient& client, const QUrl& server, std::function<void(const DiscoveryResult&)> done) {
    auto d = std::make_shared<Discovery>(client, std::move(done));
    d->server = server;
    // The absolute path replaces the path of the entered address, which is why server is kept
    // separately for the fallback. If the address is refused, done runs before this function
    // returns.
    d->Principal(server.resolved(QUrl(QStringLiteral("/.well-known/caldav"))), true);
}

} // namespace mirvalo
