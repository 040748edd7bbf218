#pragma once
// The generator behind BenchDatabase.
#include "BenchDb.h"

#include <string>

namespace mirvalo::bench {

// Writes the four files of a database of `appointments` appointments and
// kBenchContacts contacts in the given mix into dir (ending in '/').
void GenerateBenchDatabase(const std::string& dir, int appointments, BenchMix mix);

} // namespace mirvalo::bench
