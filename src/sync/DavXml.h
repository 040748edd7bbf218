#pragma once
// The WebDAV and CalDAV XML of the sync: the bodies of the requests it sends and
// the multistatus answers it reads. GUI-free; no network here.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace mirvalo {

// One <response> of a multistatus answer, with the properties of its propstat
// blocks whose status was 2xx.
struct DavResponse {
    QString Href;   // as the server wrote it (a path, percent-encoded)
    int Status = 0; // the response's own <status> (sync-collection: 404 = removed); 0 = none
    QString ETag;   // with its quotes, as the server gave it
    QByteArray CalendarData;
    bool IsCollection = false;
    bool IsCalendar = false;
    QStringList Components; // supported-calendar-component-set; empty = not given
    QString DisplayName;
    QString PrincipalHref; // current-user-principal
    QString HomeSetHref;   // calendar-home-set
    QString SyncToken;     // the property, on a collection
};

struct DavMultistatus {
    bool Ok = false; // false: not a multistatus document (Error says why)
    QString Error;
    std::vector<DavResponse> Responses;
    QString SyncToken; // the sync-collection answer's token
};

DavMultistatus ParseMultistatus(const QByteArray& xml);

// A status line such as "HTTP/1.1 404 Not Found" -> 404; 0 when unreadable.
int StatusCode(const QString& statusLine);

// Request bodies.
QByteArray PropfindPrincipalBody();
QByteArray PropfindHomeSetBody();
QByteArray PropfindCalendarsBody();
QByteArray PropfindEtagsBody();
QByteArray SyncCollectionBody(const QString& syncToken);
QByteArray MultigetBody(const QStringList& hrefs);

} // namespace mirvalo
