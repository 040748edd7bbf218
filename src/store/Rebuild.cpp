/*
 * Builds a complete replacement database in a staging folder and swaps it in for the one db has
 * open. The staged files are copied if wanted, opened, filled, given valid counters and closed,
 * and only then committed. Success and failure both release the rebuild lock and then open db
 * again; on failure the first error is rethrown afterwards.
 */
#include "store/Rebuild.h"

#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"

namespace mirvalo {

namespace {

// The slash stays on, so a file name can be appended directly: "data/memo.db" gives "data/", and a
// bare "memo.db" gives "./".
std::string DirectoryOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
}

void Reopen(TDataBase& db) {
    if (!db.Open(5000)) {
        throw FileError(db.KalFileName(), "Die Datenbank kann nicht wieder geöffnet werden");
    }
}

} // namespace

void RebuildThroughStaging(TDataBase& db, std::unique_ptr<TDataBase::RebuildLock> lock, const RebuildPlan& plan,
                           const std::function<void(TDataBase& staged)>& fill,
                           const std::function<void()>& afterSwitch) {
    const std::string dir = DirectoryOf(db.KalFileName());
    try {
        DbRebuild rebuild(dir, plan.command, plan.values);
        {
            TDataBase staged;
            staged.SetDirectory(rebuild.Staging());
            if (plan.startFromCopy) {
                for (const std::string& name : DbRebuild::FileNames()) {
                    if (FileExists(dir + name)) {
                        CopyFileSafely(dir + name, rebuild.Staging() + name);
                    }
                }
            }
            if (!staged.Open(0)) {
                throw FileError(rebuild.Staging(), "Die neue Datenbank kann nicht angelegt werden");
            }
            {
                // bulk ends with this block, before the id file is let go and the counters are
                // raised.
                TDataBase::Bulk bulk(staged);
                fill(staged);
            }
            staged.HoldIdFile(false);
            // No counter of the new database lies below an id it holds (a link
            // to a contact that is gone counts), before it becomes the database.
            staged.RaiseCounters();
            staged.Close();
        }
        rebuild.Commit(afterSwitch);
    } catch (...) {
        // Released before Reopen; rebuild is already destroyed, as unwinding has left the try
        // block.
        lock.reset();
        try {
            Reopen(db);
        } catch (const FileError&) {
            // the first error is the one to report
        }
        throw;
    }
    lock.reset();
    Reopen(db);
}

} // namespace mirvalo
