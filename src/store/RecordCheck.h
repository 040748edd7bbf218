#pragma once
// The record structure of the data files: every record ends where its length
// says, with its separators in place and CR LF at the end. A file that breaks
// it (a byte inserted or lost, garbage written into it) would show records cut
// at the wrong places and take new ones at the wrong offsets.
#include "platform/FileError.h"

#include <cstdint>
#include <string>

namespace mirvalo {

// Open refuses a data file whose records are out of place; nothing is written to it.
class DamagedFileError : public FileError {
public:
    DamagedFileError(const std::string& path, const std::string& what, int recLen)
        : FileError(path, what + " Es wurde nichts in sie geschrieben."), recLen_(recLen) {}
    int RecLen() const { return recLen_; }

private:
    int recLen_;
};

struct RecordFault {
    bool damaged = false;       // a whole record out of place: nothing may be written
    std::int64_t record = -1;   // the first record out of place
    std::int64_t tornBytes = 0; // bytes after the last whole record (a torn append)
    std::string what;           // German, for the user
    // Whether the file is to be refused: a record out of place or a torn last one.
    bool Refused() const { return damaged || tornBytes > 0; }
};

// Checks the data file path (kalender.db, memo.db or kontakte.db, told by its
// record length), read under its shared lock; throws FileError when it cannot
// be read.
RecordFault CheckRecords(const std::string& path, int recLen);

// Rewrites a damaged file with every whole record it holds, found wherever it
// stands (the bytes between them dropped), the damaged file kept as
// keptAs; returns the number of records kept. The caller holds the file's
// exclusive lock (see RepairDamagedFile). Throws FileError.
std::int64_t RepairRecords(const std::string& path, int recLen, const std::string& keptAs);

} // namespace mirvalo
