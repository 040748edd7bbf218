#pragma once
// Small builders of records for tests.
#include "store/DataBase.h"
#include "store/KalRec.h"

namespace mirvalo::test {

// An appointment on d.m.y (0 = every month / year), optionally with an end date.
inline TKalRec MakeRec(int d, int m, int y, int ed = 0, int em = 0, int ey = 0, char state = 'A') {
    TKalRec r;
    r.Day = static_cast<std::uint16_t>(d);
    r.Month = static_cast<std::uint16_t>(m);
    r.Year = static_cast<std::uint16_t>(y);
    r.EndDay = static_cast<std::uint16_t>(ed);
    r.EndMonth = static_cast<std::uint16_t>(em);
    r.EndYear = static_cast<std::uint16_t>(ey);
    r.Time = "     ";
    r.EndTime = "     ";
    r.State = state;
    r.Period = TKalRec::DerivePeriod(r.Month, r.Year);
    r.Text = "Termin";
    return r;
}

// Contact 1 "Anna", active, and contact 2 "Bernd", deleted (state 'L'), and an
// appointment "Besprechung mit Bernd" on 5 January 2027 that links to him.
inline void AddMeetingWithDeletedBernd(TDataBase& db) {
    TKontakteRec anna;
    anna.Name = "Anna";
    anna.KontId = 1;
    TKontakteRec bernd;
    bernd.Name = "Bernd";
    bernd.KontId = 2;
    bernd.State = 'L';
    db.AddKontakt(anna);
    db.AddKontakt(bernd);
    TKalRec meeting = MakeRec(5, 1, 2027);
    meeting.Text = "Besprechung mit Bernd";
    meeting.KontId = 2;
    db.AddTermin(meeting);
}

} // namespace mirvalo::test
