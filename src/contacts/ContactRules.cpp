/*
 * Reads contacts from the database and settles what counts as active, deleted or absent, without a
 * window. State 'A' marks an active contact, while 'L' stands both for a deleted one and for no
 * contact at all, told apart by KontId. A lookup by id falls back to the empty contact on failure;
 * a re-read by record number compares ids afterwards.
 */
#include "contacts/ContactRules.h"

#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/TextMatch.h"

#include <algorithm>

namespace mirvalo {

TKontakteRec EmptyContact() {
    TKontakteRec c;
    c.State = 'L';
    return c;
}

std::vector<std::string> CategoryList(TDataBase& db) {
    // Only two columns matter: one pass over the file, no whole records.
    std::vector<std::pair<std::string, std::string>> keyed; // lower-case key, spelling
    // Holds lower-case keys: if "Privat" is met first, a later "PRIVAT" gives the same key and is
    // dropped.
    std::unordered_set<std::string> seen;
    std::string key; // reused: most contacts share a category already seen
    const auto& table = Cp1252LowerTable();
    ScanRecords(db.KontFile(), kKontRecLen, db.ScanBuffer(), [&](std::int32_t, const char* r) {
        if (r[kont_col::State] != 'A') {
            return;
        }
        const std::string_view category = TextColumnValue(r + kont_col::Kategorie, 40);
        key.assign(category);
        for (char& c : key) {
            c = static_cast<char>(table[static_cast<unsigned char>(c)]);
        }
        if (!seen.contains(key)) {
            seen.insert(key);
            keyed.emplace_back(key, std::string(category));
        }
    });
    // The order is by the bytes of the lower-case key, so a category starting with an umlaut comes
    // after one starting with z.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) {
        out.push_back(std::move(k.second));
    }
    return out;
}

std::string ContactLine(const TKontakteRec& contact) {
    return contact.Name.str() + ", " + contact.Vorname.str() + ", " + contact.Ort.str();
}

bool FindActiveContact(TDataBase& db, std::int32_t kontId, TKontakteRec& contact) {
    contact = EmptyContact();
    if (kontId <= 0) {
        return false;
    }
    contact.KontId = kontId;
    // With RecNo 0 only the id identifies the contact; a RecNo still 0 after the read counts as
    // not found.
    contact.RecNo = 0;
    if (!db.ReadKontakt(contact) || contact.RecNo <= 0 || contact.State != 'A') {
        contact = EmptyContact();
        return false;
    }
    return true;
}

std::unordered_map<std::int32_t, TKontakteRec> ActiveContactsById(TDataBase& db) {
    TKontakteRec all;
    all.Name = "*";
    std::unordered_map<std::int32_t, TKontakteRec> out;
    for (const TKontakteRec& c : db.SelectKontakte(all)) {
        out.emplace(c.KontId, c);
    }
    return out;
}

bool RereadContact(TDataBase& db, const TKontakteRec& shown, TKontakteRec& stored) {
    if (shown.RecNo <= 0) {
        return false;
    }
    stored = TKontakteRec{};
    stored.RecNo = shown.RecNo;
    // If record 7 was shown with KontId 12 and now holds 15, the result is false. State is not
    // compared, so a deleted contact still passes.
    return db.ReadKontakt(stored) && stored.KontId == shown.KontId;
}

std::array<std::string, 9> ContactRowTexts(const TKontakteRec& c, bool linked) {
    // Must come before the next test, or the empty contact would read as deleted.
    if (c.KontId == 0 && c.State == 'L') {
        return {}; // the empty contact of a dialog without a link
    }
    if (c.State == 'L') {
        return {"gel\xF6scht!", "", "", "", "", "", "", "", ""};
    }
    return {c.Kategorie.str(), c.Name.str(),  c.Vorname.str(),          c.Ort.str(),      c.TelePriv.str(),
            c.MobilPriv.str(), c.EMail.str(), c.MemoId != 0 ? "M" : "", linked ? "V" : ""};
}

bool NameIsEmpty(const std::string& name) {
    return name.find_first_not_of(' ') == std::string::npos;
}

} // namespace mirvalo
