#pragma once
// Zones a file defines in its own VTIMEZONE components, for TZIDs no zone
// database knows. libical reads the component and expands its rules.
#include "exchange/ICalZones.h"

#include <memory>
#include <string_view>

namespace mirvalo {

// The zone of one VTIMEZONE component (its text from BEGIN to END, unfolded);
// null when it is no readable zone, or one whose rules would take libical too
// long to expand (anything but yearly rules, too many parts).
std::shared_ptr<const ZoneOffsets> ZoneFromVTimezone(std::string_view component);

} // namespace mirvalo
