#include "exchange/ICalZones.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <mutex>

namespace mirvalo {

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kEpochJulianDay = 2440588;

// Transitions closer than this to a wall time make the table step aside for
// QDateTime, which knows how gaps and overlaps are read.
constexpr qint64 kMargin = 2 * kDay;

QDateTime UtcDateTime(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

} // namespace

qint64 WallSeconds(const QDate& date, const QTime& time) {
    return (date.toJulianDay() - kEpochJulianDay) * kDay + time.msecsSinceStartOfDay() / 1000;
}

ZoneOffsets::ZoneOffsets(const QTimeZone& zone) : zone_(zone) {
    if (!zone_.isValid()) {
        return;
    }
    // 1800 to 2036. Qt 6.4 lists no transitions after 2037 over a long range
    // (though it knows them when asked about a few years), so later times are
    // left to QDateTime.
    from_ = -5364662400LL; // 1800-01-01
    to_ = 2114380800LL;    // 2037-01-01
    const QDateTime from = UtcDateTime(from_);
    if (!zone_.hasTransitions()) {
        if (!zone_.hasDaylightTime()) {
            fixed_ = true;
            before_ = zone_.offsetFromUtc(from);
        } else {
            to_ = from_; // the table knows nothing: every time goes to QDateTime
        }
        return;
    }
    before_ = zone_.offsetFromUtc(from);
    for (const QTimeZone::OffsetData& t : zone_.transitions(from, UtcDateTime(to_))) {
        at_.push_back(t.atUtc.toSecsSinceEpoch());
        offset_.push_back(t.offsetFromUtc);
    }
}

ZoneOffsets::ZoneOffsets(std::function<int(qint64 utc)> offsetAt) : offsetAt_(std::move(offsetAt)) {}

int ZoneOffsets::OffsetAt(qint64 utc) const {
    if (offsetAt_) {
        return offsetAt_(utc);
    }
    int offset = 0;
    if (OffsetAt(utc, offset)) {
        return offset;
    }
    return zone_.isValid() ? zone_.offsetFromUtc(UtcDateTime(utc)) : 0;
}

qint64 ZoneOffsets::UtcOfWall(qint64 wall) const {
    qint64 utc = 0;
    if (!offsetAt_ && UtcOf(wall, utc)) {
        return utc;
    }
    // The offsets a day before and a day after: no zone changes its clock
    // twice within two days.
    const int before = OffsetAt(wall - kDay);
    const int after = OffsetAt(wall + kDay);
    const qint64 early = wall - before;
    const qint64 late = wall - after;
    const bool earlyHolds = OffsetAt(early) == before;
    const bool lateHolds = OffsetAt(late) == after;
    if (earlyHolds && lateHolds) {
        return std::min(early, late); // twice: the first
    }
    if (lateHolds) {
        return late;
    }
    return early; // the offset before the gap (or the only one that holds)
}

bool ZoneOffsets::OffsetAt(qint64 utc, int& offset) const {
    if (offsetAt_) {
        offset = offsetAt_(utc);
        return true;
    }
    if (fixed_) {
        offset = before_;
        return true;
    }
    if (utc < from_ + kMargin || utc >= to_ - kMargin) {
        return false;
    }
    const auto next = std::upper_bound(at_.begin(), at_.end(), utc);
    offset = next == at_.begin() ? before_ : offset_[static_cast<std::size_t>(next - at_.begin() - 1)];
    return true;
}

bool ZoneOffsets::WallAt(qint64 utc, qint64& wall) const {
    int offset = 0;
    if (!OffsetAt(utc, offset)) {
        return false;
    }
    wall = utc + offset;
    return true;
}

bool ZoneOffsets::UtcOf(qint64 wall, qint64& utc) const {
    if (offsetAt_) {
        utc = UtcOfWall(wall);
        return true;
    }
    // The wall time is within a day of its instant; with no transition within
    // two days of it, the offset is the same all around and the answer exact.
    const auto near = std::lower_bound(at_.begin(), at_.end(), wall - kMargin);
    if (near != at_.end() && *near <= wall + kMargin) {
        return false;
    }
    int offset = 0;
    if (!OffsetAt(wall, offset)) {
        return false;
    }
    utc = wall - offset;
    return true;
}

namespace {

// Qt looks an id up as a file under the zone folder: only names shaped like
// zone names go there (old ones such as "US/Central" are valid but unlisted).
QTimeZone IanaZone(const QByteArray& id) {
    const bool zoneShaped = !id.isEmpty() && id.size() < 64 && !id.contains("..") && !id.startsWith('/') &&
                            std::all_of(id.begin(), id.end(), [](char c) {
                                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                       c == '/' || c == '_' || c == '-' || c == '+';
                            });
    if (!zoneShaped) {
        return {};
    }
    // Qt takes any word it cannot find for a POSIX rule of a zone at UTC
    // ("Nirgendwo" would be valid): only ids it lists or that name a file of
    // the zone database count.
    static const QString folder = [] {
        const QString dir = qEnvironmentVariable("TZDIR");
        return dir.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : dir;
    }();
    if (!QTimeZone::isTimeZoneIdAvailable(id) && !QFileInfo(folder + u'/' + QString::fromLatin1(id)).isFile()) {
        return {};
    }
    if (QTimeZone zone(id); zone.isValid()) {
        return zone;
    }
    return {};
}

} // namespace

QTimeZone KnownZoneForTzid(const QString& tzidIn) {
    const QString tzid = tzidIn.trimmed();
    if (tzid.isEmpty()) {
        return {};
    }
    const QByteArray id = tzid.toUtf8();
    if (id.startsWith('/')) {
        // A globally unique id: libical-based programs put the IANA id behind
        // a path of their own ("/freeassociation.sourceforge.net/Tzfile/...",
        // "/softwarestudio.org/Olson_20011030_5/..."). The longest tail that
        // is a zone name is meant.
        for (qsizetype slash = id.indexOf('/', 1); slash >= 0 && slash + 1 < id.size();
             slash = id.indexOf('/', slash + 1)) {
            if (QTimeZone zone = IanaZone(id.mid(slash + 1)); zone.isValid()) {
                return zone;
            }
        }
        return {};
    }
    if (QTimeZone zone = IanaZone(id); zone.isValid()) {
        return zone;
    }
    const QByteArray fromWindows = QTimeZone::windowsIdToDefaultIanaId(id);
    if (!fromWindows.isEmpty()) {
        return QTimeZone(fromWindows);
    }
    return {};
}

QTimeZone ZoneForTzid(const QString& tzidIn) {
    if (QTimeZone zone = KnownZoneForTzid(tzidIn); zone.isValid()) {
        return zone;
    }
    const QString tzid = tzidIn.trimmed();
    if (tzid.isEmpty()) {
        return {};
    }
    // Outlook writes the display name of the zone in the language of the
    // installation; the German ones of the zones around us, and the cities the
    // English names list.
    struct Known {
        const char16_t* word;
        const char* iana;
    };
    static const Known known[] = {
        {u"Mitteleuropäische Zeit", "Europe/Berlin"},
        {u"Mitteleuropäische Sommerzeit", "Europe/Berlin"},
        {u"Westeuropäische Zeit", "Europe/Lisbon"},
        {u"Osteuropäische Zeit", "Europe/Bucharest"},
        {u"Koordinierte Weltzeit", "UTC"},
        {u"Berlin", "Europe/Berlin"},
        {u"Wien", "Europe/Vienna"},
        {u"Vienna", "Europe/Vienna"},
        {u"Zürich", "Europe/Zurich"},
        {u"Bern", "Europe/Zurich"},
        {u"Amsterdam", "Europe/Amsterdam"},
        {u"Brüssel", "Europe/Brussels"},
        {u"Brussels", "Europe/Brussels"},
        {u"Paris", "Europe/Paris"},
        {u"London", "Europe/London"},
        {u"Dublin", "Europe/Dublin"},
        {u"Lissabon", "Europe/Lisbon"},
        {u"Lisbon", "Europe/Lisbon"},
        {u"Prag", "Europe/Prague"},
        {u"Prague", "Europe/Prague"},
        {u"Warschau", "Europe/Warsaw"},
        {u"Warsaw", "Europe/Warsaw"},
        {u"Helsinki", "Europe/Helsinki"},
        {u"Athen", "Europe/Athens"},
        {u"Athens", "Europe/Athens"},
        {u"Moskau", "Europe/Moscow"},
        {u"Moscow", "Europe/Moscow"},
        {u"Eastern Time", "America/New_York"},
        {u"Central Time", "America/Chicago"},
        {u"Mountain Time", "America/Denver"},
        {u"Pacific Time", "America/Los_Angeles"},
        {u"Greenwich", "Europe/London"},

    };
    for (const Known& k : known) {
        if (tzid.contains(QString::fromUtf16(k.word), Qt::CaseInsensitive)) {
            return QTimeZone(QByteArray(k.iana));
        }
    }
    return {};
}

} // namespace mirvalo

namespace mirvalo {

namespace {

// Bounded: hostile files may name any number of zones.
constexpr std::size_t kSharedZones = 256;

template <typename Key, typename Make>
std::shared_ptr<const ZoneOffsets> Shared(std::map<Key, std::shared_ptr<const ZoneOffsets>>& tables, const Key& key,
                                          Make&& make) {
    static std::mutex mutex;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = tables.find(key); it != tables.end()) {
            return it->second;
        }
    }
    // Built outside the lock; two threads asking at once build it twice.
    const QTimeZone zone = make();
    std::shared_ptr<const ZoneOffsets> table = zone.isValid() ? std::make_shared<const ZoneOffsets>(zone) : nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (tables.size() >= kSharedZones) {
        tables.clear();
    }
    return tables.emplace(key, std::move(table)).first->second;
}

} // namespace

std::shared_ptr<const ZoneOffsets> SharedZoneOffsets(const QTimeZone& zone) {
    static std::map<QByteArray, std::shared_ptr<const ZoneOffsets>> tables;
    if (!zone.isValid()) {
        return nullptr;
    }
    return Shared(tables, zone.id(), [&zone] { return zone; });
}

std::shared_ptr<const ZoneOffsets> SharedZoneOffsetsForTzid(const QString& tzid) {
    static std::map<QString, std::shared_ptr<const ZoneOffsets>> tables;
    return Shared(tables, tzid, [&tzid] { return ZoneForTzid(tzid); });
}

} // namespace mirvalo
