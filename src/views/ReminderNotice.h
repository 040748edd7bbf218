#pragma once
// The desktop notification of what became due: a title with the count and the
// first texts. It leaves the program for the desktop (and whatever the desktop
// shows or keeps of it), so enciphered appointments only appear as the
// placeholder, whether or not the password is active.
#include "store/KalRec.h"

#include <QString>
#include <QStringList>

namespace mirvalo {

inline constexpr int kNoticeTexts = 3; // texts named before "… und n weitere"

struct TReminderNotice {
    QString summary; // "3 Termine fällig"
    QStringList lines;
};

TReminderNotice ReminderNotice(const TKalRecList& entries);

} // namespace mirvalo
