#include "exchange/ICalBuild.h"

#include "exchange/ICalFileZones.h"
#include "exchange/ICalRules.h"
#include "exchange/ICalText.h"
#include "exchange/ICalZones.h"
#include "platform/Cp1252.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <libical/ical.h>
#include <string_view>

namespace mirvalo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr qint64 kDay = kICalDay;

void PutDigits(char16_t*& out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// "dd.mm.yyyy" of a wall time.
QString DateText(qint64 wall) {
    int y = 0;
    int m = 0;
    int d = 0;
    QDate::fromJulianDay(ICalDayOf(wall) + 2440588).getDate(&y, &m, &d);
    char16_t buf[10];
    char16_t* out = buf;
    PutDigits(out, d, 2);
    *out++ = u'.';
    PutDigits(out, m, 2);
    *out++ = u'.';
    PutDigits(out, ((y % 10000) + 10000) % 10000, 4);
    return QString(reinterpret_cast<const QChar*>(buf), 10);
}

// "hh:mm" of a wall time.
QString TimeText(qint64 wall) {
    const int s = ICalSecondOfDay(wall);
    char16_t buf[5];
    char16_t* out = buf;
    PutDigits(out, s / 3600, 2);
    *out++ = u':';
    PutDigits(out, s / 60 % 60, 2);
    return QString(reinterpret_cast<const QChar*>(buf), 5);
}

// Whether a text has characters the records' code page cannot hold. Most
// texts are Latin-1 without C1 controls, which the code page holds: one pass
// the compiler can vectorise tells, and only the others are looked at closely.
bool TextLosesCharacters(const QString& text) {
    const auto* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    unsigned high = 0;
    unsigned c1 = 0;
    for (qsizetype i = 0; i < n; ++i) {
        high |= p[i] & 0xFF00u;
        c1 |= static_cast<unsigned>(static_cast<char16_t>(p[i] - 0x80) < 0x20);
    }
    if (high == 0 && c1 == 0) {
        return false;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (c.isSurrogate() || !Cp1252Holds(u))) {
            return true;
        }
    }
    return false;
}

constexpr std::size_t kMaxFileZones = 64;
constexpr std::size_t kMaxZoneText = 64 * 1024;

} // namespace

// A DURATION value in seconds ("P1D", "-PT1H30M", "P1W"); false when unreadable.
bool ParseICalDuration(std::string_view v, qint64& seconds, bool& hasDays, qint64& days) {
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

bool LosesCharacters(const ICalEvent& row) {
    return TextLosesCharacters(row.Summary) || TextLosesCharacters(row.Location) ||
           TextLosesCharacters(row.Description);
}

ICalEventBuilder::ICalEventBuilder(const ICalReadOptions& options, ICalReadResult& result)
    : options_(options), result_(result) {}

ICalEventBuilder::~ICalEventBuilder() = default;

void ICalEventBuilder::AddZone(std::string tzid, std::string text) {
    if (tzid.empty() || text.size() > kMaxZoneText || zoneTexts_.size() >= kMaxFileZones) {
        return;
    }
    // An event before the zone may have found the TZID unknown.
    zones_.erase(tzid);
    lastZone_ = nullptr;
    lastTzid_.clear();
    zoneTexts_.emplace(std::move(tzid), std::move(text)); // the first definition counts
}

bool ICalEventBuilder::ZoneKnown(const ICalMoment& m) {
    return !m.hasTime || m.utc || m.tzid.empty() || ZoneFor(m.tzid) != nullptr;
}

void ICalEventBuilder::Add(ICalEventState& ev) {
    if (ev.rrule.empty() && ev.rdates.empty() && !ev.recurrenceId.Valid() && ZoneKnown(ev.start) && ZoneKnown(ev.end)) {
        static const std::vector<std::size_t> none;
        Finish(ev, none);
        return;
    }
    deferred_.push_back({result_.Events.size(), std::move(ev)});
}

void ICalEventBuilder::FinishAll() {
    if (deferred_.empty()) {
        return;
    }
    // Moved and cancelled occurrences belong to the series with their UID,
    // wherever in the file they stand.
    const std::size_t n = deferred_.size();
    std::vector<std::vector<std::size_t>> overridesOf(n);
    std::vector<bool> taken(n, false);
    std::unordered_map<std::string_view, std::size_t> series;
    for (std::size_t i = 0; i < n; ++i) {
        const ICalEventState& e = deferred_[i].ev;
        if (!e.recurrenceId.Valid() && e.start.Valid() && !e.uid.empty()) {
            series.emplace(e.uid, i);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const ICalEventState& e = deferred_[i].ev;
        if (!e.recurrenceId.Valid() || e.uid.empty()) {
            continue;
        }
        if (const auto it = series.find(e.uid); it != series.end() && it->second != i) {
            overridesOf[it->second].push_back(i);
            taken[i] = true;
        }
    }
    std::vector<ICalEvent> streamed = std::move(result_.Events);
    result_.Events = {};
    std::vector<std::pair<std::size_t, std::size_t>> ranges(n, {0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i]) {
            continue;
        }
        const std::size_t before = result_.Events.size();
        Finish(deferred_[i].ev, overridesOf[i]);
        ranges[i] = {before, result_.Events.size()};
    }
    // The rows of the waiting events go where the events stood, moved into
    // place from the end of the table (the room for them is mostly reserved
    // already, and the rows read as they came are not copied to a new table).
    std::vector<ICalEvent> rows = std::move(result_.Events);
    result_.Events = std::move(streamed);
    std::vector<ICalEvent>& table = result_.Events;
    const std::size_t streamedCount = table.size();
    table.resize(streamedCount + rows.size());
    // Rows of moved occurrences whose series is not in the file under their
    // UID. Google writes a birthday series under one UID and its occurrences,
    // moved nowhere, under another: those that repeat a row of the file are
    // copies, not appointments of their own.
    std::vector<std::pair<std::size_t, std::size_t>> orphanRows;
    std::size_t added = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = std::min(deferred_[i].slot, streamedCount) + added;
        added += ranges[i].second - ranges[i].first;
        if (!taken[i] && deferred_[i].ev.recurrenceId.Valid()) {
            orphanRows.emplace_back(from, from + ranges[i].second - ranges[i].first);
        }
    }
    std::size_t write = table.size();
    std::size_t read = streamedCount;
    for (std::size_t i = n; i-- > 0;) {
        const std::size_t slot = std::min(deferred_[i].slot, streamedCount);
        for (; read > slot; --read) {
            if (--write != read - 1) {
                table[write] = std::move(table[read - 1]);
            }
        }
        for (std::size_t r = ranges[i].second; r > ranges[i].first; --r) {
            table[--write] = std::move(rows[r - 1]);
        }
    }
    deferred_.clear();
    if (!orphanRows.empty()) {
        DropCopies(orphanRows);
    }
}

void ICalEventBuilder::DropCopies(const std::vector<std::pair<std::size_t, std::size_t>>& orphanRows) {
    const auto key = [](const ICalEvent& e) {
        return QStringList{e.StartDate, e.StartTime, e.EndDate, e.EndTime, e.Summary}.join(u'\x1f');
    };
    std::vector<bool> orphan(result_.Events.size(), false);
    for (const auto& [from, to] : orphanRows) {
        std::fill(orphan.begin() + static_cast<std::ptrdiff_t>(from), orphan.begin() + static_cast<std::ptrdiff_t>(to),
                  true);
    }
    QSet<QString> others;
    for (std::size_t i = 0; i < result_.Events.size(); ++i) {
        if (!orphan[i]) {
            others.insert(key(result_.Events[i]));
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < result_.Events.size(); ++i) {
        if (orphan[i] && others.contains(key(result_.Events[i]))) {
            continue;
        }
        if (out != i) {
            result_.Events[out] = std::move(result_.Events[i]);
        }
        ++out;
    }
    result_.Events.resize(out);
}

ICalEventBuilder::Timing ICalEventBuilder::TimingOf(const ICalEventState& ev) {
    Timing t;
    t.start = Local(ev.start);
    if (ev.end.Valid()) {
        t.span = Local(ev.end) - t.start;
        t.endIsDate = !ev.end.hasTime;
    } else if (!ev.duration.empty()) {
        qint64 seconds = 0;
        qint64 days = 0;
        bool hasDays = false;
        if (ParseICalDuration(ev.duration, seconds, hasDays, days) && seconds >= 0 && seconds < 3650LL * 86400) {
            t.span = seconds;
            t.endIsDate = !ev.start.hasTime;
        }
    }
    if (t.span < 0) {
        t.span = -1;
    }
    return t;
}

void ICalEventBuilder::FillBase(ICalEvent& row, ICalEventState& ev) {
    if (ev.alarm >= 0) {
        const int days = std::min(ev.alarm, 999);
        auto it = alarms_.find(days);
        if (it == alarms_.end()) {
            it = alarms_.emplace(days, QString::number(days)).first;
        }
        row.Alarm = it->second;
    }
    row.Summary = std::move(ev.summary);
    row.Location = std::move(ev.location);
    row.Description = std::move(ev.description);
    if (options_.KeepUids) {
        row.Uid = std::move(ev.uid);
    }
}

void ICalEventBuilder::Finish(ICalEventState& ev, const std::vector<std::size_t>& overrides) {
    if (!ev.start.Valid()) {
        ++result_.WithoutStart;
        return;
    }
    if (ev.cancelled) {
        ++result_.CancelledEvents;
        return;
    }
    unknownZone_ = false;
    const std::size_t before = result_.Events.size();
    const Timing timing = TimingOf(ev);
    if (ev.rrule.empty() && ev.rdates.empty() && overrides.empty()) {
        // Built where it stays: rows are large, and most events are plain.
        ICalEvent& row = result_.Events.emplace_back();
        FillBase(row, ev);
        FillRow(row, timing.start, timing.span, timing.endIsDate, 'E');
    } else {
        ICalEvent row;
        FillBase(row, ev);
        Series(ev, row, timing, overrides);
    }
    if (unknownZone_ && result_.Events.size() > before) {
        ++result_.UnknownZones;
    }
}

// The moment as wall-clock time of the local zone; times without a zone
// (floating) stay as written, as do those of a zone nobody knows.
qint64 ICalEventBuilder::Local(const ICalMoment& m) {
    if (!m.hasTime) {
        return WallSeconds(m.date, QTime(0, 0));
    }
    const qint64 wall = WallSeconds(m.date, m.time);
    qint64 utc = wall;
    if (!m.utc) {
        if (m.tzid.empty()) {
            return wall;
        }
        const ZoneOffsets* zone = ZoneFor(m.tzid);
        if (zone == nullptr) {
            unknownZone_ = true;
            return wall;
        }
        utc = zone->UtcOfWall(wall);
    }
    if (!local_) {
        local_ = SharedZoneOffsets(options_.LocalZone);
        if (!local_) {
            local_ = std::make_shared<const ZoneOffsets>(options_.LocalZone);
        }
    }
    return local_->WallOf(utc);
}

// Files name the same few zones over and over; looking one up is slow. A TZID
// no zone database knows is read from the file's own VTIMEZONE, and only then
// guessed from a display name.
const ZoneOffsets* ICalEventBuilder::ZoneFor(std::string_view tzid) {
    if (lastZone_ != nullptr && tzid == lastTzid_) {
        return lastZone_;
    }
    auto it = zones_.find(std::string(tzid));
    if (it == zones_.end()) {
        if (zones_.size() > 64) {
            zones_.clear();
        }
        const QString name = Decode(tzid);
        std::shared_ptr<const ZoneOffsets> zone = SharedZoneOffsets(KnownZoneForTzid(name));
        if (!zone) {
            if (const auto text = zoneTexts_.find(std::string(tzid)); text != zoneTexts_.end()) {
                zone = ZoneFromVTimezone(text->second);
            }
        }
        if (!zone) {
            zone = SharedZoneOffsetsForTzid(name);
        }
        it = zones_.emplace(std::string(tzid), std::move(zone)).first;
    }
    lastTzid_ = it->first;
    lastZone_ = it->second.get();
    return lastZone_;
}

// The texts of rows repeat: the same dates and times come again and again, and
// a shared copy costs less than a new string.
const QString& ICalEventBuilder::Date(qint64 wall) {
    constexpr std::size_t kDateSlots = 4096; // eleven years of days side by side
    if (dates_.empty()) {
        dates_.resize(kDateSlots);
    }
    const qint64 day = ICalDayOf(wall);
    DateSlot& slot = dates_[static_cast<std::size_t>(day) % kDateSlots];
    if (slot.text.isNull() || slot.day != day) {
        slot.day = day;
        slot.text = DateText(day * kDay);
    }
    return slot.text;
}

const QString& ICalEventBuilder::Time(qint64 wall) {
    if (times_.empty()) {
        times_.resize(24 * 60);
    }
    const int minute = ICalSecondOfDay(wall) / 60;
    QString& text = times_[static_cast<std::size_t>(minute)];
    if (text.isNull()) {
        text = TimeText(minute * 60LL);
    }
    return text;
}

ICalEvent ICalEventBuilder::MakeRow(ICalEvent row, qint64 start, qint64 span, bool endIsDate, char period) {
    FillRow(row, start, span, endIsDate, period);
    return row;
}

void ICalEventBuilder::FillRow(ICalEvent& row, qint64 start, qint64 span, bool endIsDate, char period) {
    row.StartDate = Date(start);
    row.StartTime = ICalSecondOfDay(start) == 0 ? QString() : Time(start);
    if (span >= 0) {
        const qint64 end = start + span;
        if (endIsDate || ICalSecondOfDay(end) == 0) {
            // An end date (or a midnight end) is exclusive.
            const qint64 last = end - kDay;
            if (ICalDayOf(last) >= ICalDayOf(start)) {
                row.EndDate = Date(last);
            }
        } else {
            row.EndTime = Time(end);
            row.EndDate = Date(end);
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
}

} // namespace mirvalo
