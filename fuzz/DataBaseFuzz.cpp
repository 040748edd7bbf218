// libFuzzer target for the four database files: any bytes in next_id.db,
// kalender.db, memo.db and kontakte.db must open, select, read and take one new
// and one changed appointment without a crash, a hang or a leak. Links only the
// core library.
//
// The input holds the four files in that order, separated by "@@@@\n"; a file
// the input leaves out is missing and Open creates it.
#include "FuzzTempDir.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/Selections.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

using namespace mirvalo;

const char* const kNames[] = {"next_id.db", "kalender.db", "memo.db", "kontakte.db"};

void WriteFiles(std::string_view input) {
    const std::string& folder = fuzz::TempFolder();
    for (const char* name : kNames) {
        std::remove((folder + name).c_str());
    }
    for (const char* name : kNames) {
        const std::size_t end = input.find("@@@@\n");
        std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(std::min(end, input.size())));
        if (end == std::string_view::npos) {
            return;
        }
        input.remove_prefix(end + 5);
    }
}

void Exercise(TDataBase& db) {
    TKalRec all;
    all.State = '*';
    all.Period = '*';
    db.SelectTermine(all);
    TKalRec day;
    day.Day = 10;
    day.Month = 5;
    day.Year = 2026;
    db.SelectTermine(day);
    TKalRec search;
    search.Text = "arzt termin";
    search.Memo = "notiz";
    db.SelectTermine(search);
    TKalRec reminder;
    reminder.DaysAway = 3;
    db.SelectTermine(reminder);
    TKontakteRec everyone;
    everyone.Name = "# #";
    db.SelectKontakte(everyone);

    const int count = std::min(db.KalRecordCount(), 40);
    for (int recNo = 1; recNo < count; ++recNo) {
        TKalRec r;
        r.RecNo = recNo;
        if (db.ReadTermin(r)) {
            db.ReadMemo(r.MemoId + 1);
        }
    }
    TKalRec added;
    added.State = 'A';
    added.Text = "neu";
    added.Memo = std::string(170, 'm');
    db.AddTermin(added);
    added.Memo = "kurz";
    db.UpdateTermin(added);
    db.SetTerminState(added);
    db.ReadTermin(added);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
        Timing::Get().openPauseMs = 0;
        Timing::Get().openRetryLimitMs = 0;
        return true;
    }();
    (void)ready;
    // One database object for the whole run, as the program keeps one: its
    // buffers are reused, and every input is opened afresh.
    static TDataBase db;
    db.Close();
    WriteFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    db.SetDirectory(fuzz::TempFolder());
    try {
        if (db.Open(0)) {
            Exercise(db);
        }
    } catch (const FileError&) {
        // A damaged file may be refused; it must not do worse.
    }
    return 0;
}
