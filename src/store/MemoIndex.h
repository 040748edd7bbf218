#pragma once
// The memos of many records from one pass over memo.db.
//
// Reading memos one at a time means one scan of memo.db per memo, which makes a
// search over all memos quadratic in the size of the database. A selection
// instead names the chains it needs (or all of them), loads them in one pass and
// then asks for each memo. The texts are exactly those ReadMemo gives: chunks of
// the id in file order up to the first dead one, trailing blanks and control
// characters removed, 0x01 0x01 turned back into CR LF.
//
// Nothing is kept from one Load to the next, so a change another program makes
// to memo.db between two selections is always seen. The buffers are kept, so
// repeated loads allocate nothing new once they have grown.
#include "platform/DataFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

class MemoIndex {
public:
    // Forgets the chains of the last load and every id named so far.
    void Reset();
    // Names a chain the next Load collects. Ids outside 1..999999 are ignored
    // (no chunk can carry them).
    void Want(std::int32_t memoId);
    // Reads memo.db once from record 1 on. With no id named since Reset, every
    // chain is collected.
    void Load(const DataFile& memoFile, std::vector<char>& buffer);
    // The memo of memoId as ReadMemo would give it; empty for an id that was not
    // collected or has no chunk. Valid until the next Reset or Load.
    std::string_view Memo(std::int32_t memoId) const;

private:
    std::int32_t SlotOf(std::int32_t memoId) const;
    std::int32_t AddSlot(std::int32_t memoId);

    bool wantAll_ = true;
    std::vector<std::int32_t> slotOf_;    // memo id -> slot, -1 = none; sized on first use
    std::vector<std::int32_t> ids_;       // slot -> memo id, to undo slotOf_ on Reset
    std::vector<std::uint8_t> ended_;     // slot -> a dead chunk has ended the chain
    std::vector<std::int32_t> chunkSlot_; // per collected chunk, in file order
    std::string chunks_;                  // the collected chunks' text, in file order
    std::vector<std::size_t> begin_;      // slot -> start of its memo in memos_
    std::vector<std::size_t> length_;     // slot -> length of its memo
    std::string memos_;                   // every memo, each chain's chunks together
};

} // namespace mirvalo
