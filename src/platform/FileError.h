#pragma once
// File errors of the platform: raised by every file operation that fails, shown
// by the application's top-level handler as a German message.
#include <stdexcept>
#include <string>

namespace mirvalo {

class FileError : public std::runtime_error {
public:
    // path and osMessage are UTF-8.
    FileError(std::string path, std::string osMessage);

    const std::string& path() const { return path_; }
    const std::string& osMessage() const { return osMessage_; }
    // "Dateifehler bei <path>: <message>"
    std::string GermanMessage() const;

    // Builds the error from errno.
    static FileError FromErrno(const std::string& path, const std::string& action);

private:
    std::string path_;
    std::string osMessage_;
};

} // namespace mirvalo
