#include "exchange/ICalReader.h"

#include "platform/Clock.h"
#include "platform/Cp1252.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <libical/ical.h>
#include <mutex>

namespace mirvalo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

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

// Whether bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned lo = 0x80;
        unsigned hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 2;
            if (c == 0xE0) {
                lo = 0xA0;
            } else if (c == 0xED) {
                hi = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 3;
            if (c == 0xF0) {
                lo = 0x90;
            } else if (c == 0xF4) {
                hi = 0x8F;
            }
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= len; ++k) {
            if (i + k >= n) {
                return false;
            }
            const auto d = static_cast<unsigned char>(s[i + k]);
            const unsigned min = k == 1 ? lo : 0x80;
            const unsigned max = k == 1 ? hi : 0xBF;
            if (d < min || d > max) {
                return false;
            }
        }
        i += len + 1;
    }
    return true;
}

QString Decode(std::string_view bytes) {
    if (IsUtf8(bytes)) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return FromCp1252(bytes);
}

enum class TextKind { SingleLine, MultiLine };

// Unescapes a TEXT value and makes it harmless for the record: "|" separates the
// record's fields, so it becomes a broken bar; control characters become blanks
// (TAB is kept; line breaks only where the text may have lines).
QString TextValue(std::string_view raw, TextKind kind) {
    const QString in = Decode(raw);
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c == u'\\' && i + 1 < in.size()) {
            const QChar next = in[i + 1];
            if (next == u'n' || next == u'N') {
                out += kind == TextKind::MultiLine ? QChar(u'\n') : QChar(u' ');
                ++i;
                continue;
            }
            if (next == u'\\' || next == u',' || next == u';' || next == u':' || next == u'"') {
                c = next;
                ++i;
            }
        }
        if (c == u'|') {
            c = QChar(0x00A6);
        } else if (c == u'\t') {
            // kept
        } else if (c == u'\n' && kind == TextKind::MultiLine) {
            // kept
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
            c = u' ';
        }
        out += c;
    }
    return out;
}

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
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else if (line[i] == '=' && eq == std::string_view::npos && !quoted) {
                eq = i;
            }
            ++i;
        }
        if (eq != std::string_view::npos) {
            std::string_view value = line.substr(eq + 1, i - eq - 1);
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

std::string_view ParamValue(const ContentLine& line, std::string_view name) {
    for (const Param& p : line.params) {
        if (p.name.size() == name.size() && std::equal(p.name.begin(), p.name.end(), name.begin(),
                                                       [](char a, char b) { return (a & ~0x20) == (b & ~0x20); })) {
            return p.value;
        }
    }
    return {};
}

struct Moment {
    QDate date;
    QTime time;
    bool hasTime = false;
    bool utc = false;
    QString tzid;
    bool Valid() const { return date.isValid(); }
};

Moment ParseMoment(std::string_view value, std::string_view tzid) {
    Moment m;
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') {
        value.remove_suffix(1);
    }
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ') {
        value.remove_prefix(1);
    }
    if (!AllDigits(value, 0, 8)) {
        return m;
    }
    m.date = QDate(Digits(value, 0, 4), Digits(value, 4, 2), Digits(value, 6, 2));
    if (!m.date.isValid() || m.date.year() < 1) {
        m.date = QDate();
        return m;
    }
    if (value.size() >= 13 && value[8] == 'T' && AllDigits(value, 9, 4)) {
        const int seconds = AllDigits(value, 13, 2) ? Digits(value, 13, 2) : 0;
        m.time = QTime(Digits(value, 9, 2), Digits(value, 11, 2), std::min(seconds, 59));
        if (!m.time.isValid()) {
            m.date = QDate();
            return m;
        }
        m.hasTime = true;
        m.utc = value.back() == 'Z';
        if (!m.utc && !tzid.empty()) {
            m.tzid = Decode(tzid);
        }
    }
    return m;
}

// A wall-clock time without a zone. Kept in UTC so arithmetic on it never asks
// the system's local-time functions (slow, and not the point here).
QDateTime Wall(const QDate& date, const QTime& time) {
    return QDateTime(date, time, QTimeZone::utc());
}

// The moment as wall-clock time of the local zone; times without a zone
// (floating) stay as written, as do those of a zone nobody knows.
template <typename Zones> QDateTime ToLocal(const Moment& m, const QTimeZone& local, Zones&& zoneFor) {
    if (!m.hasTime) {
        return Wall(m.date, QTime(0, 0));
    }
    QDateTime at;
    if (m.utc) {
        at = QDateTime(m.date, m.time, QTimeZone::utc());
    } else if (!m.tzid.isEmpty()) {
        const QTimeZone zone = zoneFor(m.tzid);
        if (zone.isValid()) {
            at = QDateTime(m.date, m.time, zone);
        }
    }
    if (!at.isValid()) {
        return Wall(m.date, m.time);
    }
    const QDateTime there = at.toTimeZone(local);
    return Wall(there.date(), there.time());
}

// A DURATION value in seconds ("P1D", "-PT1H30M", "P1W"); false when unreadable.
bool ParseDuration(std::string_view v, qint64& seconds, bool& hasDays, qint64& days) {
    seconds = 0;
    days = 0;
    hasDays = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    if (i >= v.size() || v[i] != 'P') {
        return false;
    }
    ++i;
    bool inTime = false;
    bool any = false;
    qint64 timePart = 0;
    while (i < v.size()) {
        if (v[i] == 'T') {
            inTime = true;
            ++i;
            continue;
        }
        qint64 number = 0;
        std::size_t start = i;
        while (i < v.size() && IsDigit(v[i]) && i - start < 9) {
            number = number * 10 + (v[i] - '0');
            ++i;
        }
        if (i == start || i >= v.size()) {
            return false;
        }
        const char unit = v[i++];
        any = true;
        if (!inTime && unit == 'W') {
            days += number * 7;
            hasDays = true;
        } else if (!inTime && unit == 'D') {
            days += number;
            hasDays = true;
        } else if (inTime && unit == 'H') {
            timePart += number * 3600;
        } else if (inTime && unit == 'M') {
            timePart += number * 60;
        } else if (inTime && unit == 'S') {
            timePart += number;
        } else {
            return false;
        }
    }
    if (!any) {
        return false;
    }
    seconds = days * 86400 + timePart;
    if (negative) {
        seconds = -seconds;
        days = -days;
    }
    return true;
}

QString DateText(const QDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day(), d.month(), d.year() % 10000);
    return QString::fromLatin1(buf);
}

QString TimeText(const QTime& t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour(), t.minute());
    return QString::fromLatin1(buf);
}

struct EventState {
    Moment start;
    Moment end;
    std::string duration;
    std::string rrule;
    std::vector<Moment> exdates;
    int alarm = -1;
    QString summary;
    QString location;
    QString description;
};

void EnsureLibicalQuiet() {
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

bool ArrayEmpty(const short* a) {
    return a[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool ArrayIs(const short* a, int value) {
    return a[0] == value && a[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

class Reader {
public:
    Reader(const ICalReadOptions& options, ICalReadResult& result)
        : options_(options), result_(result), today_(options.Today.isValid() ? options.Today : Clock::Today()) {}

    void Finish(EventState& ev) {
        if (!ev.start.Valid()) {
            ++result_.WithoutStart;
            return;
        }
        const QDateTime start = Local(ev.start);
        QDateTime end;
        bool endIsDate = false;
        if (ev.end.Valid()) {
            end = Local(ev.end);
            endIsDate = !ev.end.hasTime;
        } else if (!ev.duration.empty()) {
            qint64 seconds = 0;
            qint64 days = 0;
            bool hasDays = false;
            if (ParseDuration(ev.duration, seconds, hasDays, days) && seconds >= 0 && seconds < 3650LL * 86400) {
                end = start.addSecs(seconds);
                endIsDate = !ev.start.hasTime;
            }
        }
        const qint64 span = end.isValid() && end >= start ? start.secsTo(end) : -1;

        ICalEvent row;
        if (ev.alarm >= 0) {
            row.Alarm = QString::number(std::min(ev.alarm, 999));
        }
        row.Summary = ev.summary;
        row.Location = ev.location;
        row.Description = ev.description;

        if (ev.rrule.empty()) {
            Emit(row, start, span, endIsDate, 'E');
            return;
        }
        Recurrence(ev, row, start, span, endIsDate);
    }

private:
    QDateTime Local(const Moment& m) {
        return ToLocal(m, options_.LocalZone, [this](const QString& tzid) {
            // Files name the same few zones over and over; looking one up is slow.
            auto it = zones_.find(tzid);
            if (it == zones_.end()) {
                if (zones_.size() > 64) {
                    zones_.clear();
                }
                it = zones_.insert(tzid, ZoneForTzid(tzid));
            }
            return *it;
        });
    }

    void Emit(ICalEvent row, const QDateTime& start, qint64 span, bool endIsDate, char period) {
        row.StartDate = DateText(start.date());
        row.StartTime = start.time() == QTime(0, 0) ? QString() : TimeText(start.time());
        if (span >= 0) {
            const QDateTime end = start.addSecs(span);
            if (endIsDate || end.time() == QTime(0, 0)) {
                // An end date (or a midnight end) is exclusive.
                const QDate last = end.date().addDays(-1);
                if (last >= start.date()) {
                    row.EndDate = DateText(last);
                }
            } else {
                row.EndTime = TimeText(end.time());
                row.EndDate = DateText(end.date());
            }
            if (row.EndDate == row.StartDate) {
                row.EndDate.clear();
            }
        }
        if (period == 'M') {
            row.EndDate.clear();
            row.StartDate = row.StartDate.left(3) + QStringLiteral("00.0000");
        } else if (period == 'J') {
            row.EndDate.clear();
            row.StartDate = row.StartDate.left(6) + QStringLiteral("0000");
        }
        result_.Events.push_back(std::move(row));
    }

    void Recurrence(const EventState& ev, ICalEvent& row, const QDateTime& start, qint64 span, bool endIsDate) {
        EnsureLibicalQuiet();
        std::string rule = ev.rrule;
        icalrecurrencetype r = icalrecurrencetype_from_string(rule.c_str());
        icalerrno = ICAL_NO_ERROR;
        if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_SECONDLY_RECURRENCE || r.freq > ICAL_YEARLY_RECURRENCE) {
            ++result_.IgnoredRules;
            Emit(row, start, span, endIsDate, 'E');
            return;
        }
        const bool endless = r.count == 0 && icaltime_is_null_time(r.until);
        const bool plainShape = r.interval <= 1 && ArrayEmpty(r.by_day) && ArrayEmpty(r.by_set_pos) &&
                                ArrayEmpty(r.by_year_day) && ArrayEmpty(r.by_week_no) && ArrayEmpty(r.by_hour) &&
                                ArrayEmpty(r.by_minute) && ArrayEmpty(r.by_second) &&
                                (ArrayEmpty(r.by_month_day) || ArrayIs(r.by_month_day, ev.start.date.day()));
        const bool plainMonthly = plainShape && r.freq == ICAL_MONTHLY_RECURRENCE && ArrayEmpty(r.by_month);
        const bool plainYearly = plainShape && r.freq == ICAL_YEARLY_RECURRENCE &&
                                 (ArrayEmpty(r.by_month) || ArrayIs(r.by_month, ev.start.date.month()));
        if (endless && (plainMonthly || plainYearly)) {
            Emit(row, start, span, endIsDate, plainMonthly ? 'M' : 'J');
            return;
        }
        if (endless) {
            ++result_.EndlessSeries;
            row.Note = QStringLiteral("Serie ohne Ende: nur der erste Termin");
            Emit(row, start, span, endIsDate, 'E');
            return;
        }

        // A finite series: its dates as written (in the event's own zone), each
        // then converted like the start.
        icaltimetype dt = icaltime_null_time();
        dt.year = ev.start.date.year();
        dt.month = ev.start.date.month();
        dt.day = ev.start.date.day();
        dt.is_date = ev.start.hasTime ? 0 : 1;
        if (ev.start.hasTime) {
            dt.hour = ev.start.time.hour();
            dt.minute = ev.start.time.minute();
            dt.second = ev.start.time.second();
        }
        icalrecur_iterator* it = icalrecur_iterator_new(r, dt);
        if (it == nullptr) {
            ++result_.IgnoredRules;
            Emit(row, start, span, endIsDate, 'E');
            return;
        }
        std::vector<QDateTime> dates;
        bool cut = false;
        QDate lastDate;
        // Enough steps for any monthly series a person keeps, and a bound on
        // rules whose dates never come.
        const int steps = 6000 + static_cast<int>(ev.exdates.size());
        for (int guard = 0; guard < steps; ++guard) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t)) {
                break;
            }
            Moment m = ev.start;
            m.date = QDate(t.year, t.month, t.day);
            if (!m.date.isValid()) {
                continue;
            }
            if (ev.start.hasTime) {
                m.time = QTime(t.hour, t.minute, t.second);
            }
            lastDate = m.date;
            const bool excluded = std::any_of(ev.exdates.begin(), ev.exdates.end(), [&](const Moment& x) {
                return x.date == m.date && (!x.hasTime || !m.hasTime || x.time == m.time || x.utc || m.utc);
            });
            if (excluded) {
                continue;
            }
            if (static_cast<int>(dates.size()) >= kMaxOccurrences) {
                cut = true;
                break;
            }
            dates.push_back(Local(m));
        }
        icalrecur_iterator_free(it);
        icalerrno = ICAL_NO_ERROR;

        if ((plainMonthly || plainYearly) && !cut && lastDate.isValid() && lastDate < today_) {
            // A monthly or yearly appointment that is over: its first date only.
            Emit(row, start, span, endIsDate, 'E');
            return;
        }
        if (dates.empty()) {
            Emit(row, start, span, endIsDate, 'E');
            return;
        }
        ++result_.ExpandedSeries;
        if (cut) {
            ++result_.CutSeries;
        }
        const int total = static_cast<int>(dates.size());
        for (int i = 0; i < total; ++i) {
            ICalEvent one = row;
            one.Note = QStringLiteral("Serie: Termin %1 von %2%3")
                           .arg(i + 1)
                           .arg(total)
                           .arg(cut ? QStringLiteral(" (gekürzt)") : QString());
            Emit(std::move(one), dates[static_cast<std::size_t>(i)], span, endIsDate, 'E');
        }
    }

    const ICalReadOptions& options_;
    ICalReadResult& result_;
    QDate today_;
    QHash<QString, QTimeZone> zones_;
};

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

std::string_view Trimmed(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) {
        v.remove_suffix(1);
    }
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) {
        v.remove_prefix(1);
    }
    return v;
}

} // namespace

std::string UnfoldICalendar(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    if (n >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        i = 3;
    }
    while (i < n) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            std::size_t next = i + 1;
            if (c == '\r' && next < n && bytes[next] == '\n') {
                ++next;
            }
            if (next < n && (bytes[next] == ' ' || bytes[next] == '\t')) {
                i = next + 1;
                continue;
            }
            out += '\n';
            i = next;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QTimeZone ZoneForTzid(const QString& tzidIn) {
    QString tzid = tzidIn.trimmed();
    if (tzid.isEmpty()) {
        return {};
    }
    // Some programs prefix the IANA id with a path of their own.
    if (const qsizetype slash = tzid.indexOf(QStringLiteral("/Tzfile/")); slash >= 0) {
        tzid = tzid.mid(slash + 8);
    }
    const QByteArray id = tzid.toUtf8();
    // Qt looks an id up as a file under the zone folder: only names shaped like
    // zone names go there (old ones such as "US/Central" are valid but unlisted).
    const bool zoneShaped =
        id.size() < 64 && !id.contains("..") && !id.startsWith('/') && std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
                   c == '-' || c == '+';
        });
    if (zoneShaped) {
        if (const QTimeZone zone(id); zone.isValid()) {
            return zone;
        }
    }
    const QByteArray fromWindows = QTimeZone::windowsIdToDefaultIanaId(id);
    if (!fromWindows.isEmpty()) {
        return QTimeZone(fromWindows);
    }
    // Outlook writes the display name of the zone in the language of the
    // installation; the German ones of the zones around us, and the cities the
    // English names list.
    struct Known {
        const char16_t* word;
        const char* iana;
    };
    static const Known known[] = {
        {u"Mitteleuropäische Zeit", "Europe/Berlin"},
        {u"Mitteleuropäische Sommerzeit", "Europe/Berlin"},
        {u"Westeuropäische Zeit", "Europe/Lisbon"},
        {u"Osteuropäische Zeit", "Europe/Bucharest"},
        {u"Koordinierte Weltzeit", "UTC"},
        {u"Berlin", "Europe/Berlin"},
        {u"Wien", "Europe/Vienna"},
        {u"Vienna", "Europe/Vienna"},
        {u"Zürich", "Europe/Zurich"},
        {u"Bern", "Europe/Zurich"},
        {u"Amsterdam", "Europe/Amsterdam"},
        {u"Brüssel", "Europe/Brussels"},
        {u"Brussels", "Europe/Brussels"},
        {u"Paris", "Europe/Paris"},
        {u"London", "Europe/London"},
        {u"Dublin", "Europe/Dublin"},
        {u"Lissabon", "Europe/Lisbon"},
        {u"Lisbon", "Europe/Lisbon"},
        {u"Prag", "Europe/Prague"},
        {u"Prague", "Europe/Prague"},
        {u"Warschau", "Europe/Warsaw"},
        {u"Warsaw", "Europe/Warsaw"},
        {u"Helsinki", "Europe/Helsinki"},
        {u"Athen", "Europe/Athens"},
        {u"Athens", "Europe/Athens"},
        {u"Moskau", "Europe/Moscow"},
        {u"Moscow", "Europe/Moscow"},
        {u"Eastern Time", "America/New_York"},
        {u"Central Time", "America/Chicago"},
        {u"Mountain Time", "America/Denver"},
        {u"Pacific Time", "America/Los_Angeles"},
        {u"Greenwich", "Europe/London"},
    };
    for (const Known& k : known) {
        if (tzid.contains(QString::fromUtf16(k.word), Qt::CaseInsensitive)) {
            return QTimeZone(QByteArray(k.iana));
        }
    }
    return {};
}

int TriggerDays(std::string_view value) {
    qint64 seconds = 0;
    qint64 days = 0;
    bool hasDays = false;
    if (!ParseDuration(Trimmed(value), seconds, hasDays, days) || !hasDays || seconds > 0) {
        return -1;
    }
    return static_cast<int>(std::min<qint64>(-days, 999));
}

ICalReadResult ReadICalendar(std::string_view bytes, const ICalReadOptions& options) {
    ICalReadResult result;
    Reader reader(options, result);
    const std::string text = UnfoldICalendar(bytes);
    const std::string_view all(text);

    // The components around the current line; only VEVENT and its VALARM matter.
    enum class Where { Outside, Event, Alarm, OtherInEvent };
    Where where = Where::Outside;
    int otherDepth = 0;
    EventState ev;
    ContentLine line;
    std::size_t pos = 0;
    int lineCount = 0;
    while (pos < all.size()) {
        std::size_t eol = all.find('\n', pos);
        if (eol == std::string_view::npos) {
            eol = all.size();
        }
        const std::string_view raw = all.substr(pos, eol - pos);
        pos = eol + 1;
        if (options.Progress && (++lineCount & 0xFFF) == 0) {
            if (!options.Progress(static_cast<int>(pos * 1000 / std::max<std::size_t>(all.size(), 1)))) {
                result.Cancelled = true;
                return result;
            }
        }
        if (raw.empty()) {
            continue;
        }
        if (!SplitLine(raw, line)) {
            if (where != Where::Outside && !Trimmed(raw).empty()) {
                ++result.BrokenLines;
            }
            continue;
        }
        const std::string_view name = Trimmed(line.name);
        const std::string_view value = Trimmed(line.value);
        if (NameIs(name, "BEGIN")) {
            if (NameIs(value, "VEVENT")) {
                if (where != Where::Outside) {
                    // An event without its end: take what it has.
                    reader.Finish(ev);
                }
                ev = EventState();
                where = Where::Event;
                otherDepth = 0;
            } else if (where == Where::Event && NameIs(value, "VALARM")) {
                where = Where::Alarm;
            } else if (where != Where::Outside) {
                where = Where::OtherInEvent;
                ++otherDepth;
            }
            continue;
        }
        if (NameIs(name, "END")) {
            if (NameIs(value, "VEVENT")) {
                if (where != Where::Outside) {
                    reader.Finish(ev);
                    ev = EventState();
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
            if (NameIs(name, "TRIGGER") && !NameIs(ParamValue(line, "VALUE"), "DATE-TIME")) {
                if (const int days = TriggerDays(value); days >= 0) {
                    ev.alarm = days;
                }
            }
            continue;
        }
        if (where != Where::Event) {
            continue;
        }
        if (NameIs(name, "DTSTART")) {
            ev.start = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (NameIs(name, "DTEND")) {
            ev.end = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (NameIs(name, "DURATION")) {
            ev.duration = std::string(value);
        } else if (NameIs(name, "SUMMARY")) {
            ev.summary = TextValue(line.value, TextKind::SingleLine).trimmed();
        } else if (NameIs(name, "LOCATION")) {
            ev.location = TextValue(line.value, TextKind::MultiLine);
        } else if (NameIs(name, "DESCRIPTION")) {
            ev.description = TextValue(line.value, TextKind::MultiLine);
        } else if (NameIs(name, "RRULE")) {
            ev.rrule = std::string(value);
        } else if (NameIs(name, "EXDATE")) {
            const std::string_view tzid = ParamValue(line, "TZID");
            std::size_t from = 0;
            while (from <= value.size()) {
                std::size_t comma = value.find(',', from);
                if (comma == std::string_view::npos) {
                    comma = value.size();
                }
                const Moment m = ParseMoment(value.substr(from, comma - from), tzid);
                if (m.Valid()) {
                    ev.exdates.push_back(m);
                }
                from = comma + 1;
            }
        }
    }
    if (where != Where::Outside) {
        reader.Finish(ev);
    }
    if (options.Progress) {
        options.Progress(1000);
    }
    return result;
}

} // namespace mirvalo
