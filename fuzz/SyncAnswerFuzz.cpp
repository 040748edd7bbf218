// libFuzzer target for what a CalDAV server answers: any bytes as a multistatus
// document, the calendar data of its responses (and the bytes themselves) as an
// event mapped to appointments, and as the kept text a changed appointment is
// written into. Links only the GUI-free libraries (core and sync).
#include "sync/DavXml.h"
#include "sync/EventMapping.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Event(const std::string& ics) {
    static const mirvalo::MappingOptions options = [] {
        mirvalo::MappingOptions o;
        o.LocalZone = QTimeZone(QByteArray("Europe/Berlin"));
        o.Today = QDate(2027, 1, 2);
        o.Now = QDateTime(QDate(2027, 1, 2), QTime(12, 0), QTimeZone(QByteArray("Europe/Berlin")));
        return o;
    }();
    const mirvalo::ServerEvent ev = mirvalo::MapServerEvent(ics, options);
    mirvalo::TKalRec rec = ev.Valid && !ev.Records.empty() ? ev.Records[0] : mirvalo::TKalRec();
    rec.Text = "Geändert";
    rec.RemindBefore = 3;
    const std::string out = mirvalo::BuildEventIcs(
        ics, rec, "fuzz@mirvalo", QDateTime(QDate(2027, 1, 2), QTime(11, 0), QTimeZone::utc()), options);
    // What was written must read back as one event (libical writes no dates
    // past its own range, so only for years people use).
    const bool usualYear = rec.Year == 0 || (rec.Year >= 1900 && rec.Year <= 2500);
    if (ev.Valid && ev.Expressible && usualYear && !mirvalo::MapServerEvent(out, options).Valid) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const mirvalo::DavMultistatus ms = mirvalo::ParseMultistatus(bytes);
    for (const mirvalo::DavResponse& r : ms.Responses) {
        if (!r.CalendarData.isEmpty()) {
            Event(r.CalendarData.toStdString());
        }
    }
    Event(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
