/*
 * Holds one process-wide set of timings and restores its defaults.
 */
#include "platform/Timing.h"

namespace mirvalo {

Timing& Timing::Get() {
    static Timing timing;
    return timing;
}

void Timing::Reset() {
    Get() = Timing{};
}

} // namespace mirvalo
