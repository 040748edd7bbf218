#pragma once
// What the reader asks of libical's recurrence rules before it lets libical
// expand them: libical searches centuries for a date that never comes.
#include <libical/ical.h>
#include <string_view>

namespace mirvalo {

// libical reports bad input through a global error state; it must never abort.
void EnsureLibicalQuiet();

// A RRULE value as libical reads it, from only its parts of the form
// NAME=VALUE with names RFC 5545 defines: a stray "RRULE:" or an unknown part
// ("RRULE:AnythingRandom;FREQ=WEEKLY") does not cost the whole rule.
icalrecurrencetype ParseRule(std::string_view value);

bool ArrayEmpty(const short* a);
bool ArrayIs(const short* a, int value);

// Rules no date satisfies ("the 8th Saturday of March", "the 30th of
// February", a position beyond every set): these are not expanded.
bool NoDateCanMatch(const icalrecurrencetype& r);

} // namespace mirvalo
