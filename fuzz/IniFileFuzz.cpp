// libFuzzer target for the settings file: any bytes must read without a crash,
// and after the program writes a key every value reads back as before, the
// written one as written. Links only the core library.
#include "FuzzTempDir.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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
    const std::string path = fuzz::TempFolder() + "Mirvalo.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const QString fileName = QString::fromStdString(path);
    try {
        TIniFile ini(fileName);
        Values before = ReadAll(ini);
        ini.ReadInteger(QStringLiteral("Defaults"), QStringLiteral("mainwidth"), 1000);
        ini.ReadBool(QStringLiteral("Defaults"), QStringLiteral("start_kalender"), true);
        // A value the program could write: the input's first line, as text.
        const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .remove(QLatin1Char('\r'))
                                  .left(200);
        ini.WriteString(QStringLiteral("Printer"), QStringLiteral("PrintFileName"), value);
        before[{QStringLiteral("printer"), QStringLiteral("printfilename")}] = value;
        const TIniFile again(fileName);
        if (ReadAll(again) != before) {
            std::abort();
        }
    } catch (const FileError&) {
    }
    return 0;
}
