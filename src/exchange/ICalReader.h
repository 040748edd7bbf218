#pragma once
// The iCalendar reader of the import window: turns the bytes of a file into the
// rows of the import table. GUI-free; the window only shows what comes out here.
//
// Lines are unfolded on bytes before anything else, then decoded one by one as
// UTF-8 (Windows-1252 where they are not valid UTF-8). Times are converted to the
// local zone (a zone the file defines itself where no zone database knows the
// TZID). A series is its recurrence set: the start, the dates of its rule and
// RDATE, less EXDATE, with moved and cancelled occurrences in place of theirs.
// Only endless plain monthly and yearly series become one periodic record; the
// others are expanded into their single dates, at most kMaxOccurrences each.
#include "exchange/ICalZones.h"

#include <QDate>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

// One row of the import table, as its columns 1..8 show it.
struct ICalEvent {
    QString Alarm;     // lead time in days, or empty
    QString StartDate; // "dd.mm.yyyy"; "dd.00.0000" monthly, "dd.mm.0000" yearly
    QString StartTime; // "hh:mm" or empty
    QString EndDate;   // "dd.mm.yyyy" or empty
    QString EndTime;   // "hh:mm" or empty
    QString Summary;
    QString Location;
    QString Description; // line breaks as "\n"
    // Why this row is not simply the event as written: one date of an expanded
    // series. Empty for plain events.
    QString Note;
    std::string Uid; // of the event (as written) when asked for, not shown
};

struct ICalReadResult {
    std::vector<ICalEvent> Events;
    int WithoutStart = 0;    // events without a valid start date (not importable)
    int BrokenLines = 0;     // lines that are no property (no ":") inside an event
    int ExpandedSeries = 0;  // series that became single dates
    int CutSeries = 0;       // of those, series cut at kMaxOccurrences
    int IgnoredRules = 0;    // rules that could not be read; the event is taken once
    int CancelledEvents = 0; // events and occurrences with STATUS:CANCELLED, not offered
    int UnknownZones = 0;    // events whose times kept a zone nobody knows, as written
    bool Cancelled = false;  // the progress callback asked to stop
};

// At most this many dates come from one expanded series.
inline constexpr int kMaxOccurrences = 500;
// At most this many from one endless series shown over a window of dates (a
// daily series over three years fits).
inline constexpr int kMaxWindowOccurrences = 2000;

struct ICalReadOptions {
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    // Whether rows carry the UID of their event (the table has no use for it).
    bool KeepUids = false;
    // When both are valid: a series whose rule never ends gives only its dates
    // from SeriesFrom to SeriesTo (both included), its RDATEs and moved dates
    // there too, at most kMaxWindowOccurrences; an endless monthly or yearly one
    // with exceptions or moved dates is expanded so too, since the periodic record
    // cannot leave out a date. Without them it is expanded from its start.
    QDate SeriesFrom;
    QDate SeriesTo;
    // Called now and then with the share done (0..1000); returning false stops.
    std::function<bool(int)> Progress;
};

ICalReadResult ReadICalendar(std::string_view bytes, const ICalReadOptions& options = {});

// Whether the row's texts have characters the records' code page cannot hold:
// they are left out when the row is taken over, and the table marks the row.
bool LosesCharacters(const ICalEvent& row);

// Unfolds an iCalendar text on bytes: a line end (CR LF, LF or CR) followed by a
// blank or tab is removed together with that one character.
std::string UnfoldICalendar(std::string_view bytes);

// Days of an alarm trigger such as "-P2D", "-P1W", "-P1W6DT15H"; -1 when the
// trigger gives no lead time in days (after the start, time-only, not a duration).
int TriggerDays(std::string_view value);

} // namespace mirvalo
