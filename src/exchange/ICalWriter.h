#pragma once
// The iCalendar writer of the list window's export: every appointment of the
// window as one event, in row order, numbered from the settings' LastUID.
// GUI-free; the window chooses the file and keeps the counter.
#include "store/DataBase.h"
#include "store/KalRec.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvalo {

inline constexpr std::int64_t kDefaultLastUid = 1000000000;

// The events of entries as iCalendar text (UTF-8, CR LF, folded at 75 octets).
// Memos and contacts are read from db; password deciphers what it opens. now is
// the local time of the export; the UIDs are lastUid + 1, + 2, ..., and lastUid
// is left at the last one given.
std::string BuildICalendar(const TKalRecList& entries, TDataBase& db, std::string_view password, const QDateTime& now,
                           std::int64_t& lastUid);

// A content line folded at 75 octets, never inside a UTF-8 character, with CR LF.
std::string FoldLine(std::string_view line);
// A TEXT value with backslash, semicolon, comma and line breaks escaped.
std::string EscapeText(std::string_view utf8);

// The folder the export's save dialog starts in: lastPath when it is a folder,
// else the user's documents folder, else the home folder; never empty.
std::string ExportStartFolder(const std::string& lastPath);

// Writes BuildICalendar's text to path through "path.part"; throws FileError.
// Nothing is left under path when it fails.
void WriteICalendarFile(const std::string& path, const std::string& text);

// The message after an export: how many appointments went into which file (full path).
QString ExportWrittenText(int count, const QString& path);

} // namespace mirvalo
