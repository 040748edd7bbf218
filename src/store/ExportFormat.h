#pragma once
// The export files "Kalender.exp" and "Kontakte.exp" (and the reorganisation's
// "kalender.tmp" and "kontakte.tmp"): one record per line, fields separated by
// "|", every line ending in "|" CR LF, texts in UTF-8, memo line breaks as the two
// bytes 0x01 0x01.
//
// The writers never put a character into a field that would break the line: a "|"
// in a text becomes "¦", a line break outside a memo becomes a blank, and a lone
// CR or LF in a memo counts as a line break. The readers check a whole file before
// anything is done with it: one bad line makes the whole file unreadable.
#include "platform/PartFile.h"
#include "store/DataBase.h"
#include "store/KalRec.h"
#include "store/KontakteRec.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

// 20 data fields and the empty last one; 17 and the empty last one.
inline constexpr int kAppointmentFields = 21;
inline constexpr int kContactFields = 18;

// One line each, with its CR LF.
std::string FormatAppointmentLine(const TKalRec& rec);
std::string FormatContactLine(const TKontakteRec& rec);
void AppendAppointmentLine(std::string& out, const TKalRec& rec);
void AppendContactLine(std::string& out, const TKontakteRec& rec);

// Fills rec from one line without its CR LF. False, with a German reason in
// error, when the line is not a valid record line.
bool ParseAppointmentLine(std::string_view line, TKalRec& rec, std::string& error);
bool ParseContactLine(std::string_view line, TKontakteRec& rec, std::string& error);

// Which records a writer takes: all (export) or only the live ones (reorganisation:
// no appointment marked for deletion, only active contacts).
enum class ExportMode { All, LiveOnly };

// Writes every appointment (contact) of the database in file order to path,
// through path + ".part". Returns the number of lines written, or -1 with a German
// reason in error; then no file of that name has been written. When written is
// given, it receives the records as they were read from the database.
int WriteAppointmentExport(TDataBase& db, const std::string& path, ExportMode mode, std::string& error,
                           std::vector<TKalRec>* written = nullptr);
int WriteContactExport(TDataBase& db, const std::string& path, ExportMode mode, std::string& error,
                       std::vector<TKontakteRec>* written = nullptr);
// The same into a part file that is finished (complete on the disk) but not yet
// renamed, for a pair of files that are put in place together.
int WriteAppointmentExport(TDataBase& db, PartFile& out, ExportMode mode, std::string& error,
                           std::vector<TKalRec>* written = nullptr);
int WriteContactExport(TDataBase& db, PartFile& out, ExportMode mode, std::string& error,
                       std::vector<TKontakteRec>* written = nullptr);

// Reads and checks a whole file. Empty lines are skipped; any other line that is
// not a valid record line, a file that is missing, unreadable or not a regular
// file makes the result -1 with a German reason (naming the line) in error, and
// records is then empty. Otherwise the number of records read.
int ReadAppointmentExport(const std::string& path, std::vector<TKalRec>& records, std::string& error);
int ReadContactExport(const std::string& path, std::vector<TKontakteRec>& records, std::string& error);

// The file of that name in folder, or, when there is none, the one file whose name
// differs only in case ("kalender.exp" copied from another system). Empty when
// there is neither or the case variants are ambiguous.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);

// Whether two records hold the same content in every field the export writes.
bool SameExportContent(const TKalRec& a, const TKalRec& b);
bool SameExportContent(const TKontakteRec& a, const TKontakteRec& b);

} // namespace mirvalo
