/*
 * Turns a pattern into text in one pass from left to right. A run of the same letter picks a field
 * and its width, quoted text is copied, and other characters are copied except "/", which becomes
 * a dot. The one state carried along is lastWasHour, which decides whether m means month or
 * minute. Runs of five or more d call FormatDateTime again with a spelled-out pattern.
 */
#include "platform/DateFormat.h"

#include <array>

namespace mirvalo {

namespace {

// Monday comes first to match QDate::dayOfWeek, which counts from 1, so the index is weekday - 1.
const std::array<const char*, 7> kLongDays = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                              "Freitag", "Samstag",  "Sonntag"};
const std::array<const char*, 7> kShortDays = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
const std::array<const char*, 12> kLongMonths = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                                 "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                                  "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Pads with zeros on the left: 7 with width 2 gives "07". A number wider than the field is not
// cut.
QString Pad(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Counts without regard to case, so "Dd" is a run of two. The result is at least 1, which keeps
// the caller's loop moving.
int RunLength(const QString& p, qsizetype i) {
    const QChar c = p[i].toLower();
    int n = 0;
    while (i + n < p.size() && p[i + n].toLower() == c) {
        ++n;
    }
    return n;
}

} // namespace

QString LongDayName(int weekday) {
    // at() throws std::out_of_range for a weekday outside 1..7; 0 wraps to a huge index and is
    // caught too. The other name functions work the same way.
    return QString::fromUtf8(kLongDays.at(static_cast<std::size_t>(weekday - 1)));
}
QString ShortDayName(int weekday) {
    return QString::fromUtf8(kShortDays.at(static_cast<std::size_t>(weekday - 1)));
}
QString LongMonthName(int month) {
    return QString::fromUtf8(kLongMonths.at(static_cast<std::size_t>(month - 1)));
}
QString ShortMonthName(int month) {
    return QString::fromUtf8(kShortMonths.at(static_cast<std::size_t>(month - 1)));
}

QString FormatDateTime(const QString& pattern, const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    // Separators leave this flag alone. For 3 July, 14:05, "hh:mm dd.mm" gives "14:05 03.07": the
    // first mm follows the hour, clears the flag, and the second is the month.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // Without a closing quote the rest of the pattern is literal text, and i then lies
            // past the end, which stops the loop.
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const int n = RunLength(pattern, i);
        if (lc == u'd') {
            // Five letters are the short date, six the long date, both German.
            if (n >= 6) {
                // The inner pattern has at most four d in a row, so the recursion ends after one
                // level.
                out += FormatDateTime(QStringLiteral("dddd, d. mmmm yyyy"), when);
                i += 6;
                continue;
            }
            if (n == 5) {
                out += FormatDateTime(QStringLiteral("dd.mm.yyyy"), when);
                i += 5;
                continue;
            }
            const int len = std::min(n, 4);
            switch (len) {
            case 1:
                out += QString::number(d.day());
                break;
            case 2:
                out += Pad(d.day(), 2);
                break;
            case 3:
                out += ShortDayName(d.dayOfWeek());
                break;
            default:
                out += LongDayName(d.dayOfWeek());
                break;
            }
            i += len;
            continue;
        }
        if (lc == u'm') {
            const int len = std::min(n, 4);
            // Three or four letters are a month name even after an hour.
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
            } else {
                switch (len) {
                case 1:
                    out += QString::number(d.month());
                    break;
                case 2:
                    out += Pad(d.month(), 2);
                    break;
                case 3:
                    out += ShortMonthName(d.month());
                    break;
                default:
                    out += LongMonthName(d.month());
                    break;
                }
            }
            lastWasHour = false;
            i += len;
            continue;
        }
        if (lc == u'y') {
            // One or two letters give the last two digits (2007 becomes "07"), three or more the
            // year with at least four. The whole run is used up.
            out += n <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
            i += n;
            continue;
        }
        if (lc == u'h' || lc == u'n' || lc == u's') {
            const int len = std::min(n, 2);
            const int v = lc == u'h' ? t.hour() : (lc == u'n' ? t.minute() : t.second());
            out += len == 1 ? QString::number(v) : Pad(v, 2);
            // Minutes or seconds clear the flag, so in "hh:nn mm" the mm is the month.
            lastWasHour = lc == u'h';
            i += len;
            continue;
        }
        if (lc == u'z') {
            const int len = n >= 3 ? 3 : 1;
            out += len == 3 ? Pad(t.msec(), 3) : QString::number(t.msec());
            i += len;
            continue;
        }
        if (c == u'/') {
            out += u'.';
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

QString FormatDateTime(const QString& pattern, const QDate& date) {
    // Midnight stands in for the time, so hour and minute letters give zeros.
    return FormatDateTime(pattern, QDateTime(date, QTime(0, 0)));
}

} // namespace mirvalo
