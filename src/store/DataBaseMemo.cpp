// Memo chains in memo.db, and writing a record together with its memo so that
// a crash or a full disk at any moment leaves the old or the new record whole.
//
// A chain is read by its MEMOID, so the one write that can switch a record from
// its old memo to the new one at once is the record's own MEMOID column. A memo
// rewritten in place is therefore first written whole under a staging id that
// no record points at, then the record is pointed at it; only then are the old
// chunks rewritten (as the format wants them: in place, the surplus ones dead),
// the record pointed back, and the staging chunks cut off the end of memo.db.
#include "platform/FileError.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/SelectScan.h"

#include <algorithm>
#include <array>
#include <optional>

namespace mirvalo {

namespace {

std::size_t ChunkCount(const std::string& stored) {
    return (stored.size() + kMemoChunkLen - 1) / kMemoChunkLen;
}

} // namespace

void TDataBase::AppendChain(std::int32_t memoId, char state, const std::string& memo) {
    const std::string stored = MemoToStored(memo);
    if (stored.empty()) {
        return;
    }
    const std::size_t chunks = ChunkCount(stored);
    std::string block(chunks * kMemoRecLen, ' ');
    for (std::size_t i = 0; i < chunks; ++i) {
        FormatMemoRecord(std::string_view(stored).substr(i * kMemoChunkLen, kMemoChunkLen), state, memoId,
                         block.data() + i * kMemoRecLen);
    }
    memoFile_.WriteAt(AppendOffset(memoFile_, kMemoRecLen), block.data(), block.size());
}

std::vector<std::int32_t> TDataBase::ChainRecords(std::int32_t memoId) {
    RequireOpen(memoFile_);
    std::vector<std::int32_t> recNos;
    ScanRecords(memoFile_, kMemoRecLen, scanBuffer_, [&](std::int32_t recNo, const char* rec) {
        if (ReadNumberColumn(rec + memo_col::MemoId, 6) == memoId) {
            recNos.push_back(recNo);
        }
    });
    return recNos;
}

// Writes the memo over the chunks recNos in order; chunks left over become dead,
// text left over is appended.
void TDataBase::RewriteChain(std::int32_t memoId, char state, const std::string& memo,
                             const std::vector<std::int32_t>& recNos) {
    const std::string stored = MemoToStored(memo);
    std::string_view rest(stored);
    std::array<char, kMemoRecLen> rec{};
    for (std::int32_t recNo : recNos) {
        if (rest.empty()) {
            FormatMemoRecord({}, 'X', memoId, rec.data());
        } else {
            FormatMemoRecord(rest.substr(0, kMemoChunkLen), state, memoId, rec.data());
            rest.remove_prefix(std::min<std::size_t>(kMemoChunkLen, rest.size()));
        }
        memoFile_.WriteAt(static_cast<std::int64_t>(recNo) * kMemoRecLen, rec.data(), rec.size());
    }
    if (!rest.empty()) {
        // The rest is already in stored form; AppendChain would convert it again,
        // which is harmless since it holds no CR LF any more.
        AppendChain(memoId, state, std::string(rest));
    }
}

void TDataBase::SetChainState(std::int32_t memoId, char state) {
    SetChainStates({memoId}, state);
}

void TDataBase::SetChainStates(std::vector<std::int32_t> memoIds, char state) {
    IdBits chains;
    for (const std::int32_t id : memoIds) {
        chains.Add(id);
    }
    SetChainStates(chains, state);
}

void TDataBase::SetChainStates(const IdBits& chains, char state) {
    RequireOpen(memoFile_);
    FileLock lock(memoFile_, Timing::Get().dataLockLimitMs);
    std::vector<LiveChunk> live;
    FindLiveChunks(chains, scanBuffer_, live);
    std::size_t done = 0;
    WriteChunkStates(
        live, chains, state, scanBuffer_, [](const char*) {}, done);
}

void TDataBase::FindLiveChunks(const IdBits& chains, std::vector<char>& buffer, std::vector<LiveChunk>& live) const {
    live.clear();
    ScanRecords(memoFile_, kMemoRecLen, buffer, [&](std::int32_t recNo, const char* rec) {
        if (rec[memo_col::State] != 'X') {
            const std::int32_t id = NumberColumn<6>(rec + memo_col::MemoId);
            if (chains.Has(id)) {
                live.push_back({recNo, id});
            }
        }
    });
}

void TDataBase::WriteChunkStates(const std::vector<LiveChunk>& live, const IdBits& chains, char state,
                                 std::vector<char>& buffer, const std::function<void(const char* rec)>& visit,
                                 std::size_t& done) {
    std::vector<std::int32_t> recNos;
    recNos.reserve(live.size());
    for (const LiveChunk& c : live) {
        if (chains.Has(c.memoId)) {
            recNos.push_back(c.recNo);
        }
    }
    SetColumnByte(memoFile_, kMemoRecLen, memo_col::State, recNos, state, visit, done, buffer);
}

std::int32_t TDataBase::StagingIdFor(std::int32_t oldMemoId, std::int32_t memoId, const std::string& memo) {
    return !memo.empty() && memoId > 0 && memoId == oldMemoId ? NextMemoId() : 0;
}

void TDataBase::FinishStaging(std::int32_t stagingId) {
    if (stagingId <= 0) {
        return;
    }
    try {
        ReturnId(kMemoIdOffset, stagingId);
    } catch (const FileError&) {
        // The id stays used; nothing else depends on it.
    }
}

bool TDataBase::WriteRecordWithMemo(DataFile& file, int recLen, std::int32_t recNo, std::int32_t oldMemoId,
                                    std::int32_t& memoId, std::int32_t& stagingId, char state, const std::string& memo,
                                    const std::function<void(char* line, std::int32_t memoId)>& format) {
    const int lockMs = Timing::Get().dataLockLimitMs;
    const bool inPlace = stagingId > 0;
    std::vector<char> line(static_cast<std::size_t>(recLen));
    const auto writeRecord = [&](std::int32_t id) {
        format(line.data(), id);
        file.WriteAt(static_cast<std::int64_t>(recNo) * recLen, line.data(), line.size());
    };

    std::optional<FileLock> recordLock;
    std::optional<FileLock> memoLock;
    std::int64_t memoEnd = -1;
    std::int64_t stagingAt = 0;
    std::vector<std::int32_t> chain;
    try {
        recordLock.emplace(file, lockMs);
        memoLock.emplace(memoFile_, lockMs);
        if (!memo.empty()) {
            memoEnd = AppendOffset(memoFile_, kMemoRecLen);
            if (inPlace) {
                // Chunks the longer memo will need beyond its chain are taken now, dead,
                // so the staging chunks after them are the end of the file.
                chain = ChainRecords(oldMemoId);
                const std::size_t needed = ChunkCount(MemoToStored(memo));
                if (needed > chain.size()) {
                    const std::size_t more = needed - chain.size();
                    std::string block(more * kMemoRecLen, ' ');
                    for (std::size_t i = 0; i < more; ++i) {
                        FormatMemoRecord({}, 'X', oldMemoId, block.data() + i * kMemoRecLen);
                        chain.push_back(
                            static_cast<std::int32_t>(memoEnd / kMemoRecLen + static_cast<std::int64_t>(i)));
                    }
                    memoFile_.WriteAt(memoEnd, block.data(), block.size());
                }
                stagingAt = AppendOffset(memoFile_, kMemoRecLen);
                AppendChain(stagingId, state, memo);
            } else {
                AppendChain(memoId, state, memo);
            }
            Barrier(memoFile_);
        }
        writeRecord(inPlace ? stagingId : memoId);
        Barrier(file);
    } catch (const FileError&) {
        if (memoEnd >= 0 && !UndoAppend(memoFile_, memoEnd)) {
            stagingId = 0; // its chunks may still be there
        }
        return false;
    }

    // The new record and its whole memo are stored. What follows tidies up; a
    // failure there leaves a record that reads whole.
    try {
        if (inPlace) {
            memoId = stagingId;
            RewriteChain(oldMemoId, state, memo, chain);
            Barrier(memoFile_);
            writeRecord(oldMemoId);
            memoId = oldMemoId;
            Barrier(file);
            memoFile_.Truncate(stagingAt);
        } else if (memo.empty() && oldMemoId != 0) {
            RewriteChain(oldMemoId, state, std::string(), ChainRecords(oldMemoId));
        }
        SyncWritten();
    } catch (const FileError&) {
        // Staging chunks may still be in memo.db: their id is never handed out again.
        stagingId = 0;
    }
    if (bulkDepth_ > 0) {
        stagingId = 0; // the cut is not on the disk yet; after a power loss the chunks could be back
    }
    return true;
}

std::unordered_map<std::int32_t, std::string> TDataBase::ReadMemos(const std::vector<std::int32_t>& memoIds) {
    RequireOpen(memoFile_);
    std::unordered_map<std::int32_t, std::string> out;
    memoIndex_.Reset();
    bool any = false;
    for (const std::int32_t id : memoIds) {
        if (id > 0) {
            memoIndex_.Want(id);
            any = true;
        }
    }
    if (!any) {
        return out;
    }
    memoIndex_.Load(memoFile_, scanBuffer_);
    for (const std::int32_t id : memoIds) {
        if (id > 0) {
            out.emplace(id, std::string(memoIndex_.Memo(id)));
        }
    }
    return out;
}

std::string TDataBase::ReadMemo(std::int32_t memoId) {
    RequireOpen(memoFile_);
    std::string stored;
    if (memoId <= 0) {
        return stored;
    }
    FileLock lock(memoFile_, Timing::Get().dataLockLimitMs, true);
    ScanRecords(memoFile_, kMemoRecLen, scanBuffer_, [&](std::int32_t, const char* rec) {
        // A chunk whose MEMOID column is damaged belongs to no memo; it must not
        // make every other memo unreadable.
        if (ReadNumberColumn(rec + memo_col::MemoId, 6) != memoId) {
            return true;
        }
        if (rec[memo_col::State] == 'X') {
            return false;
        }
        stored.append(rec, kMemoChunkLen);
        return true;
    });
    stored.resize(TrimmedLength(stored.data(), stored.size()));
    RestoreLineBreaks(stored.data(), stored.size());
    return stored;
}

} // namespace mirvalo
