#pragma once
// Date and time patterns in the program's own notation ("dddd, dd.mm.yyyy",
// "hh:nn", "dd.mm.yyyy hh:nn"), always with German names, whatever the system
// locale: d dd ddd dddd, m mm mmm mmmm (months; minutes right after an hour),
// ddddd (short date "dd.mm.yyyy"), dddddd (long date "dddd, d. mmmm yyyy"),
// yy yyyy, h hh, n nn, s ss, z zzz; text in "..." or '...' stands as it is.
#include <QDateTime>
#include <QString>

namespace mirvalo {

QString FormatDateTime(const QString& pattern, const QDateTime& when);
QString FormatDateTime(const QString& pattern, const QDate& date);

// German names: weekday 1 = Monday .. 7 = Sunday, month 1..12.
QString LongDayName(int weekday);
QString ShortDayName(int weekday);
QString LongMonthName(int month);
QString ShortMonthName(int month);

} // namespace mirvalo
