/*
 * Tests a data file against the separator offsets and line end that its record length prescribes,
 * and can rewrite a file that fails. Checking and repairing both load the whole file into memory
 * and judge records by the same test, so what one finds in place the other keeps. Checking steps
 * in whole records and stops at the first misfit, while repairing searches byte by byte for the
 * next record that fits.
 */
#include "store/RecordCheck.h"

#include "platform/DataFile.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Timing.h"
#include "store/RecordFormat.h"

#include <optional>
#include <vector>

namespace mirvalo {

namespace {

// Offsets of the "|" characters within a line. The last one is recLen - 3, just before CR LF: 213
// for 216 bytes, 89 for 92, 421 for 424. A length that is neither of the first two gets the
// contact layout, so callers must pass one of these three.
const std::vector<int>& Separators(int recLen) {
    static const std::vector<int> kal = {2,  5,   10,  16,  19,  22,  27,  33,  37, 41,
                                         43, 124, 131, 138, 145, 154, 175, 192, 213};
    static const std::vector<int> memo = {80, 82, 89};
    static const std::vector<int> kont = {40,  81,  122, 129, 170, 211, 231, 251, 267,
                                          283, 303, 323, 364, 405, 407, 414, 421};
    return recLen == kKalRecLen ? kal : recLen == kMemoRecLen ? memo : kont;
}

// Looks at the frame alone, not at what the fields hold; r must have recLen readable bytes.
bool RecordInPlace(const char* r, int recLen) {
    for (const int s : Separators(recLen)) {
        if (r[s] != '|') {
            return false;
        }
    }
    return r[recLen - 2] == '\r' && r[recLen - 1] == '\n';
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Read under the file's shared lock: every append runs under its exclusive
// lock, so a partial record seen here is not another program's append in
// progress but one that was cut off (a crash, a full disk).
std::vector<char> ReadAll(const std::string& path, bool lock) {
    DataFile file;
    file.Open(path, DataFile::Mode::ReadOnly);
    std::optional<FileLock> shared;
    if (lock) {
        shared.emplace(file, Timing::Get().dataLockLimitMs, true);
    }
    std::vector<char> bytes(static_cast<std::size_t>(file.Size()));
    const std::size_t got = file.ReadAt(0, bytes.data(), bytes.size());
    bytes.resize(got);
    return bytes;
}

} // namespace

RecordFault CheckRecords(const std::string& path, int recLen) {
    RecordFault fault;
    const std::vector<char> bytes = ReadAll(path, true);
    // With recLen 92, a file of 200 bytes has 2 whole records and 16 torn bytes. Record 0, the
    // header, is checked like the others.
    const std::int64_t whole = static_cast<std::int64_t>(bytes.size()) / recLen;
    for (std::int64_t i = 0; i < whole; ++i) {
        if (!RecordInPlace(bytes.data() + i * recLen, recLen)) {
            fault.damaged = true;
            fault.record = i;
            fault.what = "Die Datei \"" + FileNameOf(path) + "\" ist beschädigt: Datensatz " + std::to_string(i) +
                         " (ab Byte " + std::to_string(i * recLen) + ") endet nicht dort, wo seine Länge von " +
                         std::to_string(recLen) + " Bytes es sagt (Trennzeichen oder Zeilenende fehlen).";
            return fault;
        }
    }
    fault.tornBytes = static_cast<std::int64_t>(bytes.size()) - whole * recLen;
    if (fault.tornBytes > 0) {
        fault.what = "Der letzte Datensatz der Datei \"" + FileNameOf(path) + "\" ist unvollständig: nach Datensatz " +
                     std::to_string(whole - 1) + " stehen nur " + std::to_string(fault.tornBytes) + " von " +
                     std::to_string(recLen) + " Bytes (etwa nach einem Absturz beim Speichern).";
    }
    return fault;
}

std::int64_t RepairRecords(const std::string& path, int recLen, const std::string& keptAs) {
    // Read without the shared lock, since the caller already holds the exclusive one.
    const std::vector<char> bytes = ReadAll(path, false);
    CopyFileSafely(path, keptAs);
    // The header is written as it must be; a record equal to it is not kept twice.
    const std::string header = recLen == kKalRecLen ? KalHeader() : recLen == kMemoRecLen ? MemoHeader() : KontHeader();
    std::string out = header;
    std::int64_t kept = 0;
    for (std::size_t pos = 0; pos + static_cast<std::size_t>(recLen) <= bytes.size();) {
        if (RecordInPlace(bytes.data() + pos, recLen)) {
            if (header.compare(0, header.size(), bytes.data() + pos, header.size()) != 0) {
                out.append(bytes.data() + pos, static_cast<std::size_t>(recLen));
                ++kept;
            }
            pos += static_cast<std::size_t>(recLen);
        } else {
            // One byte on, to find where the records resume: in a memo file with 3 stray bytes at
            // 184, positions 184 to 186 fail, 187 fits and the search goes on at 279.
            ++pos;
        }
    }
    PartFile file(path);
    file.Write(out);
    file.Commit();
    return kept;
}

} // namespace mirvalo
