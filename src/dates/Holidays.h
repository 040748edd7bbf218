#pragma once
// German public holidays ("F") and special days ("B") of a year.
//
// Names are Windows-1252 bytes, like every text inside records ("Mari\xE4
// Himmelfahrt"); windows convert them with FromCp1252 when they show them.
// Nothing is stored: every list is computed on demand.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirvalo {

inline constexpr int kHolidayCount = 27; // named days of every year

struct TFeierRec {
    double Date = 0.0;       // date value, whole days only
    std::uint16_t Day = 0;   // of Date
    std::uint16_t Month = 0; // of Date
    std::uint16_t Year = 0;  // the year the entry was computed for
    std::string Name;        // Windows-1252, at most 20 bytes
    char Kind = 'F';         // 'F' holiday, 'B' special day
};

// An owning list of holiday records. After every ComputeHolidays it is sorted by
// DateKey and holds all days of a year or none of that year.
class TFeierRecList {
public:
    // Appends a copy; a name longer than 20 bytes is cut to 20.
    void Add(const TFeierRec& rec);
    // Copies the record out; an index outside 0..Count()-1 throws std::out_of_range.
    void Get(int index, TFeierRec& rec) const { rec = items_.at(static_cast<std::size_t>(index)); }
    const TFeierRec& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

    // By DateKey ascending; entries that share a date keep their order.
    void SortByDate();

    // Appends all days of the year and sorts the list, unless the list already
    // holds entries of that year: a calendar reloading its year gets them for free.
    // Entries on the same date come in reverse table order ("Halloween" before
    // "Reformationstag" before "Ende Sommerzeit"); dates of different years never
    // share a key, so a list of several years follows the same rule.
    void ComputeHolidays(std::uint16_t year);

    std::vector<TFeierRec>::const_iterator begin() const { return items_.begin(); }
    std::vector<TFeierRec>::const_iterator end() const { return items_.end(); }

private:
    std::vector<TFeierRec> items_;
};

// The day numbers of the year's public holidays (kind "F"), without names and
// without building a list: what a month calendar marks. Returns how many of
// days are filled.
int PublicHolidayDays(int year, std::array<int, kHolidayCount>& days);

// Gauss's Easter formula for the Gregorian calendar; the true Easter date for the
// years 1583 to 4199. Month is 3 or 4.
void EasterSunday(int year, std::uint16_t& Day, std::uint16_t& Month);

// The names of all days on the date, joined by " + " (Windows-1252), or empty.
// A date value with a time part, or outside the years 1 to 9999, matches nothing.
std::string HolidayNames(double date);

} // namespace mirvalo
