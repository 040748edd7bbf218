#pragma once
// A set of six-digit ids (1..999999) as one bit each: 125 KB once an id is in
// it, asked in one step.
#include "store/RecordFormat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mirvalo {

class IdBits {
public:
    // Empties the set (the storage is kept).
    void Clear() { std::fill(words_.begin(), words_.end(), 0); }
    // Ids outside 1..999999 are not taken.
    void Add(std::int32_t id) {
        if (id > 0 && id <= kMaxId) {
            Words()[static_cast<std::size_t>(id) >> 6] |= std::uint64_t{1} << (id & 63);
        }
    }
    bool Has(std::int32_t id) const {
        return id > 0 && id <= kMaxId && !words_.empty() &&
               (words_[static_cast<std::size_t>(id) >> 6] >> (id & 63) & 1u) != 0;
    }
    // Adds every id of other.
    void AddAll(const IdBits& other) {
        if (other.words_.empty()) {
            return;
        }
        std::uint64_t* words = Words();
        for (std::size_t w = 0; w < kWords; ++w) {
            words[w] |= other.words_[w];
        }
    }
    // Adds the ids in both a and b; whether there were any.
    bool AddCommon(const IdBits& a, const IdBits& b) {
        if (a.words_.empty() || b.words_.empty()) {
            return false;
        }
        bool any = false;
        for (std::size_t w = 0; w < kWords; ++w) {
            const std::uint64_t both = a.words_[w] & b.words_[w];
            if (both != 0) {
                Words()[w] |= both;
                any = true;
            }
        }
        return any;
    }

private:
    static constexpr std::size_t kWords = (static_cast<std::size_t>(kMaxId) + 64) / 64;
    // The 125 KB are taken at the first id added: a set that stays empty (a
    // search helper of a database that is only opened) costs nothing.
    std::uint64_t* Words() {
        if (words_.empty()) {
            words_.assign(kWords, 0);
        }
        return words_.data();
    }
    std::vector<std::uint64_t> words_;
};

} // namespace mirvalo
