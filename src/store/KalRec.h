#pragma once
// The appointment record and the owning list of appointment copies.
#include "store/ShortString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

struct TKalRec {
    std::uint16_t Day = 0;
    std::uint16_t Month = 0; // 0 = repeats every month
    std::uint16_t Year = 0;  // 0 = repeats every year
    ShortString<5> Time;     // "hh:mm"; five blanks = no time
    std::uint16_t ShowMonth = 0;
    std::uint16_t ShowYear = 0;
    std::uint16_t EndDay = 0; // 0 = no end date
    std::uint16_t EndMonth = 0;
    std::uint16_t EndYear = 0;
    ShortString<5> EndTime;
    std::uint16_t RemindBefore = 0;
    std::uint16_t RemindAfter = 0;
    char State = 'A';  // 'A' active, 'Q' acknowledged, 'L' marked for deletion; '*' any (templates)
    char Period = 'E'; // 'E' one-off, 'M' monthly, 'J' yearly; derived on reading
    ShortString<80> Text;
    std::string Memo; // CR LF line breaks; empty = none
    std::int32_t MemoId = 0;
    std::int32_t KontId = 0;
    std::int32_t KalId = 0;
    ShortString<8> Secret;
    ShortString<20> Owner;
    ShortString<16> AckDate;
    ShortString<20> Modifier;
    std::int32_t RecNo = 0;
    std::int32_t DaysAway = 0;

    // The empty selection template: every criterion unset, State and Period '*'.
    static TKalRec Template() {
        TKalRec t;
        t.State = '*';
        t.Period = '*';
        return t;
    }
    // Period as derived from Month and Year.
    static char DerivePeriod(std::uint16_t month, std::uint16_t year) {
        return month == 0 ? 'M' : (year == 0 ? 'J' : 'E');
    }
};

// An owning list of appointment copies. Records are kept without their memo:
// memos are read on demand for one record only.
class TKalRecList {
public:
    void Add(const TKalRec& rec);
    void Get(int index, TKalRec& rec) const { rec = items_.at(static_cast<std::size_t>(index)); }
    const TKalRec& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
    void Put(int index, const TKalRec& rec);
    void Delete(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    // Appends copies of all of other's elements in order, then clears other.
    void AddAll(TKalRecList& other);
    void Reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }

    // Moves rec into the list; its memo is dropped.
    void AddMoved(TKalRec&& rec);

    std::vector<TKalRec>::const_iterator begin() const { return items_.begin(); }
    std::vector<TKalRec>::const_iterator end() const { return items_.end(); }
    // The sorts work on the elements in place.
    std::vector<TKalRec>& Items() { return items_; }

    // Each sorts the whole list in place (store/Sorts.cpp). Ties beyond the keys
    // named are left in no particular order.
    void SortByDate(); // date key, then stored Text
    // By the text as shown: deciphered where password opens the record, the
    // placeholder where it does not; runs of equal stored Text then by date.
    void SortByText(std::string_view password);
    void SortByState();   // State, then date, then stored Text
    void SortByPeriod();  // Period, then date, then stored Text
    void SortByMemo();    // MemoId; those with and those without a memo each by date, then stored Text
    void SortByContact(); // KontId; those with and those without a contact each by date, then stored Text
    void SortBySecret();  // Secret, then date
    void SortByOwner();   // Owner, then date

private:
    std::vector<TKalRec> items_;
};

} // namespace mirvalo
