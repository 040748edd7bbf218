#pragma once
// The second half of the iCalendar reader: what the events of a file become
// once every line has been read. A series with its moved and cancelled
// occurrences (which may come before it in the file) and the zones the file
// defines are only known then. Used by ICalReader only.
#include "exchange/ICalReader.h"

#include <QDate>
#include <QTime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct icalrecurrencetype;

namespace mirvalo {

// A DATE or DATE-TIME value as written: a wall time of its zone (tzid), UTC,
// or floating (neither).
struct ICalMoment {
    QDate date;
    QTime time;
    bool hasTime = false;
    bool utc = false;
    std::string tzid;
    bool Valid() const { return date.isValid(); }
    void Clear() {
        date = QDate();
        time = QTime();
        hasTime = false;
        utc = false;
        tzid.clear();
    }
};

struct ICalEventState {
    ICalMoment start;
    ICalMoment end;
    ICalMoment recurrenceId; // valid for a moved or cancelled occurrence of a series
    std::string duration;
    std::string rrule;
    std::string uid;
    std::vector<ICalMoment> exdates;
    std::vector<ICalMoment> rdates;
    int alarm = -1;
    bool cancelled = false;
    bool hasSummary = false;
    bool hasLocation = false;
    bool hasDescription = false;
    QString summary;
    QString location;
    QString description;

    // Empty again for the next event (every field above), keeping the room
    // its strings and lists have grown: one allocation less per event.
    void Reset() {
        start.Clear();
        end.Clear();
        recurrenceId.Clear();
        duration.clear();
        rrule.clear();
        uid.clear();
        exdates.clear();
        rdates.clear();
        alarm = -1;
        cancelled = false;
        hasSummary = false;
        hasLocation = false;
        hasDescription = false;
        summary = QString();
        location = QString();
        description = QString();
    }
};

// Wall times here are seconds since 1970-01-01 00:00 read as if UTC (see
// WallSeconds): their whole days and the seconds of the day.
inline constexpr qint64 kICalDay = 86400;
inline qint64 ICalDayOf(qint64 wall) {
    return wall / kICalDay - (wall % kICalDay < 0 ? 1 : 0);
}
inline int ICalSecondOfDay(qint64 wall) {
    return static_cast<int>(wall - ICalDayOf(wall) * kICalDay);
}

// A DURATION value in seconds ("P1D", "-PT1H30M", "P1W"); false when unreadable.
bool ParseICalDuration(std::string_view v, qint64& seconds, bool& hasDays, qint64& days);

class ZoneOffsets;

class ICalEventBuilder {
public:
    ICalEventBuilder(const ICalReadOptions& options, ICalReadResult& result);
    ~ICalEventBuilder();

    // A VTIMEZONE of the file: its TZID and its text (unfolded, BEGIN to END).
    void AddZone(std::string tzid, std::string text);
    // Plain events whose zones are known become rows at once; series, moved
    // occurrences and events of zones not yet defined wait for the end (they
    // are moved from ev; the texts of the others too).
    void Add(ICalEventState& ev);
    // Turns every event added into rows of the result, in file order.
    void FinishAll();

private:
    struct Timing {
        qint64 start = 0; // local wall time
        qint64 span = -1; // seconds to the end; -1 without an end
        bool endIsDate = false;
    };
    // One date of a series: as written in the event's zone, and as local time.
    struct Instance {
        ICalMoment at;
        qint64 local = 0;
    };
    void Finish(ICalEventState& ev, const std::vector<std::size_t>& overrides);
    void DropCopies(const std::vector<std::pair<std::size_t, std::size_t>>& orphanRows);
    void Series(ICalEventState& ev, ICalEvent& row, const Timing& timing, const std::vector<std::size_t>& overrides);
    void FromRule(const ICalEventState& ev, std::vector<Instance>& out, bool& cut);
    bool Windowed(const icalrecurrencetype& r) const;
    Timing TimingOf(const ICalEventState& ev);
    void FillBase(ICalEvent& row, ICalEventState& ev);
    bool Matches(const ICalMoment& x, qint64 xLocal, const Instance& inst) const;
    bool ZoneKnown(const ICalMoment& m);
    qint64 Local(const ICalMoment& m);
    const ZoneOffsets* ZoneFor(std::string_view tzid);
    const QString& Date(qint64 wall);
    const QString& Time(qint64 wall);
    ICalEvent MakeRow(ICalEvent row, qint64 start, qint64 span, bool endIsDate, char period);
    void FillRow(ICalEvent& row, qint64 start, qint64 span, bool endIsDate, char period);

    const ICalReadOptions& options_;
    ICalReadResult& result_;
    struct Deferred {
        std::size_t slot; // rows made before it
        ICalEventState ev;
    };
    std::vector<Deferred> deferred_;
    std::unordered_map<std::string, std::string> zoneTexts_;
    std::unordered_map<std::string, std::shared_ptr<const ZoneOffsets>> zones_;
    std::string lastTzid_;
    const ZoneOffsets* lastZone_ = nullptr;
    bool unknownZone_ = false; // set by Local when a time kept its unknown zone
    std::shared_ptr<const ZoneOffsets> local_;
    // Texts of days (direct-mapped by day number) and of the minutes of a day.
    struct DateSlot {
        qint64 day = 0;
        QString text;
    };
    std::vector<DateSlot> dates_;
    std::vector<QString> times_;
    std::unordered_map<int, QString> alarms_;
};

} // namespace mirvalo
