#pragma once
// The database object: the four files of the database directory, id allocation,
// memo chains, and the record operations on appointments and contacts.
#include "platform/DataFile.h"
#include "store/DbSwitch.h"
#include "store/IdBits.h"
#include "store/KalRec.h"
#include "store/KontakteRec.h"
#include "store/MemoIndex.h"
#include "store/MemoWords.h"
#include "store/RecordFormat.h"
#include "store/ScanWorker.h"

#include <QDate>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvalo {

class TerminFiller;
enum class TerminSelectKind;

class TDataBase {
public:
    TDataBase();
    ~TDataBase();
    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;

    // The database directory (a trailing '/' is added) and the four file names in it.
    void SetDirectory(const std::string& dir);
    void SetFileNames(std::string idFile, std::string kalFile, std::string memoFile, std::string kontFile);
    const std::string& IdFileName() const { return idFileName_; }
    const std::string& KalFileName() const { return kalFileName_; }
    const std::string& MemoFileName() const { return memoFileName_; }
    const std::string& KontFileName() const { return kontFileName_; }

    // Waits up to timeoutMs for the directory (and, when it had to wait, pauses
    // once more before touching it), creates missing files with their headers
    // and opens the three data files. True when all three are open.
    // Before opening it mends what a crash or a full disk leaves behind: a data
    // file cut inside its header gets the rest of the header, and a missing
    // next_id.db beside stored records gets counters above every stored id. A
    // file it cannot mend raises a FileError that says what is wrong.
    bool Open(int timeoutMs);
    // Called while Open waits for a missing directory, before each pause, with the
    // directory's path; returning false gives the wait up (Open then fails).
    std::function<bool(const std::string& directory)> OnWaitForDirectory;
    void Close();
    bool IsOpen() const;

    // The interrupted rebuilds that opening (or following another program's
    // rebuild) finished or rolled back since the last call, for the user to hear of.
    std::vector<RebuildRecovery> TakeRecoveries();
    // What opening mended besides (German, for the user): counters raised above
    // the stored ids.
    std::vector<std::string> TakeNotices();
    // Called when a recovery or a notice was added while following another
    // program's rebuild (in the middle of a write or a scan: the callee only
    // notes it and tells the user once the call is over).
    std::function<void()> OnFollowNotice;
    // Raises every counter of next_id.db that lies below an id the files hold
    // (as Open does); a rebuild calls it on the database it built.
    void RaiseCounters() { RaiseLowCounters(); }

    // Held by a rebuild of the whole database from its first read to its
    // switch: the directory and the three data files locked (other programs'
    // writes wait; programs opening the database wait), next_id.db held. Throws
    // FileError when another program holds them longer than a write would.
    class RebuildLock {
    public:
        explicit RebuildLock(TDataBase& db);
        ~RebuildLock();
        RebuildLock(const RebuildLock&) = delete;
        RebuildLock& operator=(const RebuildLock&) = delete;

    private:
        std::optional<DirectoryLock> dir_;
        std::optional<FileLock> kal_, memo_, kont_;
        TDataBase* db_ = nullptr;
    };

    int KalRecordCount() const;
    int KontRecordCount() const;

    void HoldIdFile(bool hold);
    std::int32_t NextMemoId();
    std::int32_t NextKontId();
    std::int32_t NextKalId();
    // Set a counter to one above the largest id in use. For KONTID that is the
    // largest of the contacts' ids and of the appointments' links to contacts.
    bool RepairKalId();
    bool RepairKontId();

    void AddTermin(TKalRec& rec);
    bool ReadTermin(TKalRec& rec);
    // ReadTermin without the memo (for callers that load many memos in one pass).
    bool ReadTerminRecord(TKalRec& rec);
    bool UpdateTermin(TKalRec& rec);
    bool SetTerminState(const TKalRec& rec);
    // The state of many appointments, and of their memos, written as
    // SetTerminState writes a bare state (no acknowledge date, no modifier), with
    // one pass over memo.db for all of them and the records written in blocks.
    // The record numbers whose record and memo were both written, ascending; an
    // error stops the rest. Not put on the disk at once: the reminder, which
    // calls it, derives these states again at its next run.
    // likelyChains, the memo ids the records held when the caller read them, are
    // looked for in memo.db while the records are written.
    // recordsAsRead, when given, gets the records written as they were read (before
    // the change), in ascending order.
    std::vector<std::int32_t> SetTermineStates(std::vector<std::int32_t> recNos, char state,
                                               const std::vector<std::int32_t>& likelyChains = {},
                                               std::vector<char>* recordsAsRead = nullptr);
    std::string ReadMemo(std::int32_t memoId);
    // The memos of many chains from one pass over memo.db (printing a long list
    // would otherwise scan the file once per memo).
    std::unordered_map<std::int32_t, std::string> ReadMemos(const std::vector<std::int32_t>& memoIds);

    void AddKontakt(TKontakteRec& rec);

    // Many records at once, each stored exactly as AddTermin / AddKontakt would
    // store it in turn (same ids, same lines, same memo chunks), but with the id
    // counters read and written once and the lines written in large blocks.
    void AddTermine(std::vector<TKalRec>& recs);
    void AddKontakte(std::vector<TKontakteRec>& recs);
    // By RecNo when it is above 0, else by KontId. Reading by id returns true both
    // for a contact found and for an id no record has; the caller tells them
    // apart by RecNo, which is set only when a contact was read.
    bool ReadKontakt(TKontakteRec& rec);
    bool UpdateKontakt(TKontakteRec& rec);
    bool SetKontaktState(const TKontakteRec& rec);

    // Every operation that writes puts its files on the disk before it returns.
    // Bulk work (import, reorganisation, the generator) opens a Bulk scope: the
    // files are put on the disk once, when the outermost scope ends.
    class Bulk {
    public:
        explicit Bulk(TDataBase& db);
        ~Bulk() noexcept(false);
        Bulk(const Bulk&) = delete;
        Bulk& operator=(const Bulk&) = delete;

    private:
        TDataBase& db_;
    };

    // What the selections need from the running program: the password in force
    // (empty = none) and the user name. The main window hands them over at start
    // and whenever the password changes; today's date comes from the clock.
    void SetSession(std::string password, std::string userName);
    // Appointment files of at least this many records are scanned by two threads
    // at once, on two cores; 0 scans every file on one. The result is the same
    // either way.
    void SetParallelScanRecords(std::int64_t records) { parallelScanRecords_ = records; }
    // How many records of kalender.db a selection's scan takes at a time (0: as
    // many as one read block holds). The result is the same for every size.
    void SetScanChunkRecords(std::int64_t records) { scanChunkRecords_ = records; }
    const std::string& Password() const { return password_; }
    const std::string& UserName() const { return userName_; }

    // Raised after a selection has changed a stored appointment (the reminder
    // re-activates acknowledged periodic ones), once per changed record, after the
    // selection has finished. The main window passes it on to its list windows.
    std::function<void(const TKalRec&)> OnTerminChanged;

    // Clears and refills Termine() with the appointments the template selects, in
    // file order. The list stays owned by the database until the next selection.
    TKalRecList& SelectTermine(const TKalRec& Template);
    // The number of appointments SelectTermine would give, with nothing written:
    // the reminder selection does not re-activate acknowledged appointments here.
    int CountTermine(const TKalRec& Template);
    // Clears and refills Kontakte() with the contacts the template selects, in name order.
    // The number of contacts SelectKontakte would give, without building the list.
    int CountKontakte(const TKontakteRec& Template);
    TKontakteRecList& SelectKontakte(const TKontakteRec& Template);
    // The KontIds at least one appointment links to, from one pass over
    // kalender.db (in two halves at once when it is large).
    IdBits LinkedContactIds();

    // The lists every selection clears and refills.
    TKalRecList& Termine() { return termine_; }
    TKontakteRecList& Kontakte() { return kontakte_; }

    // Raw access for scans of the selections, export and maintenance.
    const DataFile& KalFile() const { return kalFile_; }
    const DataFile& MemoFile() const { return memoFile_; }
    const DataFile& KontFile() const { return kontFile_; }
    std::vector<char>& ScanBuffer() { return scanBuffer_; }

private:
    bool OpenFiles();
    void Recovered(RebuildRecovery recovery);
    // Reopens the files when another program's rebuild replaced them (see
    // DataBaseOpen.cpp); positional: the caller addresses a record by number.
    void FollowReplacedFiles(bool positional);
    void PrepareFiles();
    void RaiseLowCounters();
    void MendHeader(const std::string& name, const std::string& header);
    std::string RepairedIdFileContent();
    // The largest KontId of kontakte.db and of the links in kalender.db (through
    // the open files, else read from the named ones).
    std::int32_t LargestKontIdInUse();

    std::int32_t NextId(int offset);
    // Hands back the id just taken from the counter at offset when no other id
    // was taken after it.
    void ReturnId(int offset, std::int32_t id);
    bool RepairId(const DataFile& file, int recLen, int idColumn, int counterOffset);
    void WriteCounter(int offset, std::int32_t value);
    template <typename Fn> void WithIdFile(Fn&& fn);

    std::int32_t TakeIds(DataFile& file, int offset, std::int32_t count);
    template <typename Rec> void SettleIds(Rec& rec, std::int32_t& ownId, int ownOffset);
    // Settles MemoId and KalId as a write of the record does (allocating new ones).
    void SettleKalIds(TKalRec& rec);
    void SettleKontIds(TKontakteRec& rec);
    void RequireOpen(const DataFile& file) const;
    std::int64_t AppendOffset(const DataFile& file, int recLen) const;

    // Puts written files on the disk, unless a Bulk scope is open.
    void SyncWritten();
    // Orders two writes for a crash: what was written before is on the disk
    // before anything after it (nothing inside a Bulk scope).
    void Barrier(DataFile& file);
    // Cuts off what a failed operation appended; false when that failed too.
    bool UndoAppend(DataFile& file, std::int64_t size) noexcept;
    template <typename Rec, typename Settle, typename Format>
    bool UpdateWithMemo(Rec& rec, DataFile& file, int recLen, Settle&& settle, Format&& format);
    template <typename Rec>
    void AppendWithMemo(Rec& rec, DataFile& file, int recLen, const std::function<void(char*)>& format);

    // Writes record recNo (format fills it for a memo id) and keeps its memo chain
    // in step. The order leaves the old record with its old memo, or the new one
    // with its new memo, whole at every moment. False (with nothing changed) when
    // writing fails before the new record is in place. A memo rewritten in place
    // goes through stagingId (from StagingIdFor, taken before any data file is
    // locked); stagingId stays above 0 when FinishStaging may hand it back.
    bool WriteRecordWithMemo(DataFile& file, int recLen, std::int32_t recNo, std::int32_t oldMemoId,
                             std::int32_t& memoId, std::int32_t& stagingId, char state, const std::string& memo,
                             const std::function<void(char* line, std::int32_t memoId)>& format);
    std::int32_t StagingIdFor(std::int32_t oldMemoId, std::int32_t memoId, const std::string& memo);
    void FinishStaging(std::int32_t stagingId);
    void AppendChain(std::int32_t memoId, char state, const std::string& memo);
    // Takes count ids from the counter at offset in one step; the first of them.
    std::int32_t ReserveIds(int offset, std::int32_t count);
    template <typename Rec, typename Format>
    void AppendRecords(std::vector<Rec>& recs, DataFile& file, int recLen, Format&& format);
    void RewriteChain(std::int32_t memoId, char state, const std::string& memo,
                      const std::vector<std::int32_t>& recNos);
    void SetChainState(std::int32_t memoId, char state);
    // Sets one byte (column) of the records recNos (ascending, existing) to value,
    // reading and writing the file in blocks rather than once per record; visit
    // sees each record's bytes as read, before the change. done counts the
    // records written when an error (a FileError) stops the rest.
    void SetColumnByte(DataFile& file, int recLen, int column, const std::vector<std::int32_t>& recNos, char value,
                       const std::function<void(const char* rec)>& visit, std::size_t& done, std::vector<char>& block);
    // The live chunks of all these chains, in one pass over memo.db (locked for
    // it unless this program holds the lock already).
    void SetChainStates(std::vector<std::int32_t> memoIds, char state);
    void SetChainStates(const IdBits& chains, char state);
    struct LiveChunk {
        std::int32_t recNo;
        std::int32_t memoId;
    };
    // The live chunks of chains in memo.db (under its lock), in file order.
    void FindLiveChunks(const IdBits& chains, std::vector<char>& buffer, std::vector<LiveChunk>& live) const;
    // Sets the state of those of live that belong to chains, with buffer, as
    // SetColumnByte does (visit, done).
    void WriteChunkStates(const std::vector<LiveChunk>& live, const IdBits& chains, char state,
                          std::vector<char>& buffer, const std::function<void(const char* rec)>& visit,
                          std::size_t& done);
    std::vector<std::int32_t> ChainRecords(std::int32_t memoId);
    // An appointment the reminder re-activated: where it is shown, and the memo
    // it had when the reminder read it. Once written, row is its place among
    // the records as read under the file's lock (kKalRecLen bytes each).
    struct Reactivated {
        std::int32_t recNo;
        std::int32_t memoId;
        std::uint16_t showMonth, showYear;
        int daysAway;
        std::int32_t row;
    };
    void NotifyTerminChanged(const std::vector<Reactivated>& changed, const std::vector<char>& records);
    // Runs scan(half, first, end, buffer) over records [1, count) of a file: in
    // two halves at once, the second (half 1) on the helper thread, when
    // count - 1 >= minRecords > 0; else in one piece as half 0. Whether it split.
    template <typename Scan> bool ScanInHalves(std::int64_t count, std::int64_t minRecords, Scan&& scan) {
        if (minRecords <= 0 || count - 1 < minRecords) {
            scan(0, std::int64_t{1}, count, selectBuffer_);
            return false;
        }
        const std::int64_t middle = 1 + (count - 1) / 2;
        RunOnTwoThreads(true, [&](int half, std::vector<char>& buffer) {
            if (half == 0) {
                scan(0, std::int64_t{1}, middle, buffer);
            } else {
                scan(1, middle, count, buffer);
            }
        });
        return true;
    }
    // Runs job(0, selectBuffer_) here and, when two, job(1, secondBuffer_) on the
    // helper thread at the same time; returns once both have ended, with the
    // error of either.
    template <typename Job> void RunOnTwoThreads(bool two, Job&& job) {
        if (!two) {
            job(0, selectBuffer_);
            return;
        }
        auto second = [&] { job(1, secondBuffer_); };
        if (!scanWorker_) {
            scanWorker_ = std::make_unique<ScanWorker>();
        }
        scanWorker_->Start(second);
        try {
            job(0, selectBuffer_);
        } catch (...) {
            scanWorker_->WaitQuietly();
            throw;
        }
        scanWorker_->Wait();
    }
    // Which words of matcher each memo holds, memo.db read by two threads when large.
    void LoadMemoWords(const TextMatcher& matcher);
    void FillTermine(const TKalRec& Template, TerminFiller& list, std::vector<Reactivated>& changed,
                     std::vector<char>& records);
    // The scan into list, then the re-activations written; reactivate keeps those written.
    void ScanAndReactivate(const TKalRec& t, TerminSelectKind kind, const QDate& today, TerminFiller& list,
                           std::vector<Reactivated>& reactivate, std::vector<char>& records);
    // What a selection's scan keeps of a record until the records before it are
    // counted and it is parsed into its place in the list.
    struct KeptRecord {
        const char* record; // in the lane's buffer; null: an entry of the record number only
        std::int32_t recNo;
        std::int32_t daysAway;
        std::uint16_t showMonth, showYear;
        std::uint8_t how; // what is set beyond the parsed record (Selections.cpp)
    };
    // A chunk a thread has read: its records in buffer, what it keeps and what
    // it re-activates.
    struct ScanSlot {
        std::vector<char>* buffer = nullptr;
        std::vector<char> ownBuffer;
        std::vector<KeptRecord> kept;
        std::vector<Reactivated> reactivate;
        int chunk = -1;
        bool stopped = false; // the scan found what it wanted here
    };
    // One thread's share of a selection's scan: two slots, so that it can read
    // the next chunk while the one before waits for its turn; now is the one
    // being read.
    struct ScanLane {
        ScanSlot parts[2];
        ScanSlot* now = &parts[0];
    };
    struct TerminRun;
    // The scan of kalender.db for a selection of kind, chunk after chunk as
    // run hands them out, into run's list; acknowledged appointments to
    // re-activate go to run's list of them. It only reads what the selections
    // share, so two threads can scan at once, each in its own lane.
    void ScanTermine(const TKalRec& t, TerminSelectKind kind, const QDate& today, ScanLane& lane, TerminRun& run) const;

    std::string idFileName_;
    bool idFileHeld_ = false;
    DataFile idFile_;
    std::string kalFileName_;
    std::string memoFileName_;
    std::string kontFileName_;
    TKalRecList termine_;
    std::vector<TKalRec> spareTermine_; // records a selection left over, for the next
    TKontakteRecList kontakte_;
    DataFile kalFile_;
    DataFile memoFile_;
    DataFile kontFile_;
    std::vector<char> scanBuffer_;

    std::string password_;
    std::string userName_;
    // The selections' own buffers: a selection may call SetTerminState, which
    // scans with scanBuffer_, while it is still working through a block. Kept
    // across selections so a scroll step allocates no new buffers.
    std::vector<char> selectBuffer_;
    // A file of parallelScanRecords_ records or more is scanned by two threads at
    // once, the second on scanWorker_ with its own buffer. Below about 7 MB a
    // scan takes a millisecond or two, and one core is enough.
    std::int64_t parallelScanRecords_ = 32768;
    std::int64_t scanChunkRecords_ = 0;
    std::unique_ptr<ScanWorker> scanWorker_;
    std::vector<char> secondBuffer_;
    // The selections' two lanes (their buffers are selectBuffer_ and secondBuffer_).
    ScanLane lanes_[2];
    MemoIndex memoIndex_;
    MemoWords memoWords_;
    // The reminder's re-activations, kept from one reminder to the next so that
    // collecting them does not take fresh memory each time.
    std::vector<Reactivated> reactivated_;
    std::vector<char> reactivatedRecords_;
    bool countOnly_ = false;
    int bulkDepth_ = 0;
    std::vector<RebuildRecovery> recoveries_;
    std::vector<std::string> notices_;
};

} // namespace mirvalo
