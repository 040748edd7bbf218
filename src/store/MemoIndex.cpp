#include "store/MemoIndex.h"

#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/SelectScan.h"

#include <algorithm>
#include <cstring>

namespace mirvalo {

void MemoIndex::Reset() {
    for (std::int32_t id : ids_) {
        slotOf_[static_cast<std::size_t>(id)] = -1;
    }
    ids_.clear();
    ended_.clear();
    begin_.clear();
    length_.clear();
    wantAll_ = true;
}

std::int32_t MemoIndex::SlotOf(std::int32_t memoId) const {
    if (memoId <= 0 || memoId > kMaxId || slotOf_.empty()) {
        return -1;
    }
    return slotOf_[static_cast<std::size_t>(memoId)];
}

std::int32_t MemoIndex::AddSlot(std::int32_t memoId) {
    if (slotOf_.empty()) {
        slotOf_.assign(static_cast<std::size_t>(kMaxId) + 1, -1);
    }
    const auto slot = static_cast<std::int32_t>(ids_.size());
    ids_.push_back(memoId);
    ended_.push_back(0);
    slotOf_[static_cast<std::size_t>(memoId)] = slot;
    return slot;
}

void MemoIndex::Want(std::int32_t memoId) {
    wantAll_ = false;
    if (memoId > 0 && memoId <= kMaxId && SlotOf(memoId) < 0) {
        AddSlot(memoId);
    }
}

void MemoIndex::Load(const DataFile& memoFile, std::vector<char>& buffer) {
    chunkSlot_.clear();
    chunks_.clear();
    std::fill(ended_.begin(), ended_.end(), std::uint8_t{0});
    if (slotOf_.empty()) {
        slotOf_.assign(static_cast<std::size_t>(kMaxId) + 1, -1);
    }

    // Whether every chain's chunks follow each other in the file (as a chain is
    // written): then the chunks already lie as the memos are wanted.
    bool inChainOrder = true;
    std::int32_t lastSlot = -1;
    ScanRecords(memoFile, kMemoRecLen, buffer, [&](std::int32_t, const char* rec) {
        // A damaged MEMOID column reads as 0 and so belongs to no chain, as in ReadMemo.
        const std::int32_t id = NumberColumn<6>(rec + memo_col::MemoId);
        if (id <= 0) {
            return;
        }
        std::int32_t slot = slotOf_[static_cast<std::size_t>(id)];
        if (slot < 0) {
            if (!wantAll_) {
                return;
            }
            slot = AddSlot(id);
        }
        if (ended_[static_cast<std::size_t>(slot)] != 0) {
            return;
        }
        if (rec[memo_col::State] == 'X') {
            ended_[static_cast<std::size_t>(slot)] = 1;
            return;
        }
        inChainOrder = inChainOrder && slot >= lastSlot;
        lastSlot = slot;
        chunkSlot_.push_back(slot);
        chunks_.append(rec, kMemoChunkLen);
    });

    // Bring each chain's chunks together, keeping their file order.
    const std::size_t slots = ids_.size();
    length_.assign(slots, 0);
    for (std::int32_t slot : chunkSlot_) {
        length_[static_cast<std::size_t>(slot)] += kMemoChunkLen;
    }
    begin_.resize(slots);
    std::size_t total = 0;
    for (std::size_t s = 0; s < slots; ++s) {
        begin_[s] = total;
        total += length_[s];
        length_[s] = 0;
    }
    if (inChainOrder) {
        // Slots are numbered in the order chains first appear, so chunks in chain
        // order are already grouped by slot: each memo starts where begin_ says.
        memos_.swap(chunks_);
        // The next load collects into the buffer the memos had: as large, so that
        // loads after the first allocate nothing.
        chunks_.reserve(memos_.size());
        for (std::int32_t slot : chunkSlot_) {
            length_[static_cast<std::size_t>(slot)] += kMemoChunkLen;
        }
    } else {
        memos_.resize(total);
        for (std::size_t c = 0; c < chunkSlot_.size(); ++c) {
            const auto s = static_cast<std::size_t>(chunkSlot_[c]);
            std::memcpy(memos_.data() + begin_[s] + length_[s], chunks_.data() + c * kMemoChunkLen, kMemoChunkLen);
            length_[s] += kMemoChunkLen;
        }
    }

    // The same finish as ReadMemo: trailing blanks and control characters go, and
    // the stored line breaks (which have the length of CR LF) become CR LF again.
    for (std::size_t s = 0; s < slots; ++s) {
        char* memo = memos_.data() + begin_[s];
        const std::size_t len = TextColumnValue(memo, static_cast<int>(length_[s])).size();
        length_[s] = len;
        RestoreLineBreaks(memo, len);
    }
}

std::string_view MemoIndex::Memo(std::int32_t memoId) const {
    const std::int32_t slot = SlotOf(memoId);
    if (slot < 0 || static_cast<std::size_t>(slot) >= begin_.size()) {
        return {};
    }
    const auto s = static_cast<std::size_t>(slot);
    return std::string_view(memos_.data() + begin_[s], length_[s]);
}

} // namespace mirvalo
