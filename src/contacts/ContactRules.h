#pragma once
// What the contact windows and the appointment dialog decide about contacts,
// without a screen.
#include "store/DataBase.h"
#include "store/KontakteRec.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mirvalo {

// The "no contact" record: every field empty or zero, State 'L'.
TKontakteRec EmptyContact();

// The categories of all active contacts, ascending without regard to letter case,
// each once (the first spelling met wins); an empty category is an entry too.
std::vector<std::string> CategoryList(TDataBase& db);

// "Name, Vorname, Ort" as the appointment dialog shows a linked contact.
std::string ContactLine(const TKontakteRec& contact);

// Looks a contact up by its id. contact is cleared first, so a missing id never
// leaves an earlier contact in it; true only when an active contact was read.
bool FindActiveContact(TDataBase& db, std::int32_t kontId, TKontakteRec& contact);

// Every active contact by its KontId, from one pass over kontakte.db: for lists
// that show the contacts of many appointments.
std::unordered_map<std::int32_t, TKontakteRec> ActiveContactsById(TDataBase& db);

// Re-reads a contact shown in a list by its record number, memo included. False
// when the record cannot be read or now holds another contact.
bool RereadContact(TDataBase& db, const TKontakteRec& shown, TKontakteRec& stored);

// The cells of a row of the contact table: category, name, first name, town,
// private telephone, private mobile, e-mail, "M" (memo), "V" (linked). A deleted
// contact reads "gelöscht!" in the first cell and nothing else.
std::array<std::string, 9> ContactRowTexts(const TKontakteRec& contact, bool linked);

// A name of blanks counts as empty.
bool NameIsEmpty(const std::string& name);

} // namespace mirvalo
