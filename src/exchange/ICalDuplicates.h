#pragma once
// Events of an import that the database already holds: an appointment with the
// same date (day, month, year), the same start time and the same text.
#include "store/KalRec.h"

#include <string>
#include <vector>

namespace mirvalo {

class TDataBase;

// For each record about to be stored, whether an appointment like it is stored
// already. One pass over the appointments; those marked for deletion do not
// count, enciphered ones only when password opens them. password is Windows-1252.
std::vector<bool> FindPresent(const std::vector<TKalRec>& recs, TDataBase& db, const std::string& password);

} // namespace mirvalo
