/*
 * Splits the bytes of an iCalendar file into lines, cuts each usable line into name, parameters
 * and value, and collects the properties of one VEVENT at a time in an ICalEventState.
 * ReadICalendar runs this as a state machine over the nested components and hands finished events
 * to an ICalEventBuilder, which writes the rows into the shared result. VTIMEZONE blocks go to the
 * same builder as plain text, because an event may name a zone that is defined further down.
 * Series and other events that must wait become rows when FinishAll runs, so it has to come after
 * the last Add.
 */
#include "exchange/ICalReader.h"

#include "exchange/ICalBuild.h"
#include "exchange/ICalText.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libical/ical.h>
#include <memory>
#include <unordered_map>

namespace mirvalo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Does no checking of its own: AllDigits must have accepted the same range first, or the index may
// run past the end. ParseMoment asks for at most four digits, so the int cannot overflow.
int Digits(std::string_view s, std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool AllDigits(std::string_view s, std::size_t pos, std::size_t n) {
    if (pos + n > s.size()) {
        return false;
    }
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!IsDigit(s[i])) {
            return false;
        }
    }
    return true;
}

// Views into the line that was split, so they are valid just as long as its characters are.
struct Param {
    std::string_view name;
    std::string_view value; // without enclosing quotes
};

// A content line split at the first ":" outside double quotes.
struct ContentLine {
    std::string_view name; // before the first ";" or ":"
    std::vector<Param> params;
    std::string_view value;
};

// For DTSTART;TZID="A:B":20240105 this gives the name DTSTART, a parameter TZID with the value
// A:B, and the value 20240105. False means that no ":" outside quotes was found; out may then be
// partly filled and must not be used.
bool SplitLine(std::string_view line, ContentLine& out) {
    out.params.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && line[i] != ';' && line[i] != ':') {
        ++i;
    }
    if (i == n) {
        return false;
    }
    out.name = line.substr(0, i);
    while (i < n && line[i] == ';') {
        ++i;
        const std::size_t start = i;
        std::size_t eq = std::string_view::npos;
        bool quoted = false;
        // Inside quotes ";" and ":" are ordinary characters. A quote that is never closed runs to
        // the end of the line, which then fails the check for ":" below.
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else if (line[i] == '=' && eq == std::string_view::npos && !quoted) {
                eq = i;
            }
            ++i;
        }
        // A parameter without "=" is skipped, and the line stays usable.
        if (eq != std::string_view::npos) {
            std::string_view value = line.substr(eq + 1, i - eq - 1);
            // The length check keeps a single quote character from counting as both the opening
            // and the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            out.params.push_back({line.substr(start, eq - start), value});
        }
    }
    if (i >= n || line[i] != ':') {
        return false;
    }
    out.value = line.substr(i + 1);
    return true;
}

// The first parameter of that name wins. A missing one gives an empty view, which ParseMoment
// takes as "no zone". Clearing bit 0x20 makes ASCII letters compare without regard to case.
std::string_view ParamValue(const ContentLine& line, std::string_view name) {
    for (const Param& p : line.params) {
        if (p.name.size() == name.size() && std::equal(p.name.begin(), p.name.end(), name.begin(),
                                                       [](char a, char b) { return (a & ~0x20) == (b & ~0x20); })) {
            return p.value;
        }
    }
    return {};
}

// Failure is reported through an invalid date, so callers test Valid(). Eight digits alone give a
// date with hasTime false; "20240105T183000Z" gives 18:30:00 in UTC, and any tzid is then ignored.
ICalMoment ParseMoment(std::string_view value, std::string_view tzid) {
    ICalMoment m;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and be
    // trimmed as if they were blanks.
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') {
        value.remove_suffix(1);
    }
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ') {
        value.remove_prefix(1);
    }
    if (!AllDigits(value, 0, 8)) {
        return m;
    }
    const int year = Digits(value, 0, 4);
    if (year < 1) {
        return m;
    }
    m.date = QDate(year, Digits(value, 4, 2), Digits(value, 6, 2));
    if (!m.date.isValid()) {
        m.date = QDate();
        return m;
    }
    // A time is "T" and six digits; a shorter one ("T18300") is no time.
    if (value.size() >= 15 && value[8] == 'T' && AllDigits(value, 9, 6)) {
        const int seconds = Digits(value, 13, 2);
        // QTime has no second 60, so a leap second such as 235960 is read as 23:59:59 instead of
        // being rejected.
        m.time = QTime(Digits(value, 9, 2), Digits(value, 11, 2), std::min(seconds, 59));
        if (!m.time.isValid()) {
            // An impossible time such as T250000 makes the whole value invalid; keeping the date
            // would turn a timed event into an all-day one.
            m.date = QDate();
            return m;
        }
        m.hasTime = true;
        m.utc = value.back() == 'Z';
        if (!m.utc && !tzid.empty()) {
            m.tzid.assign(tzid);
        }
    }
    return m;
}

// Only name is folded to upper case, so want must be given in upper case.
bool NameIs(std::string_view name, std::string_view want) {
    if (name.size() != want.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != want[i]) {
            return false;
        }
    }
    return true;
}

// The property names the reader acts on; a line's name is looked up once.
enum class Prop {
    Other,
    Begin,
    End,
    Tzid,
    Trigger,
    DtStart,
    DtEnd,
    Duration,
    Summary,
    Location,
    Description,
    RRule,
    ExDate,
    RDate,
    RecurrenceId,
    Uid,
    Status
};

// Whether the upper-cased name u is the literal (the length already matches).
template <std::size_t N> bool Is(const char* u, const char (&literal)[N]) {
    return std::memcmp(u, literal, N - 1) == 0;
}

// Choosing by length first leaves at most four comparisons for a name, and lets Is compare a fixed
// number of bytes without reading beyond what was copied into u.
Prop Classify(std::string_view name) {
    // The length of RECURRENCE-ID. It also sizes the buffer, so a longer property name needs a
    // larger value here as well as its own case.
    constexpr std::size_t kLongest = 13;
    if (name.size() > kLongest) {
        return Prop::Other;
    }
    char u[kLongest];
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        u[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    switch (name.size()) {
    case 3:
        return Is(u, "END") ? Prop::End : Is(u, "UID") ? Prop::Uid : Prop::Other;
    case 4:
        return Is(u, "TZID") ? Prop::Tzid : Prop::Other;
    case 5:
        return Is(u, "BEGIN")   ? Prop::Begin
               : Is(u, "DTEND") ? Prop::DtEnd
               : Is(u, "RRULE") ? Prop::RRule
               : Is(u, "RDATE") ? Prop::RDate
                                : Prop::Other;
    case 6:
        return Is(u, "EXDATE") ? Prop::ExDate : Is(u, "STATUS") ? Prop::Status : Prop::Other;
    case 7:
        return Is(u, "DTSTART")   ? Prop::DtStart
               : Is(u, "SUMMARY") ? Prop::Summary
               : Is(u, "TRIGGER") ? Prop::Trigger
                                  : Prop::Other;
    case 8:
        return Is(u, "DURATION") ? Prop::Duration : Is(u, "LOCATION") ? Prop::Location : Prop::Other;
    case 11:
        return Is(u, "DESCRIPTION") ? Prop::Description : Prop::Other;
    case 13:
        return Is(u, "RECURRENCE-ID") ? Prop::RecurrenceId : Prop::Other;
    default:
        return Prop::Other;
    }
}

inline std::string_view Trimmed(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) {
        v.remove_suffix(1);
    }
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) {
        v.remove_prefix(1);
    }
    return v;
}

// The dates of an EXDATE or RDATE list; of a period ("start/end") its start.
void AddMoments(std::string_view value, std::string_view tzid, std::vector<ICalMoment>& out) {
    std::size_t from = 0;
    // With "<=" an empty value or a trailing comma yields one empty piece, which ParseMoment
    // rejects. The limit counts what out already holds, so it covers all lines of the event that
    // feed the same list.
    while (from <= value.size() && out.size() < 100000) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string_view::npos) {
            comma = value.size();
        }
        std::string_view one = value.substr(from, comma - from);
        if (const std::size_t slash = one.find('/'); slash != std::string_view::npos) {
            one = one.substr(0, slash);
        }
        ICalMoment m = ParseMoment(one, tzid);
        if (m.Valid()) {
            out.push_back(std::move(m));
        }
        from = comma + 1;
    }
}

// The same size limit as in ICalEventBuilder::AddZone, which refuses longer texts.
constexpr std::size_t kMaxZoneText = 64 * 1024;

} // namespace

// Gives -1 when there is no usable lead time: an unreadable value, or a trigger after the start.
int TriggerDays(std::string_view value) {
    qint64 seconds = 0;
    qint64 days = 0;
    bool hasDays = false;
    if (!ParseICalDuration(Trimmed(value), seconds, hasDays, days) || seconds > 0) {
        return -1;
    }
    // The lead time in whole days, however it is spelled ("-P1D", "-PT24H",
    // "-P0DT0H15M0S"); one of less than a day is none, except an alarm at the
    // start itself.
    if (seconds == 0) {
        return 0;
    }
    // Division drops the part of a day: "-PT36H" is 129600 seconds and gives 1, while "-PT15M"
    // gives 0 and so -1 below.
    const qint64 whole = -seconds / 86400;
    return whole == 0 ? -1 : static_cast<int>(std::min<qint64>(whole, 999));
}

ICalReadResult ReadICalendar(std::string_view bytes, const ICalReadOptions& options) {
    ICalReadResult result;
    // Room for the rows at once: growing a large table step by step copies it
    // and touches its memory twice. Events take 300 bytes and more in the
    // files people export; room that stays unused is never touched.
    result.Events.reserve(bytes.size() / 256);
    // The builder keeps references to options and result, so both must outlive it.
    ICalEventBuilder builder(options, result);
    LineReader lines(bytes);

    // The components around the current line; VEVENT with its VALARM, and
    // VTIMEZONE (kept as text for the zones no database knows).
    enum class Where { Outside, Event, Alarm, OtherInEvent, Zone };
    Where where = Where::Outside;
    int otherDepth = 0;
    int zoneDepth = 0;
    std::string zoneText;
    std::string zoneTzid;
    ICalEventState ev;
    ContentLine line;
    std::string scratch;
    TextValueCache summaries(TextKind::SingleLine);
    TextValueCache locations(TextKind::MultiLine);
    TextValueCache descriptions(TextKind::MultiLine);
    int lineCount = 0;
    std::string_view raw;
    // Add may move the contents out of ev, so Reset has to follow before the next event is
    // collected.
    const auto finishEvent = [&] {
        builder.Add(ev);
        ev.Reset();
    };
    while (lines.Next(raw)) {
        // Asks once every 4096 lines, with the position in thousandths of the input.
        if (options.Progress && (++lineCount & 0xFFF) == 0) {
            if (!options.Progress(static_cast<int>(lines.Position() * 1000 / std::max<std::size_t>(bytes.size(), 1)))) {
                // Returns without FinishAll, so events still waiting in the builder have no rows
                // in a cancelled result.
                result.Cancelled = true;
                return result;
            }
        }
        if (raw.empty()) {
            continue;
        }
        if (!SplitLine(raw, line)) {
            if (where != Where::Outside && where != Where::Zone && !Trimmed(raw).empty()) {
                ++result.BrokenLines;
            }
            continue;
        }
        const Prop prop = Classify(Trimmed(line.name));
        const std::string_view value = Trimmed(line.value);
        if (where == Where::Zone) {
            if (prop == Prop::Begin && NameIs(value, "VEVENT")) {
                where = Where::Outside; // a zone without its end: dropped
            } else {
                // The line break that SplitLine never sees is put back, since the text is parsed
                // again later as a component of its own.
                if (zoneText.size() + raw.size() < kMaxZoneText) {
                    zoneText.append(raw);
                    zoneText += "\r\n";
                } else {
                    // AddZone ignores a zone whose TZID is empty.
                    zoneTzid.clear();
                }
                // The depth is 1 inside VTIMEZONE itself and 2 inside its STANDARD or DAYLIGHT
                // part, so their END lines do not close the zone; the one that brings it to 0
                // does.
                if (prop == Prop::Begin) {
                    ++zoneDepth;
                } else if (prop == Prop::End && --zoneDepth <= 0) {
                    builder.AddZone(std::move(zoneTzid), std::move(zoneText));
                    zoneTzid.clear();
                    zoneText.clear();
                    where = Where::Outside;
                } else if (zoneDepth == 1 && prop == Prop::Tzid && zoneText.size() < kMaxZoneText) {
                    zoneTzid.assign(value);
                }
                continue;
            }
        }
        if (prop == Prop::Begin) {
            if (NameIs(value, "VEVENT")) {
                if (where != Where::Outside) {
                    // An event without its end: take what it has.
                    finishEvent();
                }
                where = Where::Event;
                otherDepth = 0;
            } else if (where == Where::Event && NameIs(value, "VALARM")) {
                where = Where::Alarm;
            } else if (where == Where::Outside && NameIs(value, "VTIMEZONE")) {
                where = Where::Zone;
                zoneDepth = 1;
                zoneText.assign(raw);
                zoneText += "\r\n";
                zoneTzid.clear();
            } else if (where != Where::Outside) {
                where = Where::OtherInEvent;
                // Counts nested components, so that properties inside them are skipped and do not
                // overwrite those of the event.
                ++otherDepth;
            }
            continue;
        }
        if (prop == Prop::End) {
            if (NameIs(value, "VEVENT")) {
                // Ends the event even when an inner component is still open.
                if (where != Where::Outside) {
                    finishEvent();
                }
                where = Where::Outside;
            } else if (where == Where::Alarm && NameIs(value, "VALARM")) {
                where = Where::Event;
            } else if (where == Where::OtherInEvent && --otherDepth <= 0) {
                where = Where::Event;
            }
            continue;
        }
        if (where == Where::Alarm) {
            // A DATE-TIME trigger is a fixed instant, not a duration before the start. Without a
            // VALUE parameter the trigger is read as a duration.
            if (prop == Prop::Trigger && !NameIs(ParamValue(line, "VALUE"), "DATE-TIME")) {
                // An unusable trigger leaves an earlier alarm in place; of several usable ones the
                // last counts.
                if (const int days = TriggerDays(value); days >= 0) {
                    ev.alarm = days;
                }
            }
            continue;
        }
        if (where != Where::Event) {
            continue;
        }
        if (prop == Prop::DtStart) {
            // A later DTSTART replaces an earlier one. If the value is unreadable, start stays
            // invalid and the builder counts the event in WithoutStart instead of making a row.
            ev.start = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (prop == Prop::DtEnd) {
            ev.end = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (prop == Prop::Duration) {
            // Kept as text; the builder parses it only when the event has no valid end.
            ev.duration.assign(value);
        } else if (prop == Prop::Summary) {
            // Takes line.value, not the trimmed value, so blanks at the edges of the text are
            // still there for the cache to see.
            ev.summary = summaries.Value(line.value, scratch);
            ev.hasSummary = true;
        } else if (prop == Prop::Location) {
            ev.location = locations.Value(line.value, scratch);
            ev.hasLocation = true;
        } else if (prop == Prop::Description) {
            ev.description = descriptions.Value(line.value, scratch);
            ev.hasDescription = true;
        } else if (prop == Prop::RRule) {
            ev.rrule.assign(value);
        } else if (prop == Prop::ExDate) {
            // Adds to the list, because an event may carry several EXDATE lines; RDATE works the
            // same way.
            AddMoments(value, ParamValue(line, "TZID"), ev.exdates);
        } else if (prop == Prop::RDate) {
            AddMoments(value, ParamValue(line, "TZID"), ev.rdates);
        } else if (prop == Prop::RecurrenceId) {
            // A valid value makes the builder hold the event back until FinishAll, which looks for
            // the series with the same UID.
            ev.recurrenceId = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (prop == Prop::Uid) {
            ev.uid.assign(value);
        } else if (prop == Prop::Status) {
            ev.cancelled = NameIs(value, "CANCELLED");
        }
    }
    // The input ended inside an event: what was read of it is still used. An unfinished zone is
    // dropped.
    if (where == Where::Event || where == Where::Alarm || where == Where::OtherInEvent) {
        finishEvent();
    }
    builder.FinishAll();
    if (options.Progress) {
        // The answer is ignored, as there is nothing left to cancel.
        options.Progress(1000);
    }
    return result;
}

} // namespace mirvalo
