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
#include <set>

namespace {

using namespace mirvalo;

using Values = std::map<std::pair<QString, QString>, QString>;

// Every section and key as the reader gives them; the first of equal names wins.
// One pass over each section's lines: asking key by key would cost the square
// of a large input's lines.
Values ReadAll(const TIniFile& ini) {
    Values values;
    std::set<QString> seen;
    for (const QString& section : ini.ReadSections()) {
        if (!seen.insert(section.toLower()).second) {
            continue; // the reader answers from the first section of this name
        }
        for (const QString& line : ini.ReadSectionValues(section)) {
            const qsizetype eq = line.indexOf(u'=');
            values.emplace(std::make_pair(section.toLower(), line.left(eq).toLower()), line.mid(eq + 1));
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
