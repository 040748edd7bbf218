#include "store/DataBase.h"

#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/ScanWorker.h"
#include "store/SelectScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>

namespace mirvalo {

TDataBase::TDataBase() {
    // The first slot of each lane reads into the selections' buffer of its thread.
    lanes_[0].parts[0].buffer = &selectBuffer_;
    lanes_[1].parts[0].buffer = &secondBuffer_;
    for (ScanLane& lane : lanes_) {
        lane.parts[1].buffer = &lane.parts[1].ownBuffer;
    }
}

TDataBase::~TDataBase() {
    try {
        HoldIdFile(false);
    } catch (const FileError&) {
        // Nobody is left to tell; the counters were written already.
    }
    termine_.Clear();
    kontakte_.Clear();
    Close();
}

void TDataBase::SetDirectory(const std::string& dir) {
    const std::string d = IncludeTrailingSeparator(dir);
    SetFileNames(d + "next_id.db", d + "kalender.db", d + "memo.db", d + "kontakte.db");
}

void TDataBase::SetFileNames(std::string idFile, std::string kalFile, std::string memoFile, std::string kontFile) {
    idFileName_ = std::move(idFile);
    kalFileName_ = std::move(kalFile);
    memoFileName_ = std::move(memoFile);
    kontFileName_ = std::move(kontFile);
}

void TDataBase::RequireOpen(const DataFile& file) const {
    if (!file.IsOpen()) {
        throw FileError(file.Path().empty() ? kalFileName_ : file.Path(), "Die Datenbank ist nicht geöffnet");
    }
}

int TDataBase::KalRecordCount() const {
    RequireOpen(kalFile_);
    return static_cast<int>(kalFile_.Size() / kKalRecLen);
}

int TDataBase::KontRecordCount() const {
    RequireOpen(kontFile_);
    return static_cast<int>(kontFile_.Size() / kKontRecLen);
}

// A truncated last record (one another program's crash left while this one
// runs; Open refuses a file with one) is overwritten by the next append, so
// every record after it stays at its proper offset. Record 0 is the header: a file without a
// whole one takes no records (Open mends it).
std::int64_t TDataBase::AppendOffset(const DataFile& file, int recLen) const {
    RequireOpen(file);
    const std::int64_t size = file.Size();
    if (size < recLen) {
        throw FileError(file.Path(), "Die Datei hat keine vollständige Kopfzeile");
    }
    return size / recLen * recLen;
}

// ---- durability ----------------------------------------------------------------

TDataBase::Bulk::Bulk(TDataBase& db) : db_(db) {
    ++db_.bulkDepth_;
}

TDataBase::Bulk::~Bulk() noexcept(false) {
    if (--db_.bulkDepth_ == 0 && std::uncaught_exceptions() == 0) {
        db_.SyncWritten();
    }
}

// The id file first: a record on the disk must never carry an id its counter
// could give again.
void TDataBase::SyncWritten() {
    if (bulkDepth_ > 0) {
        return;
    }
    if (idFileHeld_) {
        idFile_.Sync();
    }
    memoFile_.Sync();
    kontFile_.Sync();
    kalFile_.Sync();
}

void TDataBase::Barrier(DataFile& file) {
    if (bulkDepth_ == 0) {
        if (idFileHeld_) {
            idFile_.Sync();
        }
        file.Sync();
    }
}

bool TDataBase::UndoAppend(DataFile& file, std::int64_t size) noexcept {
    try {
        if (file.Size() > size) {
            file.Truncate(size);
        }
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// ---- appointments --------------------------------------------------------------

// Ids are taken before any data file is locked (a program holding next_id.db may
// be waiting for a data file). The memo goes first: a record never points at a
// chain that is not whole. A failed add takes back what it appended.
template <typename Rec>
void TDataBase::AppendWithMemo(Rec& rec, DataFile& file, int recLen, const std::function<void(char*)>& format) {
    RequireOpen(file);
    RequireOpen(memoFile_);
    if (!rec.Memo.empty() && rec.MemoId < 1) {
        throw FileError(memoFileName_, "Die Notiz hat keine Nummer bekommen");
    }
    const int lockMs = Timing::Get().dataLockLimitMs;
    FileLock recordLock(file, lockMs);
    FileLock memoLock(memoFile_, lockMs);
    const std::int64_t offset = AppendOffset(file, recLen);
    const std::int64_t memoEnd = AppendOffset(memoFile_, kMemoRecLen);
    try {
        if (rec.MemoId > 0) {
            AppendChain(rec.MemoId, rec.State, rec.Memo);
            Barrier(memoFile_);
        }
        std::vector<char> line(static_cast<std::size_t>(recLen));
        format(line.data());
        file.WriteAt(offset, line.data(), line.size());
        SyncWritten();
    } catch (const FileError&) {
        UndoAppend(file, offset);
        UndoAppend(memoFile_, memoEnd);
        throw;
    }
    rec.RecNo = static_cast<std::int32_t>(offset / recLen);
}

void TDataBase::AddTermin(TKalRec& rec) {
    FollowReplacedFiles(false);
    RequireOpen(kalFile_);
    rec.MemoId = 0;
    rec.KalId = 0;
    SettleKalIds(rec);
    AppendWithMemo(rec, kalFile_, kKalRecLen, [&](char* line) { FormatKalRecord(rec, line); });
}

bool TDataBase::ReadTermin(TKalRec& rec) {
    // Record and memo from one moment: no other program's write falls in between.
    std::optional<FileLock> lock;
    try {
        FollowReplacedFiles(true);
        RequireOpen(kalFile_);
        lock.emplace(kalFile_, Timing::Get().dataLockLimitMs, true);
    } catch (const FileError&) {
        return false;
    }
    if (!ReadTerminRecord(rec)) {
        return false;
    }
    if (rec.MemoId > 0) {
        rec.Memo = ReadMemo(rec.MemoId);
    }
    return true;
}

bool TDataBase::ReadTerminRecord(TKalRec& rec) {
    try {
        RequireOpen(kalFile_);
        if (rec.RecNo < 1) {
            return false; // record 0 is the header
        }
        std::array<char, kKalRecLen> line{};
        kalFile_.ReadExactlyAt(static_cast<std::int64_t>(rec.RecNo) * kKalRecLen, line.data(), line.size());
        ParseKalRecord(line.data(), rec);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// Only an existing data record may be rewritten: never the header, never
// beyond the end (that would leave a gap of garbage records).
template <typename Rec, typename Settle, typename Format>
bool TDataBase::UpdateWithMemo(Rec& rec, DataFile& file, int recLen, Settle&& settle, Format&& format) {
    const std::int32_t oldMemoId = rec.MemoId;
    std::int32_t stagingId = 0;
    try {
        FollowReplacedFiles(true);
        RequireOpen(file);
        RequireOpen(memoFile_);
        if (rec.RecNo < 1 || rec.RecNo >= static_cast<std::int32_t>(file.Size() / recLen)) {
            return false;
        }
        settle(rec);
        stagingId = StagingIdFor(oldMemoId, rec.MemoId, rec.Memo);
    } catch (const FileError&) {
        return false;
    }
    const bool ok = WriteRecordWithMemo(file, recLen, rec.RecNo, oldMemoId, rec.MemoId, stagingId, rec.State, rec.Memo,
                                        [&rec, &format](char* line, std::int32_t memoId) {
                                            Rec out = rec;
                                            out.MemoId = memoId;
                                            format(out, line);
                                        });
    FinishStaging(stagingId);
    return ok;
}

bool TDataBase::UpdateTermin(TKalRec& rec) {
    return UpdateWithMemo(
        rec, kalFile_, kKalRecLen, [this](TKalRec& r) { SettleKalIds(r); }, FormatKalRecord);
}

// Only the columns it changes are written: a text another program stored in the
// meantime stays.
bool TDataBase::SetTerminState(const TKalRec& rec) {
    std::int32_t memoId = 0;
    try {
        FollowReplacedFiles(true);
        RequireOpen(kalFile_);
        if (rec.RecNo < 1) {
            return false;
        }
        FileLock lock(kalFile_, Timing::Get().dataLockLimitMs);
        const std::int64_t offset = static_cast<std::int64_t>(rec.RecNo) * kKalRecLen;
        std::array<char, kKalRecLen> line{};
        kalFile_.ReadExactlyAt(offset, line.data(), line.size());
        kalFile_.WriteAt(offset + kal_col::State, &rec.State, 1);
        const std::size_t ack = std::min<std::size_t>(rec.AckDate.size(), 16);
        if (ack > 0) {
            kalFile_.WriteAt(offset + kal_col::AckDate, rec.AckDate.c_str(), ack);
        }
        if (!rec.Modifier.empty()) {
            char modifier[20];
            std::memset(modifier, ' ', sizeof modifier);
            PutText(modifier, 20, rec.Modifier);
            kalFile_.WriteAt(offset + kal_col::Modifier, modifier, sizeof modifier);
        }
        memoId = ReadNumberColumn(line.data() + kal_col::MemoId, 6);
        if (memoId != 0) {
            SetChainState(memoId, rec.State);
        }
        SyncWritten();
    } catch (const FileError&) {
        return false;
    }
    return true;
}

std::vector<std::int32_t> TDataBase::SetTermineStates(std::vector<std::int32_t> recNos, char state,
                                                      const std::vector<std::int32_t>& likelyChains,
                                                      std::vector<char>* recordsAsRead) {
    std::sort(recNos.begin(), recNos.end());
    recNos.erase(std::unique(recNos.begin(), recNos.end()), recNos.end());
    recNos.erase(recNos.begin(), std::lower_bound(recNos.begin(), recNos.end(), 1));
    std::vector<std::int32_t> done;
    try {
        FollowReplacedFiles(true);
        RequireOpen(kalFile_);
        FileLock lock(kalFile_, Timing::Get().dataLockLimitMs);
        // The chains the caller expects get their state in memo.db while the
        // records are written (the memo file's lock taken after the records', as
        // always). A chain whose record was not written after all gets its old
        // states back; one the records name beyond those follows afterwards.
        std::optional<FileLock> memoLock;
        std::exception_ptr memoLockError;
        IdBits likely;
        std::vector<LiveChunk> likelyLive;
        std::string oldStates; // of likelyLive, as read
        std::size_t chunksWritten = 0;
        auto writeLikely = [&] {
            FindLiveChunks(likely, secondBuffer_, likelyLive);
            WriteChunkStates(
                likelyLive, likely, state, secondBuffer_,
                [&oldStates](const char* rec) { oldStates.push_back(rec[memo_col::State]); }, chunksWritten);
        };
        // Whatever ends this call, the helper ends first: it uses these locals.
        struct Join {
            ScanWorker* worker = nullptr;
            ~Join() {
                if (worker != nullptr) {
                    worker->WaitQuietly();
                }
            }
        } join;
        if (!likelyChains.empty() && memoFile_.IsOpen()) {
            try {
                memoLock.emplace(memoFile_, Timing::Get().dataLockLimitMs);
            } catch (const FileError&) {
                memoLockError = std::current_exception(); // the memos fail as they did
            }
        }
        if (memoLock) {
            for (const std::int32_t id : likelyChains) {
                likely.Add(id);
            }
            if (!scanWorker_) {
                scanWorker_ = std::make_unique<ScanWorker>();
            }
            scanWorker_->Start(writeLikely);
            join.worker = scanWorker_.get();
        }
        std::vector<std::int32_t> memoIds; // of the records, in their order (0: none)
        memoIds.reserve(recNos.size());
        std::size_t written = 0;
        try {
            SetColumnByte(
                kalFile_, kKalRecLen, kal_col::State, recNos, state,
                [&](const char* rec) {
                    memoIds.push_back(ReadNumberColumn(rec + kal_col::MemoId, 6));
                    if (recordsAsRead != nullptr) {
                        recordsAsRead->insert(recordsAsRead->end(), rec, rec + kKalRecLen);
                    }
                },
                written, scanBuffer_);
        } catch (const FileError&) {
            // The rest stays as it is; the memos of those written follow below.
        }
        recNos.resize(written);
        memoIds.resize(written);
        try {
            const bool started = join.worker != nullptr;
            join.worker = nullptr;
            if (started) {
                scanWorker_->Wait(); // the memo file's error is the memos' error
            } else if (memoLockError) {
                for (const std::int32_t id : memoIds) {
                    if (id != 0) {
                        std::rethrow_exception(memoLockError);
                    }
                }
            }
            IdBits chains;
            IdBits beyond;
            bool anyBeyond = false;
            for (const std::int32_t id : memoIds) {
                if (id != 0) {
                    chains.Add(id);
                    if (!likely.Has(id)) {
                        beyond.Add(id);
                        anyBeyond = true;
                    }
                }
            }
            for (std::size_t j = 0; j < chunksWritten; ++j) {
                if (!chains.Has(likelyLive[j].memoId)) {
                    memoFile_.WriteAt(static_cast<std::int64_t>(likelyLive[j].recNo) * kMemoRecLen + memo_col::State,
                                      &oldStates[j], 1);
                }
            }
            if (anyBeyond) {
                // Another program changed a record since it was read.
                SetChainStates(beyond, state);
            }
            done = std::move(recNos);
        } catch (const FileError&) {
            // The memos may be partly changed: only records without one are whole.
            for (std::size_t i = 0; i < written; ++i) {
                if (memoIds[i] == 0) {
                    done.push_back(recNos[i]);
                }
            }
        }
    } catch (const FileError&) {
        // Not open, or the file stayed locked: nothing was written.
    }
    return done;
}

void TDataBase::SetColumnByte(DataFile& file, int recLen, int column, const std::vector<std::int32_t>& recNos,
                              char value, const std::function<void(const char* rec)>& visit, std::size_t& done,
                              std::vector<char>& block) {
    const std::int64_t perBlock = std::max<std::int64_t>(1, static_cast<std::int64_t>(kScanBlockBytes) / recLen);
    // Records further apart than this are written on their own: a single chain
    // whose chunks lie far apart must not rewrite all that lies between them.
    const std::int64_t nearBy = std::max<std::int64_t>(1, 16384 / recLen);
    done = 0;
    for (std::size_t first = 0; first < recNos.size();) {
        // The records of one block: from recNos[first], each near the one before,
        // up to perBlock records on.
        std::size_t last = first;
        while (last + 1 < recNos.size() && recNos[last + 1] - recNos[last] <= nearBy &&
               recNos[last + 1] - recNos[first] < perBlock) {
            ++last;
        }
        const std::int64_t from = static_cast<std::int64_t>(recNos[first]) * recLen;
        const std::size_t bytes = static_cast<std::size_t>(recNos[last] - recNos[first] + 1) * recLen;
        block.resize(std::max(block.size(), bytes));
        file.ReadExactlyAt(from, block.data(), bytes);
        for (std::size_t i = first; i <= last; ++i) {
            char* rec = block.data() + static_cast<std::size_t>(recNos[i] - recNos[first]) * recLen;
            visit(rec);
            rec[column] = value;
        }
        // The records between the changed ones go back as they were read, under
        // the file's lock: one write instead of one per record.
        file.WriteAt(from, block.data(), bytes);
        done = last + 1;
        first = last + 1;
    }
}

// ---- contacts ------------------------------------------------------------------

void TDataBase::AddKontakt(TKontakteRec& rec) {
    FollowReplacedFiles(false);
    RequireOpen(kontFile_);
    if (rec.State != 'L') {
        rec.State = 'A';
    }
    rec.MemoId = 0;
    SettleKontIds(rec);
    AppendWithMemo(rec, kontFile_, kKontRecLen, [&](char* line) { FormatKontRecord(rec, line); });
}

bool TDataBase::ReadKontakt(TKontakteRec& rec) {
    try {
        FollowReplacedFiles(rec.RecNo > 0);
        RequireOpen(kontFile_);
        std::array<char, kKontRecLen> line{};
        if (rec.RecNo > 0) {
            kontFile_.ReadExactlyAt(static_cast<std::int64_t>(rec.RecNo) * kKontRecLen, line.data(), line.size());
            ParseKontRecord(line.data(), rec);
            if (rec.MemoId > 0) {
                rec.Memo = ReadMemo(rec.MemoId);
            }
            return true;
        }
        if (rec.KontId <= 0) {
            return true;
        }
        std::int32_t found = 0;
        ScanRecords(kontFile_, kKontRecLen, scanBuffer_, [&](std::int32_t recNo, const char* r) {
            if (ReadNumberColumn(r + kont_col::KontId, 6) == rec.KontId) {
                found = recNo;
                std::memcpy(line.data(), r, kKontRecLen);
                return false;
            }
            return true;
        });
        if (found == 0) {
            return true; // no such contact: the record stays as it was
        }
        if (line[kont_col::State] != 'A') {
            return false;
        }
        ParseKontRecord(line.data(), rec);
        rec.RecNo = found;
        if (rec.MemoId > 0) {
            rec.Memo = ReadMemo(rec.MemoId);
        }
        return true;
    } catch (const FileError&) {
        return false;
    }
}

bool TDataBase::UpdateKontakt(TKontakteRec& rec) {
    return UpdateWithMemo(
        rec, kontFile_, kKontRecLen, [this](TKontakteRec& r) { SettleKontIds(r); }, FormatKontRecord);
}

bool TDataBase::SetKontaktState(const TKontakteRec& rec) {
    try {
        FollowReplacedFiles(true);
        RequireOpen(kontFile_);
        if (rec.RecNo < 1) {
            return false;
        }
        FileLock lock(kontFile_, Timing::Get().dataLockLimitMs);
        const std::int64_t offset = static_cast<std::int64_t>(rec.RecNo) * kKontRecLen;
        std::array<char, kKontRecLen> line{};
        kontFile_.ReadExactlyAt(offset, line.data(), line.size());
        kontFile_.WriteAt(offset + kont_col::State, &rec.State, 1);
        const std::int32_t memoId = ReadNumberColumn(line.data() + kont_col::MemoId, 6);
        if (memoId != 0) {
            SetChainState(memoId, rec.State);
        }
        SyncWritten();
    } catch (const FileError&) {
        return false;
    }
    return true;
}

} // namespace mirvalo
