/*
 * Finds out which records of an import have a stored counterpart by comparing string keys built
 * from date, start time and text. The keys of the import are collected first, then one pass over
 * the stored appointments notes the keys that match, and the answer is read off in the order of
 * the input.
 */
#include "exchange/ICalDuplicates.h"

#include "store/Cipher.h"
#include "store/DataBase.h"

#include <string_view>
#include <unordered_set>

namespace mirvalo {

namespace {

// Trailing blanks must not count, otherwise a blank-padded time or text would differ from the same
// value without padding.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Date, start time and text in one string; "|" cannot occur in a stored text.
std::string Key(const TKalRec& rec, std::string_view text) {
    std::string key = std::to_string(rec.Day) + '.' + std::to_string(rec.Month) + '.' + std::to_string(rec.Year);
    key += '|';
    key += TrimRight(rec.Time.view());
    key += '|';
    key += TrimRight(text);
    return key;
}

} // namespace

std::vector<bool> FindPresent(const std::vector<TKalRec>& recs, TDataBase& db, const std::string& password) {
    std::vector<bool> present(recs.size(), false);
    if (recs.empty()) {
        return present;
    }
    std::unordered_set<std::string> wanted;
    wanted.reserve(recs.size());
    for (const TKalRec& rec : recs) {
        wanted.insert(Key(rec, rec.Text.view()));
    }
    std::unordered_set<std::string> found;
    for (const TKalRec& stored : db.SelectTermine(TKalRec::Template())) {
        if (stored.State == 'L') {
            continue;
        }
        std::string key;
        if (stored.Secret.view().empty()) {
            key = Key(stored, stored.Text.view());
        } else if (!password.empty() && PasswordOpens(stored.Secret.view(), password)) {
            key = Key(stored, DecipherText(stored.Text.view(), password));
        } else {
            continue;
        }
        // Only keys the import asks for are kept, so memory follows the size of the import and not
        // of the database.
        if (wanted.count(key) != 0) {
            found.insert(std::move(key));
        }
    }
    for (std::size_t i = 0; i < recs.size(); ++i) {
        // Equal records within the import get the same answer; they are not compared with each
        // other.
        present[i] = found.count(Key(recs[i], recs[i].Text.view())) != 0;
    }
    return present;
}

} // namespace mirvalo
