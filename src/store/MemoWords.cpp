/*
 * Works out, for one search, which of its words each memo chain holds, and gives whole memos on
 * request. Begin clears the tables, ScanHalf turns stretches of consecutive records into runs,
 * Finish joins the chains that have several runs, and Memo goes from the id through chainOf_ to a
 * run or a joined text. The two halves share only words_ and chainOf_ while scanning; everything
 * else they write lies in their own Half. Finish must wait for both scans, since it reads the runs
 * of both and overwrites their table entries.
 */
#include "store/MemoWords.h"

#include "store/Cipher.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/SelectScan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace mirvalo {

namespace {

// Ids index the tables directly, so there is one entry more than the largest id; entry 0 stays
// unused.
constexpr std::size_t kIds = static_cast<std::size_t>(kMaxId) + 1;

// Whether stored chunks may hold an enciphered memo: the cipher's symbols, then
// nothing but blanks and control characters. Plain memos fail at their first blank.
bool MayBeEnciphered(std::string_view chunks) {
    // Built once, on the first call; the language makes that initialization wait for a second
    // thread, and both scanning threads may arrive here together.
    static const auto symbols = [] {
        std::array<bool, 256> t{};
        for (const char c : kTextAlphabet) {
            t[static_cast<unsigned char>(c)] = true;
        }
        return t;
    }();
    std::size_t i = 0;
    while (i < chunks.size() && symbols[static_cast<unsigned char>(chunks[i])]) {
        ++i;
    }
    if (i == 0) {
        return false;
    }
    // Most plain memos go on right after their first word (or have a full stop,
    // an umlaut, ... in it): no need to look at the rest.
    for (std::size_t j = i; j < i + 2 && j < chunks.size(); ++j) {
        // Compared unsigned, so bytes from 0x80 up count as text and not as control characters.
        if (static_cast<unsigned char>(chunks[j]) > 0x20) {
            return false;
        }
    }
    return TrimmedLength(chunks.data() + i, chunks.size() - i) == 0;
}

} // namespace

void MemoWords::Begin(const TextMatcher& matcher) {
    matcher_ = &matcher;
    if (words_.empty()) {
        words_.assign(kIds, 0);
        chainOf_.assign(kIds, -1);
    } else {
        // Only words_ needs clearing: Words returns its entry unchecked, while Memo compares the
        // id behind a chainOf_ entry and so notices one left by an earlier load.
        std::fill(words_.begin(), words_.end(), std::uint8_t{0});
    }
    for (Half& h : halves_) {
        h.runs.clear();
        h.repeat.clear();
        h.kept.clear();
        h.seen.Clear();
    }
    joined_.clear();
    joinedText_.clear();
}

void MemoWords::ScanHalf(int half, const DataFile& memoFile, std::int64_t first, std::int64_t end,
                         std::vector<char>& buffer) {
    Half& h = halves_[half];
    const TextMatcher& matcher = *matcher_;
    Run run{};
    bool open = false;
    // Both halves may write the entry of a chain that crosses their border;
    // Finish writes it again once both are done.
    const auto close = [&] {
        if (!open) {
            return;
        }
        open = false;
        run.words = static_cast<std::uint8_t>(matcher.WordsIn(h.text));
        // keptAt has 32 bits, so a run that would take kept past that range is left out and Memo
        // reads it from the file instead.
        if (MayBeEnciphered(h.text) && h.kept.size() + h.text.size() <= UINT32_MAX) {
            run.keptAt = static_cast<std::uint32_t>(h.kept.size());
            run.isKept = 1;
            h.kept += h.text;
        }
        h.text.clear();
        if (h.seen.Has(run.id)) {
            h.repeat.push_back(run.id);
        } else {
            h.seen.Add(run.id);
        }
        const auto at = static_cast<std::size_t>(run.id);
        // Both threads may store to the same entry at once, which plain writes must not do.
        // Relaxed order is enough, as no other data is published through these entries.
        std::atomic_ref<std::uint8_t>(words_[at]).store(run.words, std::memory_order_relaxed);
        // Must come before the push_back, while size() is still this run's index. Run 5 of half 1
        // is stored as 11; Memo gets the half back from 11 & 1 = 1 and the index from 11 >> 1 = 5.
        std::atomic_ref<std::int32_t>(chainOf_[at])
            .store(static_cast<std::int32_t>(2 * h.runs.size()) + half, std::memory_order_relaxed);
        h.runs.push_back(run);
    };
    ScanRecordRange(memoFile, kMemoRecLen, first, end, buffer, [&](std::int32_t recNo, const char* rec) {
        const std::int32_t id = NumberColumn<6>(rec + memo_col::MemoId);
        // A record without a usable id also ends the run, because ReadRun expects the live chunks
        // of a run in directly consecutive records.
        if (id <= 0) {
            close();
            return;
        }
        if (!open || id != run.id) {
            close();
            run = Run{id, recNo, 0, 0, 0, 0, 0};
            open = true;
        }
        // Later records of the same id stay in this run without adding text, so they do not count
        // as a second run.
        if (run.ended != 0) {
            return;
        }
        if (rec[memo_col::State] == 'X') {
            // A run whose first chunk is dead is still recorded, with live 0: Finish needs it to
            // know that the chain ends there.
            run.ended = 1;
            return;
        }
        ++run.live;
        h.text.append(rec, kMemoChunkLen);
    });
    // The last run of the range has no following record to close it. A chain that goes on in the
    // next range therefore starts a new run there.
    close();
}

// Fetches the live chunks with a single read: 3 chunks from record 10 are 276 bytes at offset 920.
// Each record is checked again, as the file may have changed since the scan; chunks appended
// before a mismatch stay in out.
bool MemoWords::ReadRun(const Run& run, const DataFile& memoFile, std::string& out, std::vector<char>& scratch) {
    const auto bytes = static_cast<std::size_t>(run.live) * kMemoRecLen;
    scratch.resize(std::max(scratch.size(), bytes));
    const std::size_t got =
        memoFile.ReadAt(static_cast<std::int64_t>(run.firstRec) * kMemoRecLen, scratch.data(), bytes);
    for (std::size_t at = 0; at < bytes; at += kMemoRecLen) {
        const char* rec = scratch.data() + at;
        // The length is tested first, since bytes past got may be left over from an earlier use of
        // scratch.
        if (at + kMemoRecLen > got || NumberColumn<6>(rec + memo_col::MemoId) != run.id ||
            rec[memo_col::State] == 'X') {
            return false;
        }
        out.append(rec, kMemoChunkLen);
    }
    return true;
}

void MemoWords::Finish(const DataFile& memoFile) {
    bool any = !halves_[0].repeat.empty() || !halves_[1].repeat.empty();
    multi_.Clear();
    for (const Half& h : halves_) {
        for (const std::int32_t id : h.repeat) {
            multi_.Add(id);
        }
    }
    // AddCommon stands before the || so that it runs even when any is already true.
    any = multi_.AddCommon(halves_[0].seen, halves_[1].seen) || any;
    if (!any) {
        return;
    }
    // The runs of those chains grouped by id, each chain's in file order.
    struct Part {
        std::int32_t id;
        const Run* run;
    };
    std::vector<Part> parts;
    for (const Half& h : halves_) {
        for (const Run& run : h.runs) {
            if (multi_.Has(run.id)) {
                parts.push_back({run.id, &run});
            }
        }
    }
    // Sorting by firstRec within an id restores file order whichever half found the run.
    std::sort(parts.begin(), parts.end(), [](const Part& x, const Part& y) {
        return x.id != y.id ? x.id < y.id : x.run->firstRec < y.run->firstRec;
    });
    std::vector<char> scratch;
    for (std::size_t i = 0; i < parts.size();) {
        const std::int32_t id = parts[i].id;
        const std::size_t begin = joinedText_.size();
        bool ended = false;
        for (; i < parts.size() && parts[i].id == id; ++i) {
            if (ended) {
                continue;
            }
            const Run& run = *parts[i].run;
            // ReadRun comes first so that the live chunks of an ended run are still added. With
            // runs of 2 live chunks (ended) and 3 live chunks, the joined text is 160 bytes.
            ended = !ReadRun(run, memoFile, joinedText_, scratch) || run.ended != 0;
        }
        const std::size_t length = joinedText_.size() - begin;
        const auto at = static_cast<std::size_t>(id);
        // Searched afresh over the joined text, because a word may begin in one run and finish in
        // the next.
        words_[at] = static_cast<std::uint8_t>(matcher_->WordsIn(std::string_view(joinedText_).substr(begin, length)));
        // Joined index 0 becomes -2 and index 3 becomes -5, which leaves -1 for no chain.
        chainOf_[at] = -2 - static_cast<std::int32_t>(joined_.size());
        joined_.push_back({id, begin, length});
    }
}

void MemoWords::Memo(std::int32_t memoId, const DataFile& memoFile, std::string& out,
                     std::vector<char>& scratch) const {
    out.clear();
    if (memoId <= 0 || static_cast<std::size_t>(memoId) >= chainOf_.size()) {
        return;
    }
    const std::int32_t v = chainOf_[static_cast<std::size_t>(memoId)];
    if (v >= 0) {
        const std::vector<Run>& runs = halves_[v & 1].runs;
        const auto index = static_cast<std::size_t>(v >> 1);
        // An entry from an earlier load may point past the runs or at another memo's run; either
        // way the memo is empty.
        if (index < runs.size() && runs[index].id == memoId) {
            const Run& run = runs[index];
            if (run.isKept != 0) {
                out.assign(halves_[v & 1].kept, run.keptAt, static_cast<std::size_t>(run.live) * kMemoChunkLen);
            } else {
                ReadRun(run, memoFile, out, scratch);
            }
        }
    } else if (v <= -2) {
        const auto index = static_cast<std::size_t>(-2 - v);
        if (index < joined_.size() && joined_[index].id == memoId) {
            out.assign(joinedText_, joined_[index].begin, joined_[index].length);
        }
    }
    // Trimming comes first, so a stored line break at the very end goes as two control characters.
    out.resize(TrimmedLength(out.data(), out.size()));
    RestoreLineBreaks(out.data(), out.size());
}

} // namespace mirvalo
