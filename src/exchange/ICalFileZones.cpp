#include "exchange/ICalFileZones.h"

#include "exchange/ICalRules.h"

#include <algorithm>
#include <string>

namespace mirvalo {

namespace {

constexpr int kMaxParts = 64;           // STANDARD and DAYLIGHT parts of one zone
constexpr int kMaxProperties = 512;     // of all parts together
constexpr int kEarliestYear = 1600;     // a yearly rule is expanded from its start on
constexpr qint64 kFrom = -5364662400LL; // 1800-01-01: earlier instants ask this one
constexpr qint64 kTo = 4102444800LL;    // 2100-01-01: later ones ask this one

// Whether libical can expand the part in reasonable time: a start after
// kEarliestYear and, if any, yearly rules that can be met.
bool Expandable(icalcomponent* part) {
    const icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
    if (start == nullptr) {
        return false;
    }
    const icaltimetype t = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(t) || t.year < kEarliestYear || t.year > 2200) {
        return false;
    }
    for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(p);
        if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval < 1 || NoDateCanMatch(r)) {
            return false;
        }
    }
    return true;
}

bool Acceptable(icalcomponent* zone) {
    int parts = 0;
    int properties = icalcomponent_count_properties(zone, ICAL_ANY_PROPERTY);
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part != nullptr;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(part);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) {
            return false;
        }
        if (++parts > kMaxParts || icalcomponent_get_first_component(part, ICAL_ANY_COMPONENT) != nullptr) {
            return false;
        }
        properties += icalcomponent_count_properties(part, ICAL_ANY_PROPERTY);
        if (properties > kMaxProperties || !Expandable(part)) {
            return false;
        }
    }
    return parts > 0;
}

struct ZoneDeleter {
    void operator()(icaltimezone* z) const { icaltimezone_free(z, 1); }
};

} // namespace

std::shared_ptr<const ZoneOffsets> ZoneFromVTimezone(std::string_view text) {
    EnsureLibicalQuiet();
    const std::string copy(text);
    icalcomponent* component = icalparser_parse_string(copy.c_str());
    icalerrno = ICAL_NO_ERROR;
    if (component == nullptr) {
        return nullptr;
    }
    if (icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT || !Acceptable(component)) {
        icalcomponent_free(component);
        return nullptr;
    }
    std::shared_ptr<icaltimezone> zone(icaltimezone_new(), ZoneDeleter());
    if (!zone || icaltimezone_set_component(zone.get(), component) == 0) {
        icalcomponent_free(component);
        return nullptr;
    }
    icalerrno = ICAL_NO_ERROR;
    // The zone's offsets are libical's; the reader asks them from one thread.
    return std::make_shared<const ZoneOffsets>([zone](qint64 utc) {
        icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(std::clamp(utc, kFrom, kTo)), 0,
                                                       icaltimezone_get_utc_timezone());
        int daylight = 0;
        const int offset = icaltimezone_get_utc_offset_of_utc_time(zone.get(), &t, &daylight);
        icalerrno = ICAL_NO_ERROR;
        return std::clamp(offset, -86399, 86399);
    });
}

} // namespace mirvalo
