/*
 * Translates between the iCalendar text of a server event and the program's appointment records,
 * in both directions. MapServerEvent reports the records a text yields and whether one record
 * expresses the whole event. BuildEventIcs edits a given base text and changes only what differs
 * from that record, so that properties the record has no field for can survive. It calls
 * MapServerEvent on the base text to get the record to compare with, and on the result to check
 * it. RecordHash and SyncableRecord work on the record alone; the hash covers the fields that
 * BuildEventIcs writes.
 */
#include "sync/EventMapping.h"

#include "exchange/ICalImport.h"
#include "exchange/ICalReader.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/RecordText.h"

#include <QCryptographicHash>
#include <charconv>
#include <libical/ical.h>
#include <memory>

namespace mirvalo {

namespace {

// Component owns a whole libical tree. Raw pointers into it, such as the result of MasterEvent,
// must not be freed while they are part of that tree.
struct IcalFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, IcalFree>;

std::string TrimRight(std::string_view s) {
    std::size_t n = s.size();
    // The cast is needed: where char is signed, the cp1252 byte of "ü" (0xFC) would be -4 and
    // count as blank, so a trailing umlaut would be cut off.
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20) {
        --n;
    }
    return std::string(s.substr(0, n));
}

icalcomponent* MasterEvent(icalcomponent* root) {
    if (root == nullptr) {
        return nullptr;
    }
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        return root;
    }
    // An event with RECURRENCE-ID only changes one date of a series, so the first one without it
    // is the master. If each has one, the first event serves; null means that there is no event at
    // all.
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) == nullptr) {
            return c;
        }
    }
    return icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
}

int CountEvents(icalcomponent* root) {
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        return 1;
    }
    return icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT);
}

bool Has(icalcomponent* c, icalproperty_kind kind) {
    return icalcomponent_get_first_property(c, kind) != nullptr;
}

void RemoveAll(icalcomponent* c, icalproperty_kind kind) {
    // Starts again from the first property each time, because the one found is taken out of the
    // list and freed. Removing alone only detaches it.
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void SetProperty(icalcomponent* c, icalproperty* p) {
    RemoveAll(c, icalproperty_isa(p));
    icalcomponent_add_property(c, p);
}

QDate ValidDay(int year, int month, int day) {
    // A day the month lacks (31 April) falls back to the month's last day, so a
    // monthly appointment on the 31st still gets a start the server can store.
    QDate first(year, month, 1);
    return QDate(year, month, std::min(day, first.daysInMonth()));
}

// The first start date of rec: a monthly appointment in the first month of
// this year that has its day, a yearly one in the first year (from this one)
// that has its date.
QDate StartDate(const TKalRec& rec, const QDate& today) {
    if (rec.Month == 0) {
        for (int m = 1; m <= 12; ++m) {
            const QDate d(today.year(), m, rec.Day);
            if (d.isValid()) {
                return d;
            }
        }
        return ValidDay(today.year(), 1, rec.Day);
    }
    if (rec.Year == 0) {
        // Eight years always contain a 29 February, even across a skipped leap year: from 2097 the
        // loop reaches 2104. From 2025 it stops at 2028.
        for (int y = today.year(); y < today.year() + 8; ++y) {
            const QDate d(y, rec.Month, rec.Day);
            if (d.isValid()) {
                return d;
            }
        }
        return ValidDay(today.year(), rec.Month, rec.Day);
    }
    return ValidDay(rec.Year, rec.Month, std::max<int>(rec.Day, 1));
}

bool HasTime(const ShortString<5>& t) {
    return t.size() == 5 && t.view() != "     " && t.view()[2] == ':';
}

// Requires HasTime, since it indexes five characters unchecked: "09:45" gives 0 * 10 + 9 and 4 *
// 10 + 5.
QTime TimeOf(const ShortString<5>& t) {
    const std::string_view v = t.view();
    return QTime((v[0] - '0') * 10 + (v[1] - '0'), (v[3] - '0') * 10 + (v[4] - '0'));
}

icaltimetype IcalDate(const QDate& d) {
    // The null date is marked as a date without time, so libical writes a DATE value, as an
    // all-day event needs.
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

icaltimetype IcalUtc(const QDateTime& at) {
    const QDateTime utc = at.toUTC();
    icaltimetype t = icaltime_null_time();
    t.year = utc.date().year();
    t.month = utc.date().month();
    t.day = utc.date().day();
    t.hour = utc.time().hour();
    t.minute = utc.time().minute();
    t.second = utc.time().second();
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

icaltimetype IcalUtc(const QDate& d, const QTime& time, const QTimeZone& zone) {
    return IcalUtc(QDateTime(d, time, zone));
}

void SetDates(icalcomponent* ev, const TKalRec& rec, const MappingOptions& options, const QDate& today) {
    RemoveAll(ev, ICAL_DTSTART_PROPERTY);
    RemoveAll(ev, ICAL_DTEND_PROPERTY);
    // DTEND and DURATION may not stand together in one event, so a DURATION from the base text has
    // to go before a DTEND is added.
    RemoveAll(ev, ICAL_DURATION_PROPERTY);
    const QDate start = StartDate(rec, today);
    const bool timed = HasTime(rec.Time) || HasTime(rec.EndTime);
    const QTime startTime = HasTime(rec.Time) ? TimeOf(rec.Time) : QTime(0, 0);
    QDate endDate = start;
    // Only a one-time record uses its end date. A series (Month or Year 0) keeps the start day as
    // its last day, and an end before the start is ignored.
    if (rec.EndDay != 0 && rec.Month != 0 && rec.Year != 0) {
        const QDate e(rec.EndYear, rec.EndMonth, rec.EndDay);
        if (e.isValid() && e >= start) {
            endDate = e;
        }
    }
    if (!timed) {
        icalcomponent_add_property(ev, icalproperty_new_dtstart(IcalDate(start)));
        // DTEND is exclusive: an all-day appointment on 5 March runs from 5 March to 6 March, and
        // one from 5 to 7 March ends on the 8th.
        icalcomponent_add_property(ev, icalproperty_new_dtend(IcalDate(endDate.addDays(1))));
    } else {
        icalcomponent_add_property(ev, icalproperty_new_dtstart(IcalUtc(start, startTime, options.LocalZone)));
        QDateTime end;
        if (HasTime(rec.EndTime)) {
            end = QDateTime(endDate, TimeOf(rec.EndTime), options.LocalZone);
        } else {
            // No end time: the end is the midnight after the last day.
            end = QDateTime(endDate.addDays(1), QTime(0, 0), options.LocalZone);
        }
        const QDateTime begin(start, startTime, options.LocalZone);
        if (end < begin) {
            end = begin;
        }
        icalcomponent_add_property(ev, icalproperty_new_dtend(IcalUtc(end.date(), end.time(), options.LocalZone)));
    }
    RemoveAll(ev, ICAL_RRULE_PROPERTY);
    if (rec.Month == 0 || rec.Year == 0) {
        icalrecurrencetype r;
        // The cleared rule is endless with interval 1, so only the frequency has to be set. Month
        // 0 is tested first and means monthly even if Year is 0 as well.
        icalrecurrencetype_clear(&r);
        r.freq = rec.Month == 0 ? ICAL_MONTHLY_RECURRENCE : ICAL_YEARLY_RECURRENCE;
        icalcomponent_add_property(ev, icalproperty_new_rrule(r));
    }
}

void SetAlarm(icalcomponent* ev, int days) {
    icalcomponent* alarm = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
    icaldurationtype d = icaldurationtype_null_duration();
    // The sign is a field of its own because days is unsigned: 3 gives a trigger of -P3D, three
    // days before the start. The null time below makes libical use the duration.
    d.is_neg = 1;
    d.days = static_cast<unsigned int>(days);
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = d;
    if (alarm == nullptr) {
        if (days <= 0) {
            return;
        }
        alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description("Erinnerung"));
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(ev, alarm);
        return;
    }
    if (days <= 0) {
        icalcomponent_remove_component(ev, alarm);
        icalcomponent_free(alarm);
        return;
    }
    // An alarm that is already there keeps its action and description; only the trigger is
    // replaced.
    SetProperty(alarm, icalproperty_new_trigger(trigger));
}

std::string Utf8Text(std::string_view cp1252) {
    return Cp1252ToUtf8(TrimRight(cp1252));
}

// Decides in BuildEventIcs whether SetDates runs for a kept event. While it is true, the event's
// dates and rule stay as the base text has them, time zone included.
bool SameDates(const TKalRec& a, const TKalRec& b) {
    return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year && a.Time.view() == b.Time.view() &&
           a.EndDay == b.EndDay && a.EndMonth == b.EndMonth && a.EndYear == b.EndYear &&
           a.EndTime.view() == b.EndTime.view();
}

QDate TodayOf(const MappingOptions& options) {
    return options.Today.isValid() ? options.Today : Clock::Today();
}

} // namespace

ServerEvent MapServerEvent(std::string_view ics, const MappingOptions& options) {
    ServerEvent out;
    const std::string text(ics);
    Component root(icalparser_parse_string(text.c_str()));
    icalerrno = ICAL_NO_ERROR;
    icalcomponent* master = MasterEvent(root.get());
    if (master == nullptr) {
        return out;
    }
    if (const char* uid = icalcomponent_get_uid(master); uid != nullptr) {
        out.Uid = uid;
    }
    ICalReadOptions read;
    read.LocalZone = options.LocalZone;
    const QDate today = TodayOf(options);
    read.SeriesFrom = today.addMonths(-kSeriesMonthsBack);
    read.SeriesTo = today.addMonths(kSeriesMonthsAhead);
    const ICalReadResult rows = ReadICalendar(ics, read);
    if (rows.Events.empty()) {
        // An endless series with no date in the window now is still an event:
        // kept, and shown once the window reaches its dates.
        if (icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype r = icalproperty_get_rrule(rule);
            // Count 0 and no UNTIL mean an endless rule. Valid is then true with Records empty, so
            // a caller must not take Records[0] on Valid alone.
            if (r.count == 0 && icaltime_is_null_time(r.until) &&
                !icaltime_is_null_time(icalcomponent_get_dtstart(master))) {
                out.Valid = true;
            }
        }
        return out;
    }
    out.Valid = true;
    ICalImportOptions import;
    import.RemindAfter = options.RemindAfter;
    import.TakeDescription = true;
    import.Owner = std::string(kSyncOwner);
    const QDateTime now = options.Now.isValid() ? options.Now : Clock::Now();
    for (const ICalEvent& row : rows.Events) {
        TKalRec rec = BuildImportRecord(row, import, now);
        out.Records.push_back(std::move(rec));
    }
    const bool hasRule = Has(master, ICAL_RRULE_PROPERTY);
    // One record may stand for the event only if it covers all of it: a single VEVENT, no extra,
    // excluded or replaced dates, one row without a note, no ignored rule. The last test compares
    // rule and record: a rule whose only row in the window became a record with Period 'E' is not
    // expressible.
    out.Expressible = CountEvents(root.get()) == 1 && !Has(master, ICAL_RDATE_PROPERTY) &&
                      !Has(master, ICAL_EXDATE_PROPERTY) && !Has(master, ICAL_RECURRENCEID_PROPERTY) &&
                      out.Records.size() == 1 && rows.Events[0].Note.isEmpty() && rows.IgnoredRules == 0 &&
                      hasRule == (out.Records[0].Period != 'E');
    if (!out.Expressible) {
        for (TKalRec& rec : out.Records) {
            // SyncableRecord turns this owner away, so a record that shows just part of an event
            // does not count as one to sync.
            rec.Owner = std::string(kSeriesOwner);
        }
    }
    return out;
}

// Every sync hashes every linked appointment: one buffer, no conversions.
std::string RecordHash(const TKalRec& rec) {
    // The hash takes the fields in a fixed order and form; changing either changes the hashes, so
    // ones kept from before would no longer match. 5 March 2025 at 09:00 begins the key with
    // "5.3.2025|09:00|".
    std::string key;
    key.reserve(64 + rec.Text.size() + rec.Memo.size());
    const auto number = [&key](unsigned n) {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        key.append(digits, end);
    };
    const auto view = [](std::string_view s) {
        while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) { // as TrimRight
            s.remove_suffix(1);
        }
        return s;
    };
    const auto dayAndTime = [&](unsigned day, unsigned month, unsigned year, std::string_view time) {
        // The separators keep different dates apart: day 1, month 12 gives "1.12." and day 11,
        // month 2 gives "11.2.".
        number(day);
        key += '.';
        number(month);
        key += '.';
        number(year);
        key += '|';
        key += time;
        key += '|';
    };
    dayAndTime(rec.Day, rec.Month, rec.Year, rec.Time.view());
    dayAndTime(rec.EndDay, rec.EndMonth, rec.EndYear, rec.EndTime.view());
    number(rec.RemindBefore);
    key += '|';
    key += view(rec.Text.view());
    key += '|';
    key += view(rec.Memo);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
    const QByteArrayView digest = sha.resultView();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(static_cast<std::size_t>(digest.size()) * 2, '0');
    for (qsizetype i = 0; i < digest.size(); ++i) {
        // As an unsigned byte the value is a valid index after the shift: 0xAF gives "af". The 32
        // bytes of the digest become 64 characters.
        const auto b = static_cast<unsigned char>(digest[i]);
        out[static_cast<std::size_t>(2 * i)] = kHex[b >> 4];
        out[static_cast<std::size_t>(2 * i + 1)] = kHex[b & 15];
    }
    return out;
}

bool SyncableRecord(const TKalRec& rec) {
    const std::string secret = TrimRight(rec.Secret.view());
    return rec.State != 'L' && secret.empty() && TrimRight(rec.Owner.view()) != "SYSTEM" &&
           TrimRight(rec.Owner.view()) != kSeriesOwner;
}

std::string BuildEventIcs(const std::string& baseIcs, const TKalRec& rec, const std::string& uid,
                          const QDateTime& nowUtc, const MappingOptions& options) {
    const QDate today = TodayOf(options);
    Component root;
    TKalRec base;
    bool haveBase = false;
    if (!baseIcs.empty()) {
        root.reset(icalparser_parse_string(baseIcs.c_str()));
        icalerrno = ICAL_NO_ERROR;
        const ServerEvent was = MapServerEvent(baseIcs, options);
        // Only an expressible base gives a record to compare with. Without one haveBase stays
        // false and the record's fields are all written into the event, while its other properties
        // stay.
        if (was.Valid && was.Expressible) {
            base = was.Records[0];
            haveBase = true;
        }
    }
    if (root && icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT &&
        icalcomponent_isa(root.get()) != ICAL_VEVENT_COMPONENT) {
        // Not a calendar object: written anew rather than kept.
        root.reset();
        haveBase = false;
    }
    icalcomponent* ev = MasterEvent(root.get());
    if (ev == nullptr) {
        root.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Orbelt Mirvalo V2.0//EN"));
        ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        // uid is used only for a new event; a kept one goes on with the UID in its text.
        icalcomponent_add_property(ev, icalproperty_new_uid(uid.c_str()));
        icalcomponent_add_component(root.get(), ev);
        haveBase = false;
    } else if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT) {
        // A bare VEVENT gets the calendar object around it.
        icalcomponent* cal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
        icalcomponent_add_property(cal, icalproperty_new_prodid("-//Orbelt Mirvalo V2.0//EN"));
        // release hands the old root to cal, which owns it from now on. ev is that same component
        // and stays valid as its child.
        icalcomponent_add_component(cal, root.release());
        root.reset(cal);
    }
    // Unchanged fields are not rewritten: the record's text is cp1252 and may hold less than the
    // server's, so writing it back could lose characters the user never touched.
    if (!haveBase || TrimRight(base.Text.view()) != TrimRight(rec.Text.view())) {
        SetProperty(ev, icalproperty_new_summary(Utf8Text(rec.Text.view()).c_str()));
    }
    if (!haveBase || !SameDates(base, rec)) {
        SetDates(ev, rec, options, today);
    }
    if (!haveBase || TrimRight(base.Memo) != TrimRight(rec.Memo)) {
        const std::string memo = MemoFromRecord(TrimRight(rec.Memo)).toStdString();
        if (memo.empty()) {
            RemoveAll(ev, ICAL_DESCRIPTION_PROPERTY);
        } else {
            SetProperty(ev, icalproperty_new_description(memo.c_str()));
        }
    }
    if (!haveBase || base.RemindBefore != rec.RemindBefore) {
        SetAlarm(ev, rec.RemindBefore);
    }
    const icaltimetype stamp = IcalUtc(nowUtc);
    SetProperty(ev, icalproperty_new_dtstamp(stamp));
    SetProperty(ev, icalproperty_new_lastmodified(stamp));
    if (!baseIcs.empty()) {
        // A missing SEQUENCE counts as 0, so the first update of an event without one writes 1.
        const int seq = icalcomponent_get_sequence(ev);
        icalcomponent_set_sequence(ev, seq + 1);
    }
    // The _r variant returns a buffer that belongs to the caller, hence the free below.
    char* out = icalcomponent_as_ical_string_r(root.get());
    std::string result = out != nullptr ? out : "";
    free(out);
    // The second call passes an empty base, which skips this check, so the recursion goes one
    // level deep at most.
    if (!baseIcs.empty() && !MapServerEvent(result, options).Valid) {
        // The kept text holds what libical cannot carry over (a start only the
        // lenient reader understood): the appointment is written anew.
        return BuildEventIcs({}, rec, uid, nowUtc, options);
    }
    return result;
}

} // namespace mirvalo
