#pragma once
// Which words of a search each memo holds, from one pass over memo.db that two
// threads can share.
//
// A search over texts and memos needs, for every appointment with a memo, only
// which of the search's words its memo holds. That is worked out chain by chain
// as memo.db is read, from the chunks as stored: for words without blanks,
// control characters and line breaks (TextMatcher::PlainWords) a word occurs in
// the stored chunks exactly when it occurs in the memo as ReadMemo gives it.
// The texts themselves are not kept; the few memos needed whole (those of
// enciphered appointments, and of texts that fill their column, so that a word
// could run on into the memo) are read again from the file.
//
// The chunks of a chain usually follow each other in the file (a run). A chain
// in more than one run (grown in another place, or cut by the border between
// two ranges read) is put together in file order by Finish. As everywhere, a
// dead chunk ends its chain, and a chunk whose MEMOID column is damaged belongs
// to no chain.
#include "platform/DataFile.h"
#include "store/IdBits.h"
#include "store/TextMatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvalo {

class MemoWords {
public:
    // Starts a load for matcher (which must outlive it); forgets the last one.
    void Begin(const TextMatcher& matcher);
    // Reads chunk records [first, end) on thread half (0 or 1). A thread may read
    // any number of ranges, in file order; the two threads may read at the same
    // time, each with its own buffer, ranges that do not overlap.
    void ScanHalf(int half, const DataFile& memoFile, std::int64_t first, std::int64_t end, std::vector<char>& buffer);
    // After both threads: puts together the chains found in more than one run.
    void Finish(const DataFile& memoFile);

    // The words (TextMatcher::WordsIn bits) the memo of memoId holds; 0 without
    // a memo. Valid after Finish until the next Begin.
    unsigned Words(std::int32_t memoId) const {
        return memoId > 0 && static_cast<std::size_t>(memoId) < words_.size() ? words_[static_cast<std::size_t>(memoId)]
                                                                              : 0u;
    }
    // The memo of memoId as ReadMemo gives it (empty without one), read again from
    // the file into out; scratch is a buffer of the caller's. Both halves of a scan
    // may ask at once.
    void Memo(std::int32_t memoId, const DataFile& memoFile, std::string& out, std::vector<char>& scratch) const;

private:
    // Consecutive chunk records of one id: the first `live` of them are the live
    // chunks before the first dead one (ended).
    struct Run {
        std::int32_t id;
        std::int32_t firstRec;
        std::int32_t live;
        std::uint32_t keptAt; // where Half::kept holds its chunks (live * chunk length)
        std::uint8_t ended;
        std::uint8_t words;
        std::uint8_t isKept;
    };
    // Each on cache lines of its own: the two halves write theirs all the time.
    struct alignas(64) Half {
        std::vector<Run> runs;
        IdBits seen;                      // ids that started a run in this half
        std::vector<std::int32_t> repeat; // ids that started a second run here
        std::string text;                 // the chunks of the current run
        // The chunks of runs that may be enciphered memos (nothing but the
        // cipher's symbols before trailing blanks): those are read whole.
        std::string kept;
    };
    // The live chunks of run into out (appended); false when the file no longer
    // holds them as read.
    static bool ReadRun(const Run& run, const DataFile& memoFile, std::string& out, std::vector<char>& scratch);

    const TextMatcher* matcher_ = nullptr;
    Half halves_[2];
    std::vector<std::uint8_t> words_;   // memo id -> words
    std::vector<std::int32_t> chainOf_; // memo id -> 2 * run + half, or -2 - joined index; stale ones are checked
    struct Joined {
        std::int32_t id;
        std::size_t begin, length; // in joinedText_, the chunks as stored
    };
    std::vector<Joined> joined_;
    std::string joinedText_;
    IdBits multi_; // ids in more than one run
};

} // namespace mirvalo
