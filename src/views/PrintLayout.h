#pragma once
// The text a list window prints: a header by the kind of list, the appointments
// grouped by date, optional memos, contacts and planning lines, a closing line of
// dashes. UTF-8 with CR LF. Also the line splitter that printing and the
// iCalendar export share.
#include "store/DataBase.h"
#include "views/ListRows.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

// Splits a memo (CR LF line breaks) into lines of at most width characters,
// broken at blanks; a word longer than width stays whole; empty lines stay.
std::vector<std::string> WrapLines(std::string_view text, std::size_t width = 80);
// Takes the next piece of at most width characters from rest; false when rest is empty.
bool NextWrapped(std::string& rest, std::string& piece, std::size_t width = 80);

struct PrintOptions {
    bool WithRemarks = true;
    int DispoCount = 0; // planning lines per day, 0 = none
};

// The placeholder text of a planning line.
std::string PlanningText();

// The rows to print: the entries in row order and, with planning lines, the
// placeholders of every day of the range, sorted by date.
TKalRecList PrintRows(const TKalRecList& entries, const ListParams& params, int dispoCount);

// The whole block for the print file (UTF-8, CR LF). Memos and contacts are read
// from db; password deciphers what it opens.
std::string BuildPrintText(const ListParams& params, const TKalRecList& rows, const PrintOptions& options,
                           TDataBase& db, std::string_view password);

// The block as lines without line ends (UTF-8), for the printer.
std::vector<std::string> SplitPrintLines(const std::string& text);

// The message after a print to the file: where the list went, as a full path.
QString PrintFileWrittenText(const QString& path);

} // namespace mirvalo
