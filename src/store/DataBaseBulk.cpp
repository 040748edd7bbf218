// Adding many records at once: ids taken in one step, lines and memo chunks
// written in large blocks, the files put on the disk once at the end.
#include "platform/FileError.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

namespace mirvalo {

// Ids are taken for all records first (as the single adds would take them), then
// the lines and the memo chunks go to the ends of their files in large blocks.
template <typename Rec, typename Format>
void TDataBase::AppendRecords(std::vector<Rec>& recs, DataFile& file, int recLen, Format&& format) {
    RequireOpen(file);
    RequireOpen(memoFile_);
    std::int32_t memos = 0;
    for (const Rec& rec : recs) {
        memos += rec.Memo.empty() ? 0 : 1;
    }
    std::int32_t nextMemo = memos > 0 ? ReserveIds(kMemoIdOffset, memos) : 0;
    const int lockMs = Timing::Get().dataLockLimitMs;
    FileLock recordLock(file, lockMs);
    FileLock memoLock(memoFile_, lockMs);
    Bulk bulk(*this);
    const std::int64_t start = AppendOffset(file, recLen);
    const std::int64_t memoStart = AppendOffset(memoFile_, kMemoRecLen);
    std::int64_t offset = start;
    std::int64_t memoOffset = memoStart;
    std::string block;
    std::string memoBlock;
    // Lines first, then their memo chunks, block by block. A bulk add is all or
    // nothing: a failed one is cut off again, and the work that calls it
    // (import, reorganisation) keeps a copy of the files for a crash.
    const auto flush = [&](bool all) {
        if (all || block.size() >= kScanBlockBytes) {
            file.WriteAt(offset, block.data(), block.size());
            offset += static_cast<std::int64_t>(block.size());
            block.clear();
        }
        if (all || memoBlock.size() >= kScanBlockBytes) {
            memoFile_.WriteAt(memoOffset, memoBlock.data(), memoBlock.size());
            memoOffset += static_cast<std::int64_t>(memoBlock.size());
            memoBlock.clear();
        }
    };
    const std::int64_t firstRecNo = offset / recLen;
    try {
        for (std::size_t i = 0; i < recs.size(); ++i) {
            Rec& rec = recs[i];
            rec.MemoId = rec.Memo.empty() ? 0 : nextMemo++;
            format(rec);
            const std::size_t at = block.size();
            block.resize(at + static_cast<std::size_t>(recLen));
            if constexpr (std::is_same_v<Rec, TKalRec>) {
                FormatKalRecord(rec, block.data() + at);
            } else {
                FormatKontRecord(rec, block.data() + at);
            }
            rec.RecNo = static_cast<std::int32_t>(firstRecNo + static_cast<std::int64_t>(i));
            if (rec.MemoId > 0) {
                const std::string stored = MemoToStored(rec.Memo);
                for (std::size_t c = 0; c < stored.size(); c += kMemoChunkLen) {
                    const std::size_t m = memoBlock.size();
                    memoBlock.resize(m + kMemoRecLen);
                    FormatMemoRecord(std::string_view(stored).substr(c, kMemoChunkLen), rec.State, rec.MemoId,
                                     memoBlock.data() + m);
                }
            }
            flush(false);
        }
        flush(true);
    } catch (const FileError&) {
        // Nothing of a failed bulk add stays: it is all or nothing.
        UndoAppend(file, start);
        UndoAppend(memoFile_, memoStart);
        throw;
    }
}

void TDataBase::AddTermine(std::vector<TKalRec>& recs) {
    FollowReplacedFiles(false);
    RequireOpen(kalFile_);
    Bulk bulk(*this);
    std::int32_t nextKal = recs.empty() ? 0 : ReserveIds(kKalIdOffset, static_cast<std::int32_t>(recs.size()));
    AppendRecords(recs, kalFile_, kKalRecLen, [&](TKalRec& rec) { rec.KalId = nextKal++; });
}

void TDataBase::AddKontakte(std::vector<TKontakteRec>& recs) {
    FollowReplacedFiles(false);
    RequireOpen(kontFile_);
    Bulk bulk(*this);
    std::int32_t without = 0;
    for (const TKontakteRec& rec : recs) {
        without += rec.KontId == 0 ? 1 : 0;
    }
    std::int32_t nextKont = without > 0 ? ReserveIds(kKontIdOffset, without) : 0;
    AppendRecords(recs, kontFile_, kKontRecLen, [&](TKontakteRec& rec) {
        if (rec.State != 'L') {
            rec.State = 'A';
        }
        if (rec.KontId == 0) {
            rec.KontId = nextKont++;
        }
    });
}

} // namespace mirvalo
