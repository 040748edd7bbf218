#pragma once
// What the appointment dialog makes of its fields when the user confirms: the
// checks in their order, the field each failure sends the user back to, and the
// record that results. Nothing here shows anything.
#include "store/KalRec.h"
#include "store/RecordFormat.h"

#include <string>

namespace mirvalo {

// The dialog's fields as texts: the mask texts of the date and time fields
// ("  .  .    ", "  :  "), the digits of the reminder fields, the text and memo
// as Windows-1252 bytes (memo with CR LF).
struct TerminInput {
    std::string DatumVon;
    std::string DatumBis;
    std::string ZeitVon;
    std::string ZeitBis;
    std::string RemindVor;
    std::string RemindNach;
    char State = 'A';
    std::string Text;
    std::string Memo;
    bool Encode = false; // the enciphering box is ticked and enabled
};

// Where the dialog sends the focus back; Text means "the text is empty", which
// the dialog also says in a message.
enum class TerminField { None, DatumVon, DatumBis, ZeitVon, ZeitBis, RemindVor, RemindNach, Text };

struct TerminContext {
    std::string Password; // the active password (Windows-1252); empty = none
    std::string UserName; // Windows-1252
    std::string Now;      // "dd.mm.yyyy hh:nn"
    char OrigState = 'A'; // the state when the dialog was shown
    bool Existing = false;
};

// Checks the input and, when it passes, writes the result into rec (whose ids,
// contact and other fields stay). On a failure rec is left as it was.
TerminField BuildTermin(const TerminInput& in, const TerminContext& ctx, TKalRec& rec);

// Whether a reminder field's text is a count the file can hold.
bool RemindDaysValid(const std::string& text);

} // namespace mirvalo
