/*
 * Compares the clock's day with two stored dates: Look moves shown_ to any other valid day, but
 * reminded_ only forward and only with startReminder.
 */
#include "app/DayWatch.h"

namespace mirvalo {

void TDayWatch::Start(const QDate& today) {
    shown_ = today;
    reminded_ = today;
}

DayStep TDayWatch::Look(const QDate& today, bool startReminder) {
    DayStep step;
    if (!shown_.isValid() || !today.isValid() || today == shown_) {
        return step;
    }
    shown_ = today;
    step.newDay = true;
    if (startReminder && today > reminded_) {
        reminded_ = today;
        step.runReminder = true;
    }
    return step;
}

} // namespace mirvalo
