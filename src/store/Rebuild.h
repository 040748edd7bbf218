#pragma once
// A rebuild of the whole database through a staging folder (see DbSwitch.h).
#include "store/DataBase.h"

#include <functional>
#include <memory>
#include <string>

namespace mirvalo {

struct RebuildPlan {
    std::string command;        // German, for the message of an interrupted rebuild
    IntentValues values;        // kept in the intent file
    bool startFromCopy = false; // the staged database starts as a copy of the old one
};

// Builds the new database of db in the staging folder (fill gets it opened,
// empty or a copy), puts it on the disk and switches db's directory to it; db is
// open on the new files afterwards. The caller holds db's RebuildLock from its
// first read of the old records; it is released here before db opens again.
// afterSwitch runs once the new files are in place. Throws FileError; then the
// old database is untouched (db is opened on it again).
void RebuildThroughStaging(TDataBase& db, std::unique_ptr<TDataBase::RebuildLock> lock, const RebuildPlan& plan,
                           const std::function<void(TDataBase& staged)>& fill,
                           const std::function<void()>& afterSwitch = {});

} // namespace mirvalo
