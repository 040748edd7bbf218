// The id counters of next_id.db and the ids a new or changed record gets from
// them.
#include "platform/FileError.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

#include <algorithm>
#include <string>

namespace mirvalo {

namespace {

// Gives the column name used in the error texts of TakeIds. An offset that is neither the memo nor
// the kont counter is reported as KALID.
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

// ---- ids ---------------------------------------------------------------------

void TDataBase::HoldIdFile(bool hold) {
    // While the file is held, WithIdFile works on this one open handle. Holds don't nest: a second
    // hold changes nothing, and the first release ends it. The flag is set after Open, so an Open
    // that throws leaves the file unheld.
    if (hold && !idFileHeld_) {
        idFile_.Open(idFileName_, DataFile::Mode::ExclusiveReadWrite, Timing::Get().idFileLockLimitMs);
        idFileHeld_ = true;
    } else if (!hold && idFileHeld_) {
        // Cleared before Sync, so that a failing Sync still ends the hold and later calls open the
        // file for themselves.
        idFileHeld_ = false;
        try {
            idFile_.Sync();
        } catch (...) {
            idFile_.Close();
            throw;
        }
        idFile_.Close();
    }
}

// Runs fn on the held file, where the sync waits for HoldIdFile(false), or on a file opened
// exclusively just for this call and synced at once. Reading and writing a counter inside one fn
// keeps other users from taking the same id in between.
template <typename Fn> void TDataBase::WithIdFile(Fn&& fn) {
    if (idFileHeld_) {
        fn(idFile_);
        return;
    }
    DataFile file;
    file.Open(idFileName_, DataFile::Mode::ExclusiveReadWrite, Timing::Get().idFileLockLimitMs);
    fn(file);
    file.Sync();
}

std::int32_t TDataBase::NextId(int offset) {
    return ReserveIds(offset, 1);
}

// The caller owns the ids from the returned one up to first + count - 1.
std::int32_t TDataBase::ReserveIds(int offset, std::int32_t count) {
    std::int32_t first = 0;
    WithIdFile([&](DataFile& file) { first = TakeIds(file, offset, count); });
    return first;
}

// The column holds the next free id: at 000041 a count of 3 returns 41 and stores 000044. Each
// check throws before the write, so a refused call leaves the counter as it was.
std::int32_t TDataBase::TakeIds(DataFile& file, int offset, std::int32_t count) {
    char digits[6];
    std::int32_t first = 0;
    file.ReadExactlyAt(offset, digits, sizeof digits);
    if (!ReadStrictNumber(digits, 6, first)) {
        throw FileError(idFileName_, std::string("Der Zähler ") + CounterName(offset) + " ist keine Zahl: \"" +
                                         std::string(digits, 6) + "\"");
    }
    // Counters start at 1; 0 would be taken for "no memo" or "no id".
    if (first < 1) {
        throw FileError(idFileName_, std::string("Der Zähler ") + CounterName(offset) + " steht auf 000000");
    }
    // The column is six digits wide: the counter stops at 999999 and no id
    // beyond it is given.
    if (count > 0 && first + count - 1 >= kMaxId) {
        throw FileError(idFileName_, std::string("Die Nummern für ") + CounterName(offset) +
                                         " sind erschöpft (höchstens 999999 Nummern).");
    }
    // With count 1, a counter at kMaxId - 1 still passes and is stored as kMaxId; the next call
    // throws.
    char next[6];
    PutNumber(next, 6, first + count);
    file.WriteAt(offset, next, sizeof next);
    return first;
}

// Used by FinishStaging to give back a staging id.
void TDataBase::ReturnId(int offset, std::int32_t id) {
    WithIdFile([&](DataFile& file) {
        char digits[6];
        std::int32_t next = 0;
        file.ReadExactlyAt(offset, digits, sizeof digits);
        // Only the id taken last can go back. For id 57 a counter of 58 becomes 57, but at 60 it
        // stays, since 58 and 59 are already given out. An unreadable counter is left alone
        // without an error.
        if (ReadStrictNumber(digits, 6, next) && next == id + 1) {
            PutNumber(digits, 6, id);
            file.WriteAt(offset, digits, sizeof digits);
        }
    });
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

// Doesn't read the old value, so it also replaces a column that TakeIds refuses as not a number.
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
    // Without any records this writes 1, the lowest value TakeIds accepts. The cap keeps the
    // number within its column; at kMaxId no further id is given.
    WriteCounter(counterOffset, std::min(largest + 1, kMaxId));
    return true;
}

bool TDataBase::RepairKalId() {
    return RepairId(kalFile_, kKalRecLen, kal_col::KalId, kKalIdOffset);
}
// Takes the maximum from LargestKontIdInUse rather than from one column scan, and needs both files
// open.
bool TDataBase::RepairKontId() {
    RequireOpen(kontFile_);
    RequireOpen(kalFile_);
    WriteCounter(kKontIdOffset, std::min(LargestKontIdInUse() + 1, kMaxId));
    return true;
}

// ---- record ids ----------------------------------------------------------------

// The memo id and the record's own id in one visit of next_id.db: one lock,
// one write to the disk.
template <typename Rec> void TDataBase::SettleIds(Rec& rec, std::int32_t& ownId, int ownOffset) {
    if (rec.Memo.empty()) {
        rec.MemoId = 0;
    }
    // Ids already present are kept, so a changed record stays linked to its memo chain.
    const bool memo = !rec.Memo.empty() && rec.MemoId < 1;
    const bool own = ownId == 0;
    // Leaves without opening or locking next_id.db.
    if (!memo && !own) {
        return;
    }
    WithIdFile([&](DataFile& file) {
        if (memo) {
            rec.MemoId = TakeIds(file, kMemoIdOffset, 1);
        }
        if (own) {
            ownId = TakeIds(file, ownOffset, 1);
        }
    });
}

void TDataBase::SettleKalIds(TKalRec& rec) {
    // KalId is passed by reference, so a new id lands directly in the record.
    SettleIds(rec, rec.KalId, kKalIdOffset);
}

void TDataBase::SettleKontIds(TKontakteRec& rec) {
    SettleIds(rec, rec.KontId, kKontIdOffset);
}

} // namespace mirvalo
