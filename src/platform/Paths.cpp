/*
 * Works out once which folder holds the program's own files and derives the settings, notes and
 * backup paths from it. The result stays cached until ResetProgramFolder empties it, so a change
 * of environment shows only after that. The desktop, documents and download folders are asked of
 * Qt on each call instead. The small path helpers at the end serve the folder search too.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvalo {

namespace {

// The optional tells "not worked out yet" from a found folder; ProgramFolder fills it through this
// reference and ResetProgramFolder clears it.
std::optional<std::string>& CachedFolder() {
    static std::optional<std::string> folder;
    return folder;
}

std::string ComputeProgramFolder() {
    // An empty MIRVALO_HOME counts as unset. "/tmp/m" gives "/tmp/m/", and the folder is created
    // when missing.
    if (const char* home = std::getenv("MIRVALO_HOME"); home != nullptr && *home != '\0') {
        std::string dir = IncludeTrailingSeparator(home);
        ForceDirectories(dir);
        return dir;
    }
    // Resolving the link gives the real place of the executable, even when it was started through
    // a symbolic link.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString exeDir = QFileInfo(exe.canonicalFilePath()).absolutePath();
    if (!exeDir.isEmpty() && ::access(exeDir.toLocal8Bit().constData(), W_OK) == 0) {
        return IncludeTrailingSeparator(exeDir.toStdString());
    }
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    // The program's own data folder holds the settings (with the stored
    // password) and the notes: only the user may enter it.
    std::string dir = IncludeTrailingSeparator((base + QStringLiteral("/Mirvalo")).toStdString());
    // Only the last level is made with mode 0700; mkpath would give it the umask's mode. The
    // parents must exist first, because mkdir makes a single level. A folder that already exists
    // keeps its mode.
    if (!DirectoryExists(dir)) {
        ForceDirectories(base.toStdString());
        ::mkdir(dir.c_str(), 0700);
    }
    return dir;
}

} // namespace

std::string ProgramFolder() {
    if (!CachedFolder()) {
        CachedFolder() = ComputeProgramFolder();
    }
    return *CachedFolder();
}

void ResetProgramFolder() {
    CachedFolder().reset();
}

std::string SettingsFileName() {
    return ProgramFolder() + "Mirvalo.ini";
}
std::string NotesFileName() {
    return ProgramFolder() + "Notizen.db";
}
std::string DefaultBackupFolder() {
    return ProgramFolder() + "DB_SAVE/";
}

std::string DesktopFolder() {
    const QString desk = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt may name a folder that is not there, so it must exist as a directory to count.
    if (desk.isEmpty() || !QFileInfo(desk).isDir()) {
        return {};
    }
    return desk.toStdString();
}

std::string DocumentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty() || !QFileInfo(docs).isDir()) {
        return {};
    }
    return docs.toStdString();
}

std::string DownloadsFolder() {
    // Unlike the two folders above, this one is not checked for existence.
    const QString dl = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return dl.toStdString();
}

std::string DefaultPrintFileName() {
    // Without a desktop folder the home folder, never the file-system root.
    std::string folder = DesktopFolder();
    if (folder.empty()) {
        folder = QDir::homePath().toStdString();
    }
    return folder + "/Print.txt";
}

std::string LoginName() {
    for (const char* var : {"USER", "LOGNAME"}) {
        if (const char* v = std::getenv(var); v != nullptr && *v != '\0') {
            return v;
        }
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr) {
        return pw->pw_name;
    }
    return {};
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // True for regular files only; a directory, or a path stat cannot reach, gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    return QDir().mkpath(QString::fromStdString(path));
}

std::string InProgramFolder(const std::string& path) {
    // "DB_SAVE/" becomes the program folder plus "DB_SAVE/", while "/mnt/x" is returned unchanged.
    if (path.empty() || QDir::isAbsolutePath(QString::fromStdString(path))) {
        return path;
    }
    return ProgramFolder() + path;
}

std::string IncludeTrailingSeparator(const std::string& path) {
    // An empty path comes back as "/", the root, so test for empty before calling.
    if (!path.empty() && path.back() == '/') {
        return path;
    }
    return path + '/';
}

} // namespace mirvalo
