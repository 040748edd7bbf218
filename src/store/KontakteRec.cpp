/*
 * Takes contacts in with Memo emptied, and merges whole lists by handing over storage or elements.
 */
#include "store/KontakteRec.h"

namespace mirvalo {

void TKontakteRecList::Add(const TKontakteRec& rec) {
    items_.push_back(rec);
    items_.back().Memo.clear();
}

void TKontakteRecList::AddMoved(TKontakteRec&& rec) {
    rec.Memo.clear();
    items_.push_back(std::move(rec));
}

void TKontakteRecList::Put(int index, const TKontakteRec& rec) {
    TKontakteRec& slot = items_.at(static_cast<std::size_t>(index));
    slot = rec;
    slot.Memo.clear();
}

void TKontakteRecList::AddAll(TKontakteRecList& other) {
    if (&other == this) {
        return;
    }
    // An empty list takes other's whole buffer in one step, so no record is moved singly and the
    // order stays.
    if (items_.empty()) {
        items_.swap(other.items_);
        other.Clear();
        return;
    }
    // Room for both lists up front, say 3 + 2 = 5, means at most one reallocation.
    items_.reserve(items_.size() + other.items_.size());
    for (TKontakteRec& rec : other.items_) {
        items_.push_back(std::move(rec));
    }
    other.Clear();
}

} // namespace mirvalo
