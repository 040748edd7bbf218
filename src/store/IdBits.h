#pragma once
// A set of six-digit ids (1..999999) as one bit each: 125 KB, asked in one step.
#include "store/RecordFormat.h"

#include <cstdint>
#include <vector>

namespace mirvalo {

class IdBits {
public:
    // Empties the set (the storage is kept).
    void Clear() { words_.assign(kWords, 0); }
    // Ids outside 1..999999 are not taken.
    void Add(std::int32_t id) {
        if (id > 0 && id <= kMaxId) {
            words_[static_cast<std::size_t>(id) >> 6] |= std::uint64_t{1} << (id & 63);
        }
    }
    bool Has(std::int32_t id) const {
        return id > 0 && id <= kMaxId && (words_[static_cast<std::size_t>(id) >> 6] >> (id & 63) & 1u) != 0;
    }
    // Adds every id of other.
    void AddAll(const IdBits& other) {
        for (std::size_t w = 0; w < kWords; ++w) {
            words_[w] |= other.words_[w];
        }
    }
    // Adds the ids in both a and b; whether there were any.
    bool AddCommon(const IdBits& a, const IdBits& b) {
        bool any = false;
        for (std::size_t w = 0; w < kWords; ++w) {
            const std::uint64_t both = a.words_[w] & b.words_[w];
            words_[w] |= both;
            any = any || both != 0;
        }
        return any;
    }

private:
    static constexpr std::size_t kWords = (static_cast<std::size_t>(kMaxId) + 64) / 64;
    std::vector<std::uint64_t> words_ = std::vector<std::uint64_t>(kWords, 0);
};

} // namespace mirvalo
