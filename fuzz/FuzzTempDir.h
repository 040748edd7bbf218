#pragma once
// A folder for the fuzz targets' files, made once per process: in memory where
// the system offers it, so a run of millions of inputs does not wear a disk.
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace mirvalo::fuzz {

inline const std::string& TempFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) + "/mirvalo-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/";
    }();
    return folder;
}

} // namespace mirvalo::fuzz
