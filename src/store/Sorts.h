#pragma once
// The keys the list sorts order by (the sorts themselves are members of
// TKalRecList and TKontakteRecList).
#include "store/KalRec.h"

#include <string>
#include <string_view>

namespace mirvalo {

// Day + 31 * ShowMonth + 403 * ShowYear, plus the time of day as a fraction of a
// day. A Time that is neither five blanks nor a valid "hh:mm" adds nothing: the
// record sorts at the start of its day, like one without a time.
double SortDateKey(const TKalRec& rec);

// The minutes since midnight of a valid "hh:mm" (hours 0..23, minutes 0..59); -1
// for five blanks or anything else.
int TimeOfDayMinutes(std::string_view time);

// What a window shows as the text of rec: the deciphered Text where password
// opens it, "##### geheim! #####" where it does not, otherwise Text.
std::string DisplayedText(const TKalRec& rec, std::string_view password);

inline constexpr std::string_view kSecretPlaceholder = "##### geheim! #####";

} // namespace mirvalo
