/*
 * Builds the exception for failed file operations, with the path and message kept apart for the
 * German text.
 */
#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

namespace mirvalo {

FileError::FileError(std::string path, std::string osMessage)
    : std::runtime_error(path + ": " + osMessage), path_(std::move(path)), osMessage_(std::move(osMessage)) {}

std::string FileError::GermanMessage() const {
    return "Dateifehler bei \"" + path_ + "\":\n" + osMessage_;
}

FileError FileError::FromErrno(const std::string& path, const std::string& action) {
    // Copied first, because building the strings may change errno. Zero leaves the action text
    // without a reason.
    const int err = errno;
    std::string msg = action;
    if (err != 0) {
        msg += " (" + std::string(std::strerror(err)) + ")";
    }
    return FileError(path, msg);
}

} // namespace mirvalo
