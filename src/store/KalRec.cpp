/*
 * Single records enter the list with Memo emptied, while AddAll moves elements across as they are,
 * relying on the other list's having no memos.
 */
#include "store/KalRec.h"

namespace mirvalo {

void TKalRecList::Add(const TKalRec& rec) {
    items_.push_back(rec);
    items_.back().Memo.clear();
}

void TKalRecList::AddMoved(TKalRec&& rec) {
    rec.Memo.clear();
    items_.push_back(std::move(rec));
}

void TKalRecList::Put(int index, const TKalRec& rec) {
    TKalRec& slot = items_.at(static_cast<std::size_t>(index));
    slot = rec;
    slot.Memo.clear();
}

void TKalRecList::Delete(int index) {
    // The index must lie in 0..Count()-1; unlike at() in Put, nothing checks it here.
    items_.erase(items_.begin() + index);
}

void TKalRecList::AddAll(TKalRecList& other) {
    // Appended to itself, the list would lose everything in the final Clear.
    if (&other == this) {
        return;
    }
    items_.reserve(items_.size() + other.items_.size());
    for (TKalRec& rec : other.items_) {
        items_.push_back(std::move(rec));
    }
    other.Clear();
}

} // namespace mirvalo
