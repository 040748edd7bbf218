// libFuzzer target for the settings file: any bytes must read without a crash,
// and after the program writes a key every value reads back as before, the
// written one as written. The bytes go through the same reader and writer as
// the file's, without the disk. Links only the core library.
#include "platform/FileError.h"
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

using namespace mirvalo;

using Values = std::map<std::pair<QString, QString>, QString>;

// Every section and key as the reader gives them; the first of equal names wins.
Values ReadAll(const TIniFile& ini) {
    Values values;
    for (const QString& section : ini.ReadSections()) {
        for (const QString& key : ini.ReadSection(section)) {
            values.emplace(std::make_pair(section.toLower(), key.toLower()), ini.ReadString(section, key, QString()));
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TIniFile ini{QString()};
    ini.Parse(bytes);
    Values before = ReadAll(ini);
    ini.ReadInteger(QStringLiteral("Defaults"), QStringLiteral("mainwidth"), 1000);
    ini.ReadBool(QStringLiteral("Defaults"), QStringLiteral("start_kalender"), true);
    // A value the program could write: the input's first line, as text. The
    // update is never ended, so nothing goes to a file.
    const QString value = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0).left(200);
    ini.BeginUpdate();
    try {
        ini.WriteString(QStringLiteral("Printer"), QStringLiteral("PrintFileName"), value);
    } catch (const FileError&) {
        if (TIniFile::Writable(QStringLiteral("Printer"), QStringLiteral("PrintFileName"), value)) {
            std::abort(); // refused what it says it takes
        }
        return 0;
    }
    before[{QStringLiteral("printer"), QStringLiteral("printfilename")}] = value;
    TIniFile again{QString()};
    again.Parse(ini.Content());
    if (ReadAll(again) != before) {
        std::abort();
    }
    return 0;
}
