#pragma once
// The counts of the statistics window: nineteen steps, each one pass over the
// appointment or contact file. Counting never writes anything.
#include "store/DataBase.h"

#include <string>

namespace mirvalo {

inline constexpr int kStatisticSteps = 19;

// The count of step 1..19; -1 for the step of the own password while none is
// active (its label stays "0").
int StatisticCount(TDataBase& db, int step, const std::string& password, const std::string& userName);

} // namespace mirvalo
