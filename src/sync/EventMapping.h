#pragma once
// One appointment is one VEVENT. The server's text is kept: a change of the
// appointment changes only the properties the record maps (SUMMARY, the start
// and end, DESCRIPTION, the plain monthly or yearly RRULE, the first VALARM's
// trigger) inside that text, and everything else (attendees, organiser,
// categories, further alarms, X- properties) stays as the server sent it.
#include "store/KalRec.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

// Owner of appointments that came from the server, and of the appointments a
// server series was expanded into (those are never written back).
inline constexpr std::string_view kSyncOwner = "CalDAV";
inline constexpr std::string_view kSeriesOwner = "CalDAV-Serie";

// A server series whose rule never ends (and that one periodic appointment
// cannot hold) is shown as its dates from this many months before today to this
// many months after it; each sync moves the window with the date, and dates that
// fall out of it leave this side only.
inline constexpr int kSeriesMonthsBack = 12;
inline constexpr int kSeriesMonthsAhead = 24;

struct MappingOptions {
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    QDate Today;   // invalid: the clock's today
    QDateTime Now; // invalid: the clock's now (the state of past appointments)
    int RemindAfter = 0;
};

struct ServerEvent {
    bool Valid = false; // false: no VEVENT with a start in the text
    std::string Uid;
    // One appointment holds it exactly; otherwise it is a server series (weekly
    // rules, overrides, exceptions, ...) shown as its single dates, read-only.
    bool Expressible = false;
    std::vector<TKalRec> Records;
};

ServerEvent MapServerEvent(std::string_view ics, const MappingOptions& options = {});

// The mapped content of an appointment (not its state, owner or contact):
// equal hashes mean there is nothing to send or take over.
std::string RecordHash(const TKalRec& rec);

// Whether an appointment goes to the server at all: enciphered ones never
// leave the machine, special days made by "SYSTEM" and deleted ones are not sent.
bool SyncableRecord(const TKalRec& rec);

// The iCalendar text for rec: baseIcs (the server's text as last seen) with
// only the mapped properties that differ from it changed, or a new calendar
// object when baseIcs is empty. nowUtc stamps DTSTAMP and LAST-MODIFIED.
std::string BuildEventIcs(const std::string& baseIcs, const TKalRec& rec, const std::string& uid,
                          const QDateTime& nowUtc, const MappingOptions& options = {});

} // namespace mirvalo
