#pragma once
// Options of the iCalendar reader as the tests use them: Berlin time.
#include "exchange/ICalReader.h"

#include <QTimeZone>

inline mirvalo::ICalReadOptions Berlin() {
    mirvalo::ICalReadOptions o;
    o.LocalZone = QTimeZone(QByteArray("Europe/Berlin"));
    return o;
}
