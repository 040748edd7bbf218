/*
 * Writes the XML bodies of the sync's WebDAV requests and reads multistatus answers in one forward
 * pass. ParseMultistatus gives each response element to ReadResponse, which gives each prop to
 * ReadProp. They share one QXmlStreamReader, so each step has to leave it on the end of the
 * element it was handed, or its caller would lose its place. Properties gather per propstat and
 * reach the response only if that block's status is 2xx. Broken XML shows up as the reader's error
 * state, which is checked once at the end.
 */
#include "sync/DavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace mirvalo {

namespace {

constexpr auto kDav = "DAV:";
constexpr auto kCalDav = "urn:ietf:params:xml:ns:caldav";

// Compares the namespace URI, not the prefix, which the server is free to choose: D:href, x:href
// and a plain href under a default namespace all match.
bool Is(const QXmlStreamReader& x, const char* ns, const char* name) {
    return x.name() == QLatin1String(name) && x.namespaceUri() == QLatin1String(ns);
}

// The text of the first <href> inside the current element; the reader ends on its end.
QString HrefInside(QXmlStreamReader& x) {
    QString href;
    // Counts the open elements, beginning with the one the caller stands on. readElementText
    // consumes the end tag of the href, so that branch leaves depth alone; a second href is
    // counted in and out like other elements. atEnd ends the loop on broken XML.
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (Is(x, kDav, "href") && href.isEmpty()) {
                href = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else {
                ++depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return href;
}

// The properties of one propstat, read into props; the reader ends on </prop>.
void ReadProp(QXmlStreamReader& x, DavResponse& props) {
    // Each branch must consume its element up to the end tag, otherwise the next
    // readNextStartElement would descend into it. IncludeChildElements matters too: without it a
    // child element inside the text raises a reader error, and ParseMultistatus would reject the
    // whole answer.
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "getetag")) {
            props.ETag = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (Is(x, kCalDav, "calendar-data")) {
            props.CalendarData = x.readElementText(QXmlStreamReader::IncludeChildElements).toUtf8();
        } else if (Is(x, kDav, "displayname")) {
            props.DisplayName = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (Is(x, kDav, "sync-token")) {
            props.SyncToken = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (Is(x, kDav, "current-user-principal")) {
            props.PrincipalHref = HrefInside(x);
        } else if (Is(x, kCalDav, "calendar-home-set")) {
            props.HomeSetHref = HrefInside(x);
        } else if (Is(x, kDav, "resourcetype")) {
            while (x.readNextStartElement()) {
                if (Is(x, kDav, "collection")) {
                    props.IsCollection = true;
                } else if (Is(x, kCalDav, "calendar")) {
                    props.IsCalendar = true;
                }
                // Only the names of the child elements count, so each is skipped whole. A calendar
                // normally sets both flags.
                x.skipCurrentElement();
            }
        } else if (Is(x, kCalDav, "supported-calendar-component-set")) {
            while (x.readNextStartElement()) {
                if (Is(x, kCalDav, "comp")) {
                    props.Components.push_back(x.attributes().value(QLatin1String("name")).toString().toUpper());
                }
                x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
}

// An empty value means the block did not give the property, so it does not overwrite one from an
// earlier propstat. Href and Status are left out because they belong to the response, not to a
// propstat.
void Merge(DavResponse& into, const DavResponse& from) {
    if (!from.ETag.isEmpty()) {
        into.ETag = from.ETag;
    }
    if (!from.CalendarData.isEmpty()) {
        into.CalendarData = from.CalendarData;
    }
    if (!from.DisplayName.isEmpty()) {
        into.DisplayName = from.DisplayName;
    }
    if (!from.SyncToken.isEmpty()) {
        into.SyncToken = from.SyncToken;
    }
    if (!from.PrincipalHref.isEmpty()) {
        into.PrincipalHref = from.PrincipalHref;
    }
    if (!from.HomeSetHref.isEmpty()) {
        into.HomeSetHref = from.HomeSetHref;
    }
    into.IsCollection = into.IsCollection || from.IsCollection;
    into.IsCalendar = into.IsCalendar || from.IsCalendar;
    if (!from.Components.isEmpty()) {
        into.Components = from.Components;
    }
}

DavResponse ReadResponse(QXmlStreamReader& x) {
    DavResponse r;
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "href")) {
            if (r.Href.isEmpty()) {
                r.Href = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else {
                x.skipCurrentElement();
            }
        } else if (Is(x, kDav, "status")) {
            r.Status = StatusCode(x.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (Is(x, kDav, "propstat")) {
            // The status usually follows the prop element, so the properties wait in a local until
            // it is known. A 404 block lists properties the server lacks; it and a block without a
            // readable status (0) are dropped.
            DavResponse props;
            int status = 0;
            while (x.readNextStartElement()) {
                if (Is(x, kDav, "prop")) {
                    ReadProp(x, props);
                } else if (Is(x, kDav, "status")) {
                    status = StatusCode(x.readElementText(QXmlStreamReader::IncludeChildElements));
                } else {
                    x.skipCurrentElement();
                }
            }
            if (status >= 200 && status < 300) {
                Merge(r, props);
            }
        } else {
            x.skipCurrentElement();
        }
    }
    return r;
}

void StartDocument(QXmlStreamWriter& w, const char* ns, const char* root) {
    w.writeStartDocument();
    // Declared before the root is started, both namespaces are written on the root element, and
    // the elements below it use the prefixes d and c.
    w.writeNamespace(QLatin1String(kDav), QStringLiteral("d"));
    w.writeNamespace(QLatin1String(kCalDav), QStringLiteral("c"));
    w.writeStartElement(QLatin1String(ns), QLatin1String(root));
}

QByteArray Propfind(std::initializer_list<std::pair<const char*, const char*>> props) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    StartDocument(w, kDav, "propfind");
    w.writeStartElement(QLatin1String(kDav), QStringLiteral("prop"));
    for (const auto& [ns, name] : props) {
        w.writeEmptyElement(QLatin1String(ns), QLatin1String(name));
    }
    w.writeEndDocument();
    return out;
}

} // namespace

int StatusCode(const QString& statusLine) {
    // "HTTP/1.1 207 Multi-Status" gives parts[1] = "207" and so 207. "HTTP/1.1 OK" or a number
    // outside 100 to 599 gives 0, which ReadResponse does not count as success.
    const QStringList parts = statusLine.simplified().split(QLatin1Char(' '));
    if (parts.size() < 2) {
        return 0;
    }
    bool ok = false;
    const int code = parts[1].toInt(&ok);
    return ok && code >= 100 && code < 600 ? code : 0;
}

DavMultistatus ParseMultistatus(const QByteArray& xml) {
    DavMultistatus out;
    QXmlStreamReader x(xml);
    if (!x.readNextStartElement() || !Is(x, kDav, "multistatus")) {
        out.Error = QStringLiteral("Die Antwort des Servers ist kein WebDAV-Multistatus.");
        return out;
    }
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "response")) {
            out.Responses.push_back(ReadResponse(x));
        } else if (Is(x, kDav, "sync-token")) {
            out.SyncToken = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else {
            x.skipCurrentElement();
        }
    }
    if (x.hasError()) {
        // The responses read before the break are discarded: a cut-off answer must not pass for a
        // complete but shorter list.
        out.Responses.clear();
        out.Error = QStringLiteral("Die Antwort des Servers ist fehlerhaftes XML (%1).").arg(x.errorString());
        return out;
    }
    out.Ok = true;
    return out;
}

QByteArray PropfindPrincipalBody() {
    return Propfind({{kDav, "current-user-principal"}});
}

QByteArray PropfindHomeSetBody() {
    return Propfind({{kCalDav, "calendar-home-set"}});
}

QByteArray PropfindCalendarsBody() {
    return Propfind({{kDav, "resourcetype"},
                     {kDav, "displayname"},
                     {kCalDav, "supported-calendar-component-set"},
                     {kDav, "sync-token"}});
}

QByteArray PropfindEtagsBody() {
    return Propfind({{kDav, "resourcetype"}, {kDav, "getetag"}});
}

QByteArray SyncCollectionBody(const QString& syncToken) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    StartDocument(w, kDav, "sync-collection");
    // An empty token asks for the full list, as in a first sync. Level 1 limits the answer to
    // direct members of the collection.
    w.writeTextElement(QLatin1String(kDav), QStringLiteral("sync-token"), syncToken);
    w.writeTextElement(QLatin1String(kDav), QStringLiteral("sync-level"), QStringLiteral("1"));
    w.writeStartElement(QLatin1String(kDav), QStringLiteral("prop"));
    w.writeEmptyElement(QLatin1String(kDav), QStringLiteral("getetag"));
    w.writeEndDocument();
    return out;
}

QByteArray MultigetBody(const QStringList& hrefs) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    StartDocument(w, kCalDav, "calendar-multiget");
    w.writeStartElement(QLatin1String(kDav), QStringLiteral("prop"));
    w.writeEmptyElement(QLatin1String(kDav), QStringLiteral("getetag"));
    w.writeEmptyElement(QLatin1String(kCalDav), QStringLiteral("calendar-data"));
    // Closes prop here so that the href elements become its siblings under the root; they name the
    // objects to fetch.
    w.writeEndElement();
    for (const QString& href : hrefs) {
        w.writeTextElement(QLatin1String(kDav), QStringLiteral("href"), href);
    }
    w.writeEndDocument();
    return out;
}

} // namespace mirvalo
