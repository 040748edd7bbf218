#include "store/DataBase.h"

#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

#include <array>
#include <cstring>

namespace mirvalo {

namespace {

std::string DirectoryOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
}

const char* CounterName(int offset) {
    switch (offset) {
    case kMemoIdOffset:
        return "MEMOID";
    case kKontIdOffset:
        return "KONTID";
    default:
        return "KALID";
    }
}

} // namespace

TDataBase::TDataBase() = default;

TDataBase::~TDataBase() {
    HoldIdFile(false);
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

bool TDataBase::Open(int timeoutMs) {
    Close();
    const Timing& timing = Timing::Get();
    const std::string dir = DirectoryOf(idFileName_);
    const std::int64_t start = Clock::TickCount();
    while (!DirectoryExists(dir)) {
        if (Clock::TickCount() - start > timeoutMs) {
            return false;
        }
        if (OnWaitForDirectory && !OnWaitForDirectory(dir)) {
            return false;
        }
        Clock::Sleep(timing.directoryPollMs);
    }
    Clock::Sleep(timing.openPauseMs);

    const std::pair<const std::string*, std::string> files[] = {
        {&idFileName_, IdFileContent()},
        {&kalFileName_, KalHeader()},
        {&memoFileName_, MemoHeader()},
        {&kontFileName_, KontHeader()},
    };
    for (const auto& [name, content] : files) {
        if (!FileExists(*name)) {
            DataFile::CreateWith(*name, content);
        }
    }

    const std::int64_t retryStart = Clock::TickCount();
    for (;;) {
        if (kalFile_.TryOpen(kalFileName_, DataFile::Mode::SharedReadWrite) &&
            kontFile_.TryOpen(kontFileName_, DataFile::Mode::SharedReadWrite) &&
            memoFile_.TryOpen(memoFileName_, DataFile::Mode::SharedReadWrite)) {
            return true;
        }
        Close();
        if (Clock::TickCount() - retryStart > timing.openRetryLimitMs) {
            return false;
        }
        Clock::Sleep(timing.openRetryPollMs);
    }
}

void TDataBase::Close() {
    kalFile_.Close();
    kontFile_.Close();
    memoFile_.Close();
}

bool TDataBase::IsOpen() const {
    return kalFile_.IsOpen() && kontFile_.IsOpen() && memoFile_.IsOpen();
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

// A truncated last record is overwritten by the next append, so every record
// after it stays at its proper offset.
std::int64_t TDataBase::AppendOffset(const DataFile& file, int recLen) const {
    RequireOpen(file);
    return file.Size() / recLen * recLen;
}

// ---- ids ---------------------------------------------------------------------

void TDataBase::HoldIdFile(bool hold) {
    if (hold && !idFileHeld_) {
        idFile_.Open(idFileName_, DataFile::Mode::ExclusiveReadWrite, Timing::Get().idFileLockLimitMs);
        idFileHeld_ = true;
    } else if (!hold && idFileHeld_) {
        idFile_.Close();
        idFileHeld_ = false;
    }
}

template <typename Fn> void TDataBase::WithIdFile(Fn&& fn) {
    if (idFileHeld_) {
        fn(idFile_);
        return;
    }
    DataFile file;
    file.Open(idFileName_, DataFile::Mode::ExclusiveReadWrite, Timing::Get().idFileLockLimitMs);
    fn(file);
}

std::int32_t TDataBase::NextId(int offset) {
    return ReserveIds(offset, 1);
}

std::int32_t TDataBase::ReserveIds(int offset, std::int32_t count) {
    std::int32_t first = 0;
    WithIdFile([&](DataFile& file) {
        char digits[6];
        file.ReadExactlyAt(offset, digits, sizeof digits);
        if (!ReadStrictNumber(digits, 6, first)) {
            throw FileError(idFileName_, std::string("Der Zähler ") + CounterName(offset) + " ist keine Zahl: \"" +
                                             std::string(digits, 6) + "\"");
        }
        // The column is six digits wide: the counter stops at 999999 and no id
        // beyond it is given.
        if (count > 0 && first + count - 1 >= kMaxId) {
            throw FileError(idFileName_, std::string("Die Nummern für ") + CounterName(offset) +
                                             " sind erschöpft (höchstens 999999 Nummern).");
        }
        char next[6];
        PutNumber(next, 6, first + count);
        file.WriteAt(offset, next, sizeof next);
    });
    return first;
}

std::int32_t TDataBase::NextMemoId() {
    return NextId(kMemoIdOffset);
}
std::int32_t TDataBase::NextKontId() {
    return NextId(kKontIdOffset);
}
std::int32_t TDataBase::NextKalId() {
    return NextId(kKalIdOffset);
}

void TDataBase::WriteCounter(int offset, std::int32_t value) {
    WithIdFile([&](DataFile& file) {
        char digits[6];
        PutNumber(digits, 6, value);
        file.WriteAt(offset, digits, sizeof digits);
    });
}

bool TDataBase::RepairId(const DataFile& file, int recLen, int idColumn, int counterOffset) {
    RequireOpen(file);
    std::int32_t largest = 0;
    ScanRecords(file, recLen, scanBuffer_, [&](std::int32_t, const char* rec) {
        largest = std::max(largest, ReadNumberColumn(rec + idColumn, 6));
    });
    WriteCounter(counterOffset, std::min(largest + 1, kMaxId));
    return true;
}

bool TDataBase::RepairKalId() {
    return RepairId(kalFile_, kKalRecLen, kal_col::KalId, kKalIdOffset);
}
bool TDataBase::RepairKontId() {
    return RepairId(kontFile_, kKontRecLen, kont_col::KontId, kKontIdOffset);
}

// ---- memo chains -------------------------------------------------------------

void TDataBase::SettleKalIds(TKalRec& rec) {
    if (rec.Memo.empty()) {
        rec.MemoId = 0;
    } else if (rec.MemoId < 1) {
        rec.MemoId = NextMemoId();
    }
    if (rec.KalId == 0) {
        rec.KalId = NextKalId();
    }
}

void TDataBase::SettleKontIds(TKontakteRec& rec) {
    if (rec.Memo.empty()) {
        rec.MemoId = 0;
    } else if (rec.MemoId < 1) {
        rec.MemoId = NextMemoId();
    }
    if (rec.KontId == 0) {
        rec.KontId = NextKontId();
    }
}

void TDataBase::AppendChain(std::int32_t memoId, char state, const std::string& memo) {
    const std::string stored = MemoToStored(memo);
    if (stored.empty()) {
        return;
    }
    const std::size_t chunks = (stored.size() + kMemoChunkLen - 1) / kMemoChunkLen;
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

void TDataBase::RewriteChain(std::int32_t memoId, char state, const std::string& memo) {
    const std::string stored = MemoToStored(memo);
    std::string_view rest(stored);
    std::array<char, kMemoRecLen> rec{};
    for (std::int32_t recNo : ChainRecords(memoId)) {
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
    RequireOpen(memoFile_);
    std::vector<std::int32_t> live;
    ScanRecords(memoFile_, kMemoRecLen, scanBuffer_, [&](std::int32_t recNo, const char* rec) {
        if (ReadNumberColumn(rec + memo_col::MemoId, 6) == memoId && rec[memo_col::State] != 'X') {
            live.push_back(recNo);
        }
    });
    for (std::int32_t recNo : live) {
        memoFile_.WriteAt(static_cast<std::int64_t>(recNo) * kMemoRecLen + memo_col::State, &state, 1);
    }
}

// After a record was rewritten: keep its memo chain in step with the new memo.
void TDataBase::UpdateChain(std::int32_t oldMemoId, std::int32_t& memoId, char state, const std::string& memo) {
    if (!memo.empty() && memoId == oldMemoId) {
        RewriteChain(memoId, state, memo);
    } else if (!memo.empty()) {
        AppendChain(memoId, state, memo);
    } else if (oldMemoId != 0) {
        RewriteChain(oldMemoId, state, std::string());
        memoId = 0;
    }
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
    std::size_t end = stored.size();
    while (end > 0 && static_cast<unsigned char>(stored[end - 1]) <= 0x20) {
        --end;
    }
    stored.resize(end);
    return StoredToMemo(stored);
}

// ---- appointments --------------------------------------------------------------

void TDataBase::AddTermin(TKalRec& rec) {
    RequireOpen(kalFile_);
    rec.MemoId = 0;
    rec.KalId = 0;
    SettleKalIds(rec);
    std::array<char, kKalRecLen> line{};
    FormatKalRecord(rec, line.data());
    const std::int64_t offset = AppendOffset(kalFile_, kKalRecLen);
    kalFile_.WriteAt(offset, line.data(), line.size());
    rec.RecNo = static_cast<std::int32_t>(offset / kKalRecLen);
    if (rec.MemoId > 0) {
        AppendChain(rec.MemoId, rec.State, rec.Memo);
    }
}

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
    std::int64_t offset = AppendOffset(file, recLen);
    std::int64_t memoOffset = AppendOffset(memoFile_, kMemoRecLen);
    std::string block;
    std::string memoBlock;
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
}

void TDataBase::AddTermine(std::vector<TKalRec>& recs) {
    RequireOpen(kalFile_);
    std::int32_t nextKal = recs.empty() ? 0 : ReserveIds(kKalIdOffset, static_cast<std::int32_t>(recs.size()));
    AppendRecords(recs, kalFile_, kKalRecLen, [&](TKalRec& rec) { rec.KalId = nextKal++; });
}

void TDataBase::AddKontakte(std::vector<TKontakteRec>& recs) {
    RequireOpen(kontFile_);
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

bool TDataBase::ReadTermin(TKalRec& rec) {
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

bool TDataBase::UpdateTermin(TKalRec& rec) {
    const std::int32_t oldMemoId = rec.MemoId;
    try {
        RequireOpen(kalFile_);
        // Only an existing data record may be rewritten: never the header, never
        // beyond the end (that would leave a gap of garbage records).
        if (rec.RecNo < 1 || rec.RecNo >= KalRecordCount()) {
            return false;
        }
        SettleKalIds(rec);
        std::array<char, kKalRecLen> line{};
        FormatKalRecord(rec, line.data());
        kalFile_.WriteAt(static_cast<std::int64_t>(rec.RecNo) * kKalRecLen, line.data(), line.size());
    } catch (const FileError&) {
        return false;
    }
    UpdateChain(oldMemoId, rec.MemoId, rec.State, rec.Memo);
    return true;
}

bool TDataBase::SetTerminState(const TKalRec& rec) {
    std::int32_t memoId = 0;
    try {
        RequireOpen(kalFile_);
        if (rec.RecNo < 1) {
            return false;
        }
        const std::int64_t offset = static_cast<std::int64_t>(rec.RecNo) * kKalRecLen;
        std::array<char, kKalRecLen> line{};
        kalFile_.ReadExactlyAt(offset, line.data(), line.size());
        line[kal_col::State] = rec.State;
        PutText(line.data() + kal_col::AckDate, 16, rec.AckDate);
        if (!rec.Modifier.empty()) {
            std::memset(line.data() + kal_col::Modifier, ' ', 20);
            PutText(line.data() + kal_col::Modifier, 20, rec.Modifier);
        }
        kalFile_.WriteAt(offset, line.data(), line.size());
        memoId = ReadNumberColumn(line.data() + kal_col::MemoId, 6);
    } catch (const FileError&) {
        return false;
    }
    if (memoId != 0) {
        SetChainState(memoId, rec.State);
    }
    return true;
}

// ---- contacts ------------------------------------------------------------------

void TDataBase::AddKontakt(TKontakteRec& rec) {
    RequireOpen(kontFile_);
    if (rec.State != 'L') {
        rec.State = 'A';
    }
    rec.MemoId = 0;
    SettleKontIds(rec);
    std::array<char, kKontRecLen> line{};
    FormatKontRecord(rec, line.data());
    const std::int64_t offset = AppendOffset(kontFile_, kKontRecLen);
    kontFile_.WriteAt(offset, line.data(), line.size());
    rec.RecNo = static_cast<std::int32_t>(offset / kKontRecLen);
    if (rec.MemoId > 0) {
        AppendChain(rec.MemoId, rec.State, rec.Memo);
    }
}

bool TDataBase::ReadKontakt(TKontakteRec& rec) {
    try {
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
    const std::int32_t oldMemoId = rec.MemoId;
    try {
        RequireOpen(kontFile_);
        if (rec.RecNo < 1 || rec.RecNo >= KontRecordCount()) {
            return false;
        }
        SettleKontIds(rec);
        std::array<char, kKontRecLen> line{};
        FormatKontRecord(rec, line.data());
        kontFile_.WriteAt(static_cast<std::int64_t>(rec.RecNo) * kKontRecLen, line.data(), line.size());
    } catch (const FileError&) {
        return false;
    }
    UpdateChain(oldMemoId, rec.MemoId, rec.State, rec.Memo);
    return true;
}

bool TDataBase::SetKontaktState(const TKontakteRec& rec) {
    std::int32_t memoId = 0;
    try {
        RequireOpen(kontFile_);
        if (rec.RecNo < 1) {
            return false;
        }
        const std::int64_t offset = static_cast<std::int64_t>(rec.RecNo) * kKontRecLen;
        std::array<char, kKontRecLen> line{};
        kontFile_.ReadExactlyAt(offset, line.data(), line.size());
        line[kont_col::State] = rec.State;
        kontFile_.WriteAt(offset + kont_col::State, &rec.State, 1);
        memoId = ReadNumberColumn(line.data() + kont_col::MemoId, 6);
    } catch (const FileError&) {
        return false;
    }
    if (memoId != 0) {
        SetChainState(memoId, rec.State);
    }
    return true;
}

} // namespace mirvalo
