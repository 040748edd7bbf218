#pragma once
// The database object: the four files of the database directory, id allocation,
// memo chains, and the record operations on appointments and contacts.
#include "platform/DataFile.h"
#include "store/KalRec.h"
#include "store/KontakteRec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvalo {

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

    // Waits up to timeoutMs for the directory, creates missing files with their
    // headers and opens the three data files. True when all three are open.
    bool Open(int timeoutMs);
    void Close();
    bool IsOpen() const;

    int KalRecordCount() const;
    int KontRecordCount() const;

    void HoldIdFile(bool hold);
    std::int32_t NextMemoId();
    std::int32_t NextKontId();
    std::int32_t NextKalId();
    bool RepairKalId();
    bool RepairKontId();

    void AddTermin(TKalRec& rec);
    bool ReadTermin(TKalRec& rec);
    bool UpdateTermin(TKalRec& rec);
    bool SetTerminState(const TKalRec& rec);
    std::string ReadMemo(std::int32_t memoId);

    void AddKontakt(TKontakteRec& rec);
    bool ReadKontakt(TKontakteRec& rec);
    bool UpdateKontakt(TKontakteRec& rec);
    bool SetKontaktState(const TKontakteRec& rec);

    // The lists every selection clears and refills.
    TKalRecList& Termine() { return termine_; }
    TKontakteRecList& Kontakte() { return kontakte_; }

    // Raw access for scans of the selections, export and maintenance.
    const DataFile& KalFile() const { return kalFile_; }
    const DataFile& MemoFile() const { return memoFile_; }
    const DataFile& KontFile() const { return kontFile_; }
    std::vector<char>& ScanBuffer() { return scanBuffer_; }

private:
    std::int32_t NextId(int offset);
    bool RepairId(const DataFile& file, int recLen, int idColumn, int counterOffset);
    void WriteCounter(int offset, std::int32_t value);
    template <typename Fn>
    void WithIdFile(Fn&& fn);

    // Settles MemoId and KalId as a write of the record does (allocating new ones).
    void SettleKalIds(TKalRec& rec);
    void SettleKontIds(TKontakteRec& rec);
    void RequireOpen(const DataFile& file) const;
    std::int64_t AppendOffset(const DataFile& file, int recLen) const;

    void AppendChain(std::int32_t memoId, char state, const std::string& memo);
    void RewriteChain(std::int32_t memoId, char state, const std::string& memo);
    void SetChainState(std::int32_t memoId, char state);
    void UpdateChain(std::int32_t oldMemoId, std::int32_t& memoId, char state, const std::string& memo);
    std::vector<std::int32_t> ChainRecords(std::int32_t memoId);

    std::string idFileName_;
    bool idFileHeld_ = false;
    DataFile idFile_;
    std::string kalFileName_;
    std::string memoFileName_;
    std::string kontFileName_;
    TKalRecList termine_;
    TKontakteRecList kontakte_;
    DataFile kalFile_;
    DataFile memoFile_;
    DataFile kontFile_;
    std::vector<char> scanBuffer_;
};

} // namespace mirvalo
