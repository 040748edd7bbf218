#pragma once
// Time zones of iCalendar files: which zone a TZID names, and the offsets of a
// zone looked up in a table of its transitions (asking QTimeZone for every time
// of a large file costs more than reading the file).
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <vector>

namespace mirvalo {

// The zone a TZID names: IANA ids (also behind a path such as libical's
// "/freeassociation.sourceforge.net/" or "/softwarestudio.org/Olson_.../"),
// Windows ids and Outlook's display names (also German ones); invalid when
// unknown.
QTimeZone ZoneForTzid(const QString& tzid);
// The same without the guesses from display names: only ids Qt knows.
QTimeZone KnownZoneForTzid(const QString& tzid);

// Times here are seconds since 1970-01-01 00:00: an instant in UTC, or a wall
// time read as if it were UTC.
class ZoneOffsets {
public:
    explicit ZoneOffsets(const QTimeZone& zone);
    // A zone that only its offsets describe (one a file defines itself).
    explicit ZoneOffsets(std::function<int(qint64 utc)> offsetAt);

    const QTimeZone& Zone() const { return zone_; }
    // The wall time of the zone at a UTC instant; false where the table cannot
    // tell (ask QDateTime then).
    bool WallAt(qint64 utc, qint64& wall) const;
    // The UTC instant of a wall time of the zone; false near a transition (a
    // gap or an overlap, which QDateTime reads its own way) or where the table
    // cannot tell.
    bool UtcOf(qint64 wall, qint64& utc) const;

    // The offset from UTC at an instant, from the table or the zone.
    int OffsetAt(qint64 utc) const;
    // The instant of a wall time as iCalendar reads it: a time in the gap of a
    // clock change with the offset before the gap, a time that comes twice at
    // its first occurrence.
    qint64 UtcOfWall(qint64 wall) const;
    // The wall time at an instant.
    qint64 WallOf(qint64 utc) const { return utc + OffsetAt(utc); }

private:
    // The offset at utc from the table; false where the table does not know it.
    bool OffsetAt(qint64 utc, int& offset) const;

    QTimeZone zone_;
    std::function<int(qint64)> offsetAt_; // set for a zone without QTimeZone
    bool fixed_ = false;                  // one offset for all times
    int before_ = 0;                      // offset before the first transition
    qint64 from_ = 0;                     // the table covers [from_, to_)
    qint64 to_ = 0;
    std::vector<qint64> at_;  // transitions, UTC
    std::vector<int> offset_; // offset from each transition on
};

// The table of a zone, built once per process and shared: a table walks two
// centuries of transitions, and every file read asks for the same few zones.
// Null for an invalid zone.
std::shared_ptr<const ZoneOffsets> SharedZoneOffsets(const QTimeZone& zone);
// The same for the zone a TZID names (see ZoneForTzid); null when unknown.
std::shared_ptr<const ZoneOffsets> SharedZoneOffsetsForTzid(const QString& tzid);

// A date and time as seconds (see above).
qint64 WallSeconds(const QDate& date, const QTime& time);

} // namespace mirvalo
