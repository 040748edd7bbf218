#include "exchange/ICalBuild.h"

#include "exchange/ICalRules.h"
#include "exchange/ICalZones.h"

#include <algorithm>
#include <libical/ical.h>
#include <limits>

// The recurrence set of one event: its start, the dates of its rule and of
// RDATE, less EXDATE, with its moved and cancelled occurrences in their place.

namespace mirvalo {

// Whether the rule is endless and the reader was given a window for such rules.
bool ICalEventBuilder::Windowed(const icalrecurrencetype& r) const {
    return options_.SeriesFrom.isValid() && options_.SeriesTo.isValid() && r.freq != ICAL_NO_RECURRENCE &&
           r.count == 0 && icaltime_is_null_time(r.until);
}

// The dates of the event's rule, as written in its zone, from its start on.
// DTSTART is always the first and counts towards COUNT, even where it does not
// match the rule; UNTIL given in UTC is compared as an instant.
void ICalEventBuilder::FromRule(const ICalEventState& ev, std::vector<Instance>& out, bool& cut) {
    EnsureLibicalQuiet();
    icalrecurrencetype r = ParseRule(ev.rrule);
    if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_SECONDLY_RECURRENCE || r.freq > ICAL_YEARLY_RECURRENCE ||
        NoDateCanMatch(r)) {
        ++result_.IgnoredRules;
        return;
    }
    const ICalMoment& s = ev.start;
    if (!icaltime_is_null_time(r.until)) {
        icaltimetype& u = r.until;
        if (!s.hasTime) {
            u.is_date = 1;
            u.hour = u.minute = u.second = 0;
            u.zone = nullptr;
        } else if (u.is_date) {
            // The whole last day counts.
            u.is_date = 0;
            u.hour = 23;
            u.minute = 59;
            u.second = 59;
            u.zone = nullptr;
        } else if (icaltime_is_utc(u)) {
            const ZoneOffsets* zone = s.utc || s.tzid.empty() ? nullptr : ZoneFor(s.tzid);
            if (s.utc || zone != nullptr) {
                const QDate d(u.year, u.month, u.day);
                if (d.isValid()) {
                    qint64 wall = WallSeconds(d, QTime(u.hour, u.minute, u.second));
                    if (zone != nullptr) {
                        wall = zone->WallOf(wall);
                    }
                    const QDate day = QDate::fromJulianDay(ICalDayOf(wall) + 2440588);
                    const int sec = ICalSecondOfDay(wall);
                    u.year = day.year();
                    u.month = day.month();
                    u.day = day.day();
                    u.hour = sec / 3600;
                    u.minute = sec / 60 % 60;
                    u.second = sec % 60;
                }
            }
            u.zone = nullptr; // floating starts compare UNTIL as written
        } else {
            u.zone = nullptr;
        }
    }
    icaltimetype dt = icaltime_null_time();
    dt.year = s.date.year();
    dt.month = s.date.month();
    dt.day = s.date.day();
    dt.is_date = s.hasTime ? 0 : 1;
    if (s.hasTime) {
        dt.hour = s.time.hour();
        dt.minute = s.time.minute();
        dt.second = s.time.second();
    }
    icalrecur_iterator* it = icalrecur_iterator_new(r, dt);
    icalerrno = ICAL_NO_ERROR;
    if (it == nullptr) {
        ++result_.IgnoredRules;
        return;
    }
    // An endless rule over a window starts at the window (libical steps there
    // by itself) and ends after it.
    const bool window = Windowed(r);
    if (window && options_.SeriesFrom > s.date) {
        icaltimetype from = dt;
        from.year = options_.SeriesFrom.year();
        from.month = options_.SeriesFrom.month();
        from.day = options_.SeriesFrom.day();
        from.hour = from.minute = from.second = 0;
        icalrecur_iterator_set_start(it, from);
        icalerrno = ICAL_NO_ERROR;
    }
    // Room for the dates that EXDATE and moved occurrences take away; the
    // steps bound rules whose dates never come.
    const std::size_t want =
        static_cast<std::size_t>(window ? kMaxWindowOccurrences : kMaxOccurrences) + ev.exdates.size() + 1;
    const int steps = (window ? 3 * kMaxWindowOccurrences : 6000) + static_cast<int>(ev.exdates.size());
    bool first = true;
    bool ended = false;
    int count = 0;
    for (int guard = 0; guard < steps && out.size() < want; ++guard) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) {
            ended = true;
            break;
        }
        Instance inst;
        inst.at = s;
        inst.at.date = QDate(t.year, t.month, t.day);
        if (!inst.at.date.isValid()) {
            continue;
        }
        if (window && (inst.at.date < options_.SeriesFrom || inst.at.date > options_.SeriesTo)) {
            if (inst.at.date > options_.SeriesTo) {
                ended = true;
                break;
            }
            continue;
        }
        if (s.hasTime) {
            inst.at.time = QTime(t.hour, t.minute, t.second);
        }
        if (first) {
            first = false;
            if (inst.at.date != s.date || inst.at.time != s.time) {
                // The start does not match the rule: it is the first date
                // all the same, and one of COUNT.
                ++count;
            }
        }
        if (r.count > 0 && ++count > r.count) {
            ended = true;
            break;
        }
        inst.local = Local(inst.at);
        out.push_back(std::move(inst));
    }
    if (!ended && out.size() >= want) {
        cut = true;
    }
    icalrecur_iterator_free(it);
    icalerrno = ICAL_NO_ERROR;
}

// Whether an EXDATE or RECURRENCE-ID names the instance: the same instant; a
// date alone names the day; between a floating time and one with a zone the
// clock time as written decides (its writer meant the same time).
bool ICalEventBuilder::Matches(const ICalMoment& x, qint64 xLocal, const Instance& inst) const {
    if (x.hasTime && inst.at.hasTime) {
        const bool xFloating = !x.utc && x.tzid.empty();
        const bool instFloating = !inst.at.utc && inst.at.tzid.empty();
        if (xFloating != instFloating) {
            return x.date == inst.at.date && x.time == inst.at.time;
        }
        return xLocal == inst.local;
    }
    return x.date == inst.at.date;
}

void ICalEventBuilder::Series(ICalEventState& ev, ICalEvent& row, const Timing& timing,
                              const std::vector<std::size_t>& overrides) {
    bool plainEndless = false;
    bool window = false;
    char period = 'E';
    if (!ev.rrule.empty()) {
        const icalrecurrencetype r = ParseRule(ev.rrule);
        const bool endless = r.freq != ICAL_NO_RECURRENCE && r.count == 0 && icaltime_is_null_time(r.until);
        const bool plainShape = r.interval <= 1 && ArrayEmpty(r.by_day) && ArrayEmpty(r.by_set_pos) &&
                                ArrayEmpty(r.by_year_day) && ArrayEmpty(r.by_week_no) && ArrayEmpty(r.by_hour) &&
                                ArrayEmpty(r.by_minute) && ArrayEmpty(r.by_second) &&
                                (ArrayEmpty(r.by_month_day) || ArrayIs(r.by_month_day, ev.start.date.day()));
        const bool plainMonthly = plainShape && r.freq == ICAL_MONTHLY_RECURRENCE && ArrayEmpty(r.by_month);
        const bool plainYearly = plainShape && r.freq == ICAL_YEARLY_RECURRENCE &&
                                 (ArrayEmpty(r.by_month) || ArrayIs(r.by_month, ev.start.date.month()));
        plainEndless = endless && ev.rdates.empty() && (plainMonthly || plainYearly);
        if (Windowed(r) && (!ev.exdates.empty() || !overrides.empty())) {
            plainEndless = false; // its dates over the window, without the exceptions
        }
        period = plainMonthly ? 'M' : 'J';
        window = !plainEndless && Windowed(r);
    }
    const auto inWindow = [&](const QDate& d) {
        return !window || (d >= options_.SeriesFrom && d <= options_.SeriesTo);
    };

    std::vector<Instance> dates;
    bool cut = false;
    if (plainEndless) {
        // The appointment record repeats every month or year by itself; it
        // cannot leave out single dates, so EXDATE does not reach it.
        result_.Events.push_back(MakeRow(row, timing.start, timing.span, timing.endIsDate, period));
    } else {
        if (!ev.rrule.empty()) {
            FromRule(ev, dates, cut);
        }
        const auto hasStart = [&] {
            return std::any_of(dates.begin(), dates.end(), [&](const Instance& i) {
                return i.at.date == ev.start.date && i.at.time == ev.start.time;
            });
        };
        if ((dates.empty() || !hasStart()) && inWindow(ev.start.date)) {
            dates.insert(dates.begin(), Instance{ev.start, timing.start});
        }
        const qint64 lastOfRule = dates.empty() ? std::numeric_limits<qint64>::max() : dates.back().local;
        for (const ICalMoment& d : ev.rdates) {
            Instance inst{d, 0};
            if (ev.start.hasTime && !d.hasTime) {
                inst.at.time = ev.start.time; // a date alone: the start's time of day
                inst.at.hasTime = true;
                inst.at.utc = ev.start.utc;
                inst.at.tzid = ev.start.tzid;
            } else if (!ev.start.hasTime) {
                inst.at.hasTime = false;
                inst.at.time = QTime();
            }
            inst.local = Local(inst.at);
            if ((cut && inst.local > lastOfRule) || !inWindow(inst.at.date)) {
                continue; // beyond where the series was cut, or outside the window
            }
            dates.push_back(std::move(inst));
        }
        std::stable_sort(dates.begin(), dates.end(),
                         [](const Instance& a, const Instance& b) { return a.local < b.local; });
        dates.erase(std::unique(dates.begin(), dates.end(),
                                [](const Instance& a, const Instance& b) { return a.local == b.local; }),
                    dates.end());
        for (const ICalMoment& x : ev.exdates) {
            const qint64 xLocal = x.hasTime ? Local(x) : 0;
            dates.erase(std::remove_if(dates.begin(), dates.end(),
                                       [&](const Instance& inst) { return Matches(x, xLocal, inst); }),
                        dates.end());
        }
    }

    // Moved, retitled and cancelled occurrences replace theirs.
    struct Out {
        qint64 local;
        ICalEvent row;
        bool moved;
    };
    std::vector<Out> rows;
    for (const std::size_t i : overrides) {
        ICalEventState& o = deferred_[i].ev;
        const qint64 ridLocal = o.recurrenceId.hasTime ? Local(o.recurrenceId) : 0;
        dates.erase(std::remove_if(dates.begin(), dates.end(),
                                   [&](const Instance& inst) { return Matches(o.recurrenceId, ridLocal, inst); }),
                    dates.end());
        if (o.cancelled) {
            ++result_.CancelledEvents;
            continue;
        }
        if (!o.start.Valid()) {
            o.start = o.recurrenceId;
        }
        if (!inWindow(o.start.date)) {
            continue;
        }
        if (!o.hasSummary) {
            o.summary = row.Summary;
        }
        if (!o.hasLocation) {
            o.location = row.Location;
        }
        if (!o.hasDescription) {
            o.description = row.Description;
        }
        if (o.alarm < 0 && !row.Alarm.isEmpty()) {
            o.alarm = row.Alarm.toInt();
        }
        const Timing t = TimingOf(o);
        ICalEvent one;
        FillBase(one, o);
        rows.push_back({t.start, MakeRow(std::move(one), t.start, t.span, t.endIsDate, 'E'), true});
    }
    const int most = window ? kMaxWindowOccurrences : kMaxOccurrences;
    if (!plainEndless && static_cast<int>(dates.size()) > most) {
        dates.resize(static_cast<std::size_t>(most));
        cut = true;
    }
    if (!plainEndless) {
        for (const Instance& inst : dates) {
            rows.push_back({inst.local, MakeRow(row, inst.local, timing.span, timing.endIsDate, 'E'), false});
        }
    }
    if (rows.empty()) {
        return; // every date excluded
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Out& a, const Out& b) { return a.local < b.local; });
    if (!plainEndless) {
        ++result_.ExpandedSeries;
        if (cut) {
            ++result_.CutSeries;
        }
    }
    const int total = static_cast<int>(rows.size());
    int n = 0;
    for (Out& o : rows) {
        ++n;
        if (!(plainEndless && !o.moved)) {
            o.row.Note = QStringLiteral("Serie: Termin %1 von %2%3%4")
                             .arg(n)
                             .arg(total)
                             .arg(o.moved ? QStringLiteral(" (geändert)") : QString())
                             .arg(cut ? QStringLiteral(" (gekürzt)") : QString());
        }
        result_.Events.push_back(std::move(o.row));
    }
}

} // namespace mirvalo
