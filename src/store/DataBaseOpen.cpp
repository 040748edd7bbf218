// Opening the database directory, and the repairs at start that keep a crash or
// a full disk from turning into lost or mixed-up records.
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/DbSwitch.h"
#include "store/RecordCheck.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

#include <algorithm>
#include <utility>

namespace mirvalo {

namespace {

std::string DirectoryOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
}

// The largest number in the given columns of every whole record of a file; 0
// when it holds no records.
std::int32_t LargestId(const DataFile& file, int recLen, std::initializer_list<int> columns,
                       std::vector<char>& buffer) {
    std::int32_t largest = 0;
    ScanRecords(file, recLen, buffer, [&](std::int32_t, const char* rec) {
        for (const int column : columns) {
            largest = std::max(largest, ReadNumberColumn(rec + column, 6));
        }
    });
    return largest;
}

// The same of a file by its name; 0 when the file is missing.
std::int32_t LargestId(const std::string& path, int recLen, std::initializer_list<int> columns,
                       std::vector<char>& buffer) {
    DataFile file;
    if (!FileExists(path) || !file.TryOpen(path, DataFile::Mode::ReadOnly)) {
        return 0;
    }
    return LargestId(file, recLen, columns, buffer);
}

// An open file, or the one of that name opened for reading; nullptr when missing.
const DataFile* OpenOrRead(const DataFile& open, const std::string& path, DataFile& scratch) {
    if (open.IsOpen()) {
        return &open;
    }
    return FileExists(path) && scratch.TryOpen(path, DataFile::Mode::ReadOnly) ? &scratch : nullptr;
}

} // namespace

bool TDataBase::Open(int timeoutMs) {
    Close();
    const Timing& timing = Timing::Get();
    const std::string dir = DirectoryOf(idFileName_);
    const std::int64_t start = Clock::TickCount();
    bool waited = false;
    while (!DirectoryExists(dir)) {
        if (Clock::TickCount() - start > timeoutMs) {
            return false;
        }
        if (OnWaitForDirectory && !OnWaitForDirectory(dir)) {
            return false;
        }
        Clock::Sleep(timing.directoryPollMs);
        waited = true;
    }
    // A directory that has just appeared (a network drive being connected) is
    // given a moment before its files are touched; one that was there at the
    // first look needs none.
    if (waited) {
        Clock::Sleep(timing.openPauseMs);
    }

    // A rebuild of another program is waited for; one that was interrupted is
    // finished or rolled back before anything is created or opened.
    const DirectoryLock lock(dir, std::max(timeoutMs, timing.openRetryLimitMs));
    Recovered(RecoverRebuild(dir));
    return OpenFiles();
}

bool TDataBase::OpenFiles() {
    const Timing& timing = Timing::Get();
    PrepareFiles();
    // A file whose records are out of place is not opened: every write would land
    // at a wrong offset. Nor is one whose last record is torn: the next append
    // would overwrite it without a word. The user is told what is wrong and may
    // have the newest copy back or the file repaired.
    for (const auto& [name, recLen] : {std::pair{&kalFileName_, kKalRecLen}, std::pair{&memoFileName_, kMemoRecLen},
                                       std::pair{&kontFileName_, kKontRecLen}}) {
        if (const RecordFault fault = CheckRecords(*name, recLen); fault.Refused()) {
            throw DamagedFileError(*name, fault.what, recLen);
        }
    }
    const std::string guard = RebuildFolder(DirectoryOf(idFileName_));
    const std::int64_t retryStart = Clock::TickCount();
    for (;;) {
        if (kalFile_.TryOpen(kalFileName_, DataFile::Mode::SharedReadWrite) &&
            kontFile_.TryOpen(kontFileName_, DataFile::Mode::SharedReadWrite) &&
            memoFile_.TryOpen(memoFileName_, DataFile::Mode::SharedReadWrite)) {
            for (DataFile* f : {&kalFile_, &kontFile_, &memoFile_}) {
                f->SetWriteGuard(guard);
            }
            return true;
        }
        Close();
        if (Clock::TickCount() - retryStart > timing.openRetryLimitMs) {
            return false;
        }
        Clock::Sleep(timing.openRetryPollMs);
    }
}

void TDataBase::Recovered(RebuildRecovery recovery) {
    if (recovery.kind != RebuildRecovery::Kind::None) {
        recoveries_.push_back(std::move(recovery));
    }
}

std::vector<RebuildRecovery> TDataBase::TakeRecoveries() {
    return std::exchange(recoveries_, {});
}

// Another program's rebuild replaced the files this one has open: the writes
// would go into files no longer part of the database. The new files are opened
// (after the rebuild, if it is still running or was interrupted); a write that
// addresses a record by its number stops, since the numbers have changed.
void TDataBase::FollowReplacedFiles(bool positional) {
    if (!IsOpen() || bulkDepth_ > 0) {
        return;
    }
    const std::string dir = DirectoryOf(idFileName_);
    if (!RebuildPending(dir) && !kalFile_.Replaced() && !memoFile_.Replaced() && !kontFile_.Replaced()) {
        return;
    }
    {
        const DirectoryLock lock(dir, FileLock::rebuildLockMs);
        const std::size_t told = recoveries_.size() + notices_.size();
        Recovered(RecoverRebuild(dir));
        Close();
        const bool opened = OpenFiles();
        if (recoveries_.size() + notices_.size() > told && OnFollowNotice) {
            OnFollowNotice();
        }
        if (!opened) {
            throw FileError(kalFileName_, "Die Datenbank kann nicht wieder geöffnet werden");
        }
    }
    if (positional) {
        throw FileError(kalFileName_, "Die Datenbank wurde inzwischen von einem anderen Programm neu aufgebaut; es "
                                      "wurde nichts geschrieben. Bitte das Fenster schließen und neu öffnen.");
    }
}

TDataBase::RebuildLock::RebuildLock(TDataBase& db) {
    // Locks of one program on the directory do not nest: the files are made
    // current first.
    db.FollowReplacedFiles(false);
    const int lockMs = Timing::Get().dataLockLimitMs;
    dir_.emplace(DirectoryOf(db.idFileName_), lockMs);
    kal_.emplace(db.kalFile_, lockMs);
    memo_.emplace(db.memoFile_, lockMs);
    kont_.emplace(db.kontFile_, lockMs);
    db.HoldIdFile(true);
    db_ = &db;
}

TDataBase::RebuildLock::~RebuildLock() {
    try {
        db_->HoldIdFile(false);
    } catch (const FileError&) {
        // nothing was written through it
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

// Each file appears whole or not at all (temporary file, then rename), and a
// program starting at the same moment never replaces a file this one made.
void TDataBase::PrepareFiles() {
    const std::pair<const std::string*, std::string> data[] = {
        {&kalFileName_, KalHeader()},
        {&memoFileName_, MemoHeader()},
        {&kontFileName_, KontHeader()},
    };
    for (const auto& [name, header] : data) {
        if (FileExists(*name) || !DataFile::CreateWith(*name, header)) {
            MendHeader(*name, header);
        }
    }
    // A next_id.db cut short cannot give ids; it is rebuilt like a missing one.
    if (FileExists(idFileName_)) {
        DataFile ids;
        ids.Open(idFileName_, DataFile::Mode::ReadOnly);
        if (ids.Size() >= kIdFileLen) {
            ids.Close();
            RaiseLowCounters();
            return;
        }
        ids.Close();
        if (!RemoveFile(idFileName_)) {
            throw FileError::FromErrno(idFileName_, "Die Datei kann nicht gelöscht werden");
        }
    }
    DataFile::CreateWith(idFileName_, RepairedIdFileContent());
}

// A next_id.db restored from an old copy, or copied by hand, may hold counters
// below ids the data files carry already; the next new appointment would get
// an existing KALID and write its memo into another's chain. Such a counter is
// raised above every stored id (contacts' KONTIDs and the appointments' links
// both count), as for a missing file, and the user is told.
void TDataBase::RaiseLowCounters() {
    const std::string wanted = RepairedIdFileContent();
    DataFile ids;
    if (!ids.TryOpen(idFileName_, DataFile::Mode::ReadOnly)) {
        return; // a file this program may only read: ids are not given from it either
    }
    ids.Close();
    ids.Open(idFileName_, DataFile::Mode::ExclusiveReadWrite, Timing::Get().idFileLockLimitMs);
    std::string have(kIdFileLen, '\0');
    ids.ReadExactlyAt(0, have.data(), have.size());
    std::string raised;
    for (const int offset : {kKalIdOffset, kKontIdOffset, kMemoIdOffset}) {
        std::int32_t now = 0;
        std::int32_t need = 0;
        if (!ReadStrictNumber(have.data() + offset, 6, now) || !ReadStrictNumber(wanted.data() + offset, 6, need) ||
            now >= need) {
            continue; // a counter that is no number is reported when an id is taken from it
        }
        ids.WriteAt(offset, wanted.data() + offset, 6);
        raised += std::string(raised.empty() ? "" : ", ") +
                  (offset == kKalIdOffset    ? "KALID"
                   : offset == kKontIdOffset ? "KONTID"
                                             : "MEMOID") +
                  " von " + std::string(have.data() + offset, 6) + " auf " + std::string(wanted.data() + offset, 6);
    }
    if (!raised.empty()) {
        ids.Sync();
        notices_.push_back("Die Zähler in \"" + idFileName_ +
                           "\" lagen unter schon vergebenen Nummern und wurden angehoben (" + raised +
                           "), damit keine Nummer doppelt vergeben wird.");
    }
}

std::vector<std::string> TDataBase::TakeNotices() {
    return std::exchange(notices_, {});
}

// A file that was being created when the disk ran full or the program died holds
// the first part of its header; a record appended to it would land on record 0.
void TDataBase::MendHeader(const std::string& name, const std::string& header) {
    DataFile file;
    // A whole header needs no writing: a file the program may only read still opens.
    if (file.TryOpen(name, DataFile::Mode::ReadOnly) && file.Size() >= static_cast<std::int64_t>(header.size())) {
        return;
    }
    file.Open(name, DataFile::Mode::SharedReadWrite);
    FileLock lock(file, Timing::Get().dataLockLimitMs);
    const std::int64_t size = file.Size();
    if (size >= static_cast<std::int64_t>(header.size())) {
        return;
    }
    std::string have(static_cast<std::size_t>(size), '\0');
    file.ReadExactlyAt(0, have.data(), have.size());
    if (header.compare(0, have.size(), have) != 0) {
        throw FileError(name, "Die Datei ist beschädigt: sie ist kürzer als ihre Kopfzeile (" + std::to_string(size) +
                                  " statt " + std::to_string(header.size()) +
                                  " Bytes) und beginnt nicht mit ihr. Die Datenbank wird nicht geöffnet.");
    }
    file.WriteAt(size, header.data() + size, header.size() - have.size());
    file.Sync();
}

// next_id.db for this directory: each counter above every id the data files hold
// (memo ids counted in the records and in memo.db), so no id is given twice.
std::string TDataBase::RepairedIdFileContent() {
    const std::int32_t memo = std::max({LargestId(kalFileName_, kKalRecLen, {kal_col::MemoId}, scanBuffer_),
                                        LargestId(kontFileName_, kKontRecLen, {kont_col::MemoId}, scanBuffer_),
                                        LargestId(memoFileName_, kMemoRecLen, {memo_col::MemoId}, scanBuffer_)});
    const std::int32_t kont = LargestKontIdInUse();
    const std::int32_t kal = LargestId(kalFileName_, kKalRecLen, {kal_col::KalId}, scanBuffer_);
    std::string content = IdFileContent();
    PutNumber(content.data() + kMemoIdOffset, 6, std::min(memo + 1, kMaxId));
    PutNumber(content.data() + kKontIdOffset, 6, std::min(kont + 1, kMaxId));
    PutNumber(content.data() + kKalIdOffset, 6, std::min(kal + 1, kMaxId));
    return content;
}

// The largest contact id in use: of a contact, or linked to by an appointment. A
// contact purged by the reorganisation (or missing from an imported file) may
// still be named by appointments; its id is never given to a new contact, which
// those appointments would then show.
std::int32_t TDataBase::LargestKontIdInUse() {
    DataFile kont;
    DataFile kal;
    const DataFile* kontFile = OpenOrRead(kontFile_, kontFileName_, kont);
    const DataFile* kalFile = OpenOrRead(kalFile_, kalFileName_, kal);
    return std::max(kontFile ? LargestId(*kontFile, kKontRecLen, {kont_col::KontId}, scanBuffer_) : 0,
                    kalFile ? LargestId(*kalFile, kKalRecLen, {kal_col::KontId}, scanBuffer_) : 0);
}

} // namespace mirvalo
