#pragma once
// The date the running program shows, and what follows when the clock has moved
// on to another day (midnight, or a laptop waking from suspend days later).
#include <QDate>

namespace mirvalo {

struct DayStep {
    bool newDay = false;      // the date line, today's marks and new calendars move on
    bool runReminder = false; // the special days and the due appointments are looked at
};

class TDayWatch {
public:
    // The day the program started on; its reminder is the start's own.
    void Start(const QDate& today);
    // What a look at the clock finds. Each day's reminder runs once: a clock set
    // back to a day already seen moves the date line but reminds of nothing again.
    DayStep Look(const QDate& today, bool startReminder);

    QDate Shown() const { return shown_; }
    QDate Reminded() const { return reminded_; }

private:
    QDate shown_;
    QDate reminded_;
};

} // namespace mirvalo
