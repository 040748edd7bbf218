#pragma once
// What a row of the import table becomes when it is taken over: the appointment
// record with reminder, state, owner and memo as the window's options say.
#include "exchange/ICalReader.h"
#include "store/KalRec.h"

#include <QDateTime>
#include <string>
#include <vector>

namespace mirvalo {

enum class ImportState { Active, Acknowledged, Automatic };

struct ICalImportOptions {
    int DefaultBefore = 0; // reminder days when the row has no alarm
    int RemindAfter = 0;
    ImportState State = ImportState::Automatic;
    bool TakeLocation = false;
    bool TakeDescription = false;
    std::string Owner; // Windows-1252, the setting user_name
};

// The record for one row (memo included); now decides the automatic state.
TKalRec BuildImportRecord(const ICalEvent& row, const ICalImportOptions& options, const QDateTime& now);

// The number in a lenient option or alarm field: empty or unreadable gives 0.
int LenientNumber(const QString& text);

} // namespace mirvalo
