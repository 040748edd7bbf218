#pragma once
// Which selection a template asks for. TDataBase::SelectTermine and
// SelectKontakte decide by these and then apply the kind's rule to every record.
#include "store/KalRec.h"
#include "store/KontakteRec.h"

namespace mirvalo {

enum class TerminSelectKind {
    All,
    ByCheckValue,  // Secret equal to the template's
    AllEnciphered, // Secret = "*"
    ByState,       // State
    ByPeriod,      // Period
    ByStateAndPeriod,
    ByDate,          // Day, Month, Year (a month calendar: Year and EndYear)
    Spans,           // EndDay
    ByDateWithSpans, // a calendar day with the spans that cover it
    TextSearch,      // Text
    TextOnDate,      // Text and a full date: the special reminders
    MemoSearch,      // Memo
    WithMemo,        // Memo = "# #"
    TextOrMemo,      // Text and Memo
    Reminder,        // DaysAway
    Overdue,         // DaysAway and RemindAfter
    ByOwner,         // Owner
    FirstForContact, // KontId
    LinkedToContact, // KontId = -1
};

// The tests are made in a fixed order and a later one that holds wins, so a
// template asks for exactly one kind.
TerminSelectKind TerminSelectKindOf(const TKalRec& Template);

enum class KontaktSelectKind {
    Search,     // Name holds the words looked for
    ByCategory, // Kategorie
    WithMemo,   // Memo = "# #"
    AllActive,  // Name = "*"
    All,        // Name = "# #": deleted ones too
};

KontaktSelectKind KontaktSelectKindOf(const TKontakteRec& Template);

// The Memo of a template that asks for records with any memo.
inline constexpr std::string_view kAnyMemo = "# #";

} // namespace mirvalo
