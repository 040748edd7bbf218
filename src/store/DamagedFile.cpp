/*
 * Finds the newest dated copy of the database whose files pass the record check, puts such a copy
 * back in place of the live files, or repairs a single damaged file. A copy is a folder plus the
 * suffix its files share, which is what NewestWholeCopy returns and RestoreCopy takes. Restoring
 * first keeps the live files under another name, then assembles the copy in a staging folder and
 * commits it as the last step. Both changing operations take the directory lock before any file
 * lock.
 */
#include "store/DamagedFile.h"

#include "platform/DataFile.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/DbSwitch.h"
#include "store/RecordCheck.h"
#include "store/RecordFormat.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <list>
#include <vector>

namespace mirvalo {

namespace {

constexpr const char* kKalName = "kalender.db";

std::string DirectoryOf(const std::string& path) {
    // The slash is kept, so "/a/memo.db" gives "/a/"; a bare name gives "./".
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool Digits(const std::string& s, std::size_t from, std::size_t n) {
    if (s.size() < from + n) {
        return false;
    }
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// "_yymmddhhnnss" or "_yymmddhhnnss_n": the stamp and n (0 without).
bool ParseSuffix(const std::string& suffix, std::string& stamp, long& n) {
    // 13 is the underscore plus twelve digits. "_240305143000_2" gives the stamp "240305143000"
    // and n = 2.
    if (suffix.size() < 13 || suffix[0] != '_' || !Digits(suffix, 1, 12)) {
        return false;
    }
    stamp = suffix.substr(1, 12);
    n = 0;
    if (suffix.size() == 13) {
        return true;
    }
    // At most 20 characters leave no more than six digits for n, which keeps stol within the range
    // of long.
    if (suffix[13] != '_' || suffix.size() > 20 || !Digits(suffix, 14, suffix.size() - 14)) {
        return false;
    }
    n = std::stol(suffix.substr(14));
    return true;
}

int RecLenOf(const std::string& name) {
    // Any name but the first two gets the contacts length, so pass only the three data files.
    return name == "kalender.db" ? kKalRecLen : name == "memo.db" ? kMemoRecLen : kKontRecLen;
}

bool WholeCopy(const DatabaseCopy& copy) {
    try {
        for (const char* name : {"kalender.db", "memo.db", "kontakte.db"}) {
            const std::string path = copy.folder + name + copy.suffix;
            // kalender.db is never skipped, since its name is what identified the copy. The
            // comparison needs a std::string; two char pointers would compare addresses.
            if (std::string(name) != kKalName && !FileExists(path)) {
                continue; // the file was not there when the copy was made
            }
            if (CheckRecords(path, RecLenOf(name)).Refused()) {
                return false;
            }
        }
        return true;
    } catch (const FileError&) {
        // A file that cannot be checked makes the copy unfit rather than ending the search, so the
        // next older one gets its turn.
        return false;
    }
}

} // namespace

std::string DatabaseCopy::When() const {
    // "_yymmddhhnnss"
    auto two = [this](std::size_t at) { return suffix.substr(at, 2); };
    // Takes the pairs by position and needs the full 13 characters: "_240305143000" reads
    // "05.03.2024 14:30:00". A trailing "_n" is not shown.
    return two(5) + "." + two(3) + ".20" + two(1) + " " + two(7) + ":" + two(9) + ":" + two(11);
}

std::optional<DatabaseCopy> NewestWholeCopy(const std::string& folderIn) {
    const std::string folder = IncludeTrailingSeparator(folderIn);
    struct Found {
        std::string stamp;
        long n;
        std::string suffix;
    };
    std::vector<Found> found;
    // A folder that cannot be opened leaves the list empty, and the result is then nullopt.
    if (DIR* d = ::opendir(folder.c_str())) {
        const std::string prefix = kKalName;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            Found f;
            if (name.compare(0, prefix.size(), prefix) == 0 && ParseSuffix(name.substr(prefix.size()), f.stamp, f.n)) {
                f.suffix = name.substr(prefix.size());
                found.push_back(f);
            }
        }
        ::closedir(d);
    }
    // readdir gives no useful order. The stamps have a fixed width from year to second, so
    // comparing them as text orders them by time. Within one second n decides as a number, which
    // puts "_10" before "_9".
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n; });
    // The record check reads whole files, so it runs from the newest copy down and stops at the
    // first that passes.
    for (const Found& f : found) {
        DatabaseCopy copy{folder, f.suffix};
        if (WholeCopy(copy)) {
            return copy;
        }
    }
    return std::nullopt;
}

void RestoreCopy(const std::string& dirIn, const DatabaseCopy& copy, const std::string& keptSuffix) {
    const std::string dir = IncludeTrailingSeparator(dirIn);
    const Timing& timing = Timing::Get();
    // Taken first and declared first, so it is released last, after the file locks and the files.
    const DirectoryLock lock(dir, timing.openRetryLimitMs);
    // An append of another program still running on the old files ends first;
    // its later writes find the files replaced and store nothing.
    std::list<DataFile> held;
    // A list never moves its elements when it grows, so the files stay where their locks were
    // taken. Being declared after held, the locks are destroyed before the files.
    std::list<FileLock> locks;
    for (const std::string& name : DbRebuild::FileNames()) {
        if (FileExists(dir + name)) {
            DataFile& file = held.emplace_back();
            // next_id.db is copied without a data lock, and so is a file that cannot be opened;
            // being damaged must not keep it from being saved.
            if (name != "next_id.db" && file.TryOpen(dir + name, DataFile::Mode::SharedReadWrite)) {
                locks.emplace_back(file, timing.dataLockLimitMs);
            }
            // The "_vor_Wiederherstellung" names have no digits after the underscore, so
            // NewestWholeCopy does not take them for a copy. An existing file of the same name is
            // replaced, so keptSuffix has to differ for both to remain. A failed copy throws
            // before the rebuild begins.
            CopyFileSafely(dir + name, copy.folder + name + "_vor_Wiederherstellung" + keptSuffix);
        }
    }
    DbRebuild rebuild(dir, "Wiederherstellung der Sicherung", {{"sicherung", copy.suffix}});
    for (const std::string& name : DbRebuild::FileNames()) {
        const std::string from = copy.folder + name + copy.suffix;
        if (FileExists(from)) {
            CopyFileSafely(from, rebuild.Staging() + name);
        }
    }
    {
        // Files the copy lacked are made as a new database has them, and no
        // counter stays below an id the copy holds.
        TDataBase staged;
        staged.SetDirectory(rebuild.Staging());
        if (!staged.Open(0)) {
            // Leaves before Commit is reached.
            throw FileError(rebuild.Staging(), "Die Sicherung kann nicht geöffnet werden");
        }
        staged.RaiseCounters();
        staged.TakeNotices();
        staged.Close();
    }
    // Must follow the block above, which has closed the staged database by then.
    rebuild.Commit();
}

std::int64_t RepairDamagedFile(const std::string& path, int recLen, const std::string& keptAs) {
    // Same order as in RestoreCopy, directory lock before data lock, so the two cannot block each
    // other by waiting crosswise. Both locks are held until RepairRecords has returned.
    const DirectoryLock lock(DirectoryOf(path), Timing::Get().openRetryLimitMs);
    DataFile file;
    file.Open(path, DataFile::Mode::SharedReadWrite);
    const FileLock held(file, Timing::Get().dataLockLimitMs);
    return RepairRecords(path, recLen, keptAs);
}

} // namespace mirvalo
