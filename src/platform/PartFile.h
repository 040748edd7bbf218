#pragma once
// A file written for people, other programs or a later restore: its bytes go to
// "name.part", and only a complete, flushed file is renamed to its name. A file
// that is abandoned (an error, or the object ends without Commit) leaves neither
// a partial file under the name nor the ".part" behind.
//
// The new file gets the mode of the file it replaces; a file that did not exist
// is made as the user's umask says, unless a mode is given (private files such
// as the settings are always written with the mode given).
#include <string>
#include <string_view>
#include <sys/types.h>

namespace mirvalo {

class PartFile {
public:
    // Creates (or truncates) path + ".part"; throws FileError. Two programs
    // writing the same file take turns: the part file is locked while it is written.
    explicit PartFile(std::string path, int mode = -1);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void Write(std::string_view bytes);
    // Flushes the part file to the disk; it keeps its ".part" name (and its
    // lock) until Commit. Throws FileError (and abandons it).
    void Finish();
    // Finishes (when not done yet) and renames the part file over path; throws FileError.
    void Commit();

    const std::string& Path() const { return path_; }

private:
    void Abandon();

    std::string path_;
    std::string partPath_;
    int fd_ = -1;
    bool finished_ = false;
};

// Files that belong together (an export pair): each is finished first, and only
// when all are complete on the disk are they renamed into place. When a rename
// fails, the files renamed before it are put back as they were (an earlier file
// of the same name returns, a new one goes), so the folder holds what it held
// before; throws FileError.
void CommitTogether(PartFile& first, PartFile& second);

// Copies src byte for byte to dst through dst + ".part"; throws FileError.
void CopyFileSafely(const std::string& src, const std::string& dst);

// Removes a file; true when it is gone afterwards (also when it never existed).
bool RemoveFile(const std::string& path);

// The mode a new file gets from the umask (0666 without the umask's bits).
mode_t NewFileMode();

// Puts a folder's entries (a rename or a new file in it) on the disk.
void SyncFolder(const std::string& folder);

} // namespace mirvalo
