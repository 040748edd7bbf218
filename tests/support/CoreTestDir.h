/*
 * Gives a test a scratch folder and moves whole files in and out in binary mode, so contents
 * compare byte for byte, CR LF included.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

namespace mirvalo::test {

class TestDir {
public:
    TestDir() : dir_(QDir::tempPath() + QStringLiteral("/mirvalo-test-XXXXXX")) {}
    // Ends in a slash so that File() can append the bare name.
    std::string Path() const { return dir_.path().toStdString() + "/"; }
    std::string File(const std::string& name) const { return Path() + name; }

private:
    QTemporaryDir dir_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace mirvalo::test
