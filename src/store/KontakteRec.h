#pragma once
// The contact record and the owning list of contact copies.
#include "store/ShortString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvalo {

struct TKontakteRec {
    ShortString<40> Name;
    ShortString<40> Vorname;
    ShortString<40> Strasse;
    ShortString<6> Plz;
    ShortString<40> Ort;
    ShortString<40> Kategorie;
    ShortString<19> TelePriv;
    ShortString<19> TeleBeruf;
    ShortString<15> MobilPriv;
    ShortString<15> MobilBeruf;
    ShortString<19> FaxPriv;
    ShortString<19> FaxBeruf;
    ShortString<40> EMail;
    ShortString<40> Site;
    char State = 'A'; // 'A' active, 'L' deleted
    std::string Memo;
    std::int32_t MemoId = 0;
    std::int32_t KontId = 0;
    std::int32_t RecNo = 0;
};

// An owning list of contact copies, kept without memos like TKalRecList.
class TKontakteRecList {
public:
    void Add(const TKontakteRec& rec);
    void AddMoved(TKontakteRec&& rec);
    void Get(int index, TKontakteRec& rec) const { rec = items_.at(static_cast<std::size_t>(index)); }
    const TKontakteRec& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
    void Put(int index, const TKontakteRec& rec);
    void Delete(int index) { items_.erase(items_.begin() + index); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    void AddAll(TKontakteRecList& other);
    // Ascending by Name followed by Vorname, byte by byte, then by length
    // (store/Sorts.cpp).
    void SortByName();

    std::vector<TKontakteRec>::const_iterator begin() const { return items_.begin(); }
    std::vector<TKontakteRec>::const_iterator end() const { return items_.end(); }
    std::vector<TKontakteRec>& Items() { return items_; }

private:
    std::vector<TKontakteRec> items_;
};

} // namespace mirvalo
