#include "store/Selections.h"

#include "dates/Helper.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "store/Cipher.h"
#include "store/DataBase.h"
#include "store/OrderedChunks.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/SelectScan.h"
#include "store/TextMatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace mirvalo {

TerminSelectKind TerminSelectKindOf(const TKalRec& t) {
    using K = TerminSelectKind;
    const bool anyDate = t.Day != 0 || t.Month != 0 || t.Year != 0;
    K kind = K::All;
    if (!t.Secret.empty()) {
        kind = K::ByCheckValue;
    }
    if (t.Secret == "*") {
        kind = K::AllEnciphered;
    }
    if (t.State != '*') {
        kind = K::ByState;
    }
    if (t.Period != '*') {
        kind = K::ByPeriod;
    }
    if (t.State != '*' && t.Period != '*') {
        kind = K::ByStateAndPeriod;
    }
    if (anyDate) {
        kind = K::ByDate;
    }
    if (t.EndDay != 0) {
        kind = K::Spans;
    }
    if (t.EndDay != 0 && anyDate) {
        kind = K::ByDateWithSpans;
    }
    if (!t.Text.empty()) {
        kind = K::TextSearch;
    }
    if (!t.Text.empty() && t.Day != 0 && t.Month != 0 && t.Year != 0) {
        kind = K::TextOnDate;
    }
    if (!t.Memo.empty()) {
        kind = K::MemoSearch;
    }
    if (t.Memo == kAnyMemo) {
        kind = K::WithMemo;
    }
    if (!t.Memo.empty() && !t.Text.empty()) {
        kind = K::TextOrMemo;
    }
    if (t.DaysAway != 0) {
        kind = K::Reminder;
    }
    if (t.RemindAfter != 0) {
        kind = K::Overdue;
    }
    if (!t.Owner.empty()) {
        kind = K::ByOwner;
    }
    if (t.KontId != 0) {
        kind = K::FirstForContact;
    }
    if (t.KontId == -1) {
        kind = K::LinkedToContact;
    }
    return kind;
}

KontaktSelectKind KontaktSelectKindOf(const TKontakteRec& t) {
    using K = KontaktSelectKind;
    K kind = K::Search;
    if (!t.Kategorie.empty()) {
        kind = K::ByCategory;
    }
    if (t.Memo == kAnyMemo) {
        kind = K::WithMemo;
    }
    if (t.Name == "*") {
        kind = K::AllActive;
    }
    if (t.Name == kAnyMemo) {
        kind = K::All;
    }
    return kind;
}

void TDataBase::NotifyTerminChanged(const std::vector<Reactivated>& changed, const std::vector<char>& records) {
    if (!OnTerminChanged) {
        return;
    }
    TKalRec rec;
    for (const Reactivated& r : changed) {
        ParseKalRecord(records.data() + static_cast<std::size_t>(r.row) * kKalRecLen, rec);
        rec.RecNo = r.recNo;
        rec.ShowMonth = r.showMonth;
        rec.ShowYear = r.showYear;
        rec.DaysAway = r.daysAway;
        rec.State = 'A';
        OnTerminChanged(rec);
    }
}

void TDataBase::SetSession(std::string password, std::string userName) {
    password_ = std::move(password);
    userName_ = std::move(userName);
}

namespace {

// The columns a rule looks at, read straight from the record line; only the
// records a selection keeps are turned into a TKalRec.
inline std::string_view TextColumn(const char* r) {
    return std::string_view(r + kal_col::Text, 80);
}

inline bool SecretColumnBlank(const char* r) {
    return std::memcmp(r + kal_col::Secret, "        ", 8) == 0;
}

// Secret and Owner as the record holds them after reading.
inline std::string_view SecretValue(const char* r) {
    return TextColumnValue(r + kal_col::Secret, 8);
}
inline std::string_view OwnerValue(const char* r) {
    return TextColumnValue(r + kal_col::Owner, 20);
}

inline char StoredPeriod(const char* r) {
    return TKalRec::DerivePeriod(static_cast<std::uint16_t>(NumberColumn<2>(r + kal_col::Month)),
                                 static_cast<std::uint16_t>(NumberColumn<4>(r + kal_col::Year)));
}

bool IsCalendarDate(int d, int m, int y) {
    return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(m, y);
}

// Whether the current password opens a record. The check costs a run of the
// cipher; a database holds few distinct check values, so each is checked once.
class OpensCache {
public:
    explicit OpensCache(const std::string& password) : password_(password) {}
    bool Opens(std::string_view secret) {
        auto it = known_.find(secret);
        if (it == known_.end()) {
            it = known_.emplace(std::string(secret), PasswordOpens(secret, password_)).first;
        }
        return it->second;
    }

private:
    const std::string& password_;
    std::map<std::string, bool, std::less<>> known_;
};

// Tests 1 to 4 of the kind by date, and (withRule5) test 5: a span from the year
// before into the template's year.
class DateRule {
public:
    DateRule(const TKalRec& t, bool withRule5) : t_(t), withRule5_(withRule5 && t.EndYear != 0) {
        if (t.Year != 0 && t.Year <= 9999) {
            char digits[4];
            PutNumber(digits, 4, t.Year);
            std::memcpy(&yearBytes_, digits, 4);
            fastYear_ = true;
            wholeYear_ = t.Day == 0 && t.Month == 0;
        }
    }

    bool Matches(const char* r) const {
        if (fastYear_) {
            // Most records of a year or day selection fail on the year alone: a
            // year column of four digits, not the template's year and not zero,
            // leaves only test 5. Anything else is read as a number below.
            std::uint32_t year;
            std::memcpy(&year, r + kal_col::Year, 4);
            if (year == yearBytes_ || year == kFourBlanks) {
                // The template's year, or none: a whole year (no day, no month)
                // takes it on the year alone.
                if (wholeYear_) {
                    return true;
                }
            } else if (IsOtherYear(year)) {
                return withRule5_ && Rule5(r);
            }
        }
        return MatchesByNumbers(r);
    }

private:
    // The tests on the columns read as numbers: kept out of line so the year test
    // above stays small where the scan calls it.
    [[gnu::noinline]] bool MatchesByNumbers(const char* r) const {
        const int D = t_.Day;
        const int M = t_.Month;
        const int Y = t_.Year;
        const int y = NumberColumn<4>(r + kal_col::Year);
        if (Y == 0 || y == 0 || Y == y) {
            const int m = NumberColumn<2>(r + kal_col::Month);
            const int d = NumberColumn<2>(r + kal_col::Day);
            if (D == d && (M == m || M == 0 || m == 0) && (Y == y || Y == 0 || y == 0)) {
                return true;
            }
            if (D == 0 && (M == m || m == 0) && (Y == y || y == 0)) {
                return true;
            }
            if (D == 0 && M == 0 && (Y == y || y == 0)) {
                return true;
            }
            if (D == 0 && M == m && Y == 0) {
                return true;
            }
        }
        return withRule5_ && Rule5(r);
    }

    // Four digits, not "0000" (which reads as no year).
    static bool IsOtherYear(std::uint32_t bytes) {
        constexpr std::uint32_t kZeros = 0x30303030U;
        return (bytes & 0xF0F0F0F0U) == kZeros && ((bytes + 0x06060606U) & 0xF0F0F0F0U) == kZeros && bytes != kZeros;
    }
    // A span that began in an earlier year and reaches into the template's year.
    // Most records have no end date: a blank end year is seen first.
    bool Rule5(const char* r) const {
        std::uint32_t endYear;
        std::memcpy(&endYear, r + kal_col::EndYear, 4);
        if (endYear == kFourBlanks) {
            return false;
        }
        const int y = NumberColumn<4>(r + kal_col::Year);
        return y != 0 && y < t_.EndYear && NumberColumn<4>(r + kal_col::EndYear) >= t_.EndYear;
    }
    static constexpr std::uint32_t kFourBlanks = 0x20202020U;

    const TKalRec& t_;
    bool withRule5_;
    bool fastYear_ = false;
    bool wholeYear_ = false;
    std::uint32_t yearBytes_ = 0;
};

bool StateAndPeriodPass(const TKalRec& t, const char* r) {
    return (t.State == '*' || r[kal_col::State] == t.State) && (t.Period == '*' || StoredPeriod(r) == t.Period);
}

// The span test of a calendar day: the day lies after the start and not after
// the end. Only a record whose start and end are both real calendar dates is a
// span here; a periodic one with an end date is found by the day tests instead.
bool SpanCovers(const TKalRec& t, const char* r) {
    const int ed = NumberColumn<2>(r + kal_col::EndDay);
    if (ed == 0) {
        return false;
    }
    const int d = NumberColumn<2>(r + kal_col::Day);
    const int m = NumberColumn<2>(r + kal_col::Month);
    const int y = NumberColumn<4>(r + kal_col::Year);
    const int em = NumberColumn<2>(r + kal_col::EndMonth);
    const int ey = NumberColumn<4>(r + kal_col::EndYear);
    if (!IsCalendarDate(d, m, y) || !IsCalendarDate(ed, em, ey)) {
        return false;
    }
    const int day = DateKey(t.Day, t.Month, t.Year);
    return day > DateKey(d, m, y) && day <= DateKey(ed, em, ey) && (t.State == '*' || r[kal_col::State] == t.State);
}

int DayNumberOf(const QDate& date) {
    return DayNumber(date.day(), date.month(), date.year());
}

} // namespace

// Fills the database's list, reusing the records (and their strings' capacity)
// the last selection left there, so a scroll step through the calendar need not
// allocate anew. Whatever was filled stays in the list, also when a read fails.
//
// A counting filler keeps nothing: it only counts the records a selection takes,
// which the selections decide from the raw columns before anything is parsed.
class TerminFiller {
public:
    // spare keeps the records a shorter selection left over, strings and all, for
    // a longer one to take back (a year step alternates between the two).
    TerminFiller(std::vector<TKalRec>& items, std::vector<TKalRec>& spare) : items_(&items), spare_(&spare) {}
    TerminFiller() = default; // counting
    ~TerminFiller() {
        if (items_ != nullptr) {
            // A few thousand cover the difference between neighbouring years; more
            // would only hold memory after one large selection.
            constexpr std::size_t kSpareLimit = 8192;
            while (items_->size() > used_ && spare_->size() < kSpareLimit) {
                spare_->push_back(std::move(items_->back()));
                items_->pop_back();
            }
            items_->resize(used_);
        }
    }
    TerminFiller(const TerminFiller&) = delete;
    TerminFiller& operator=(const TerminFiller&) = delete;

    std::size_t Count() const { return used_; }
    bool Counting() const { return items_ == nullptr; }
    // Whether room for n more records would move the list's storage.
    bool Moves(std::size_t n) const { return items_ != nullptr && used_ + n > items_->capacity(); }
    // Room for the next n records, in a row; null when counting. The records
    // already handed out stay where they are unless Moves(n).
    TKalRec* Take(std::size_t n) {
        if (items_ == nullptr) {
            used_ += n;
            return nullptr;
        }
        if (Moves(n)) {
            items_->reserve(std::max(used_ + n, 2 * items_->capacity()));
        }
        while (items_->size() < used_ + n) {
            if (spare_->empty()) {
                items_->emplace_back();
            } else {
                items_->push_back(std::move(spare_->back()));
                spare_->pop_back();
            }
        }
        TKalRec* at = items_->data() + used_;
        used_ += n;
        return at;
    }

private:
    std::vector<TKalRec>* items_ = nullptr;
    std::vector<TKalRec>* spare_ = nullptr;
    std::size_t used_ = 0;
};

namespace {

// What a kept record gets beyond its parsed columns (KeptRecord::how).
enum : std::uint8_t {
    kAsParsed = 0,
    kProjected = 1, // a periodic one shown in the template's month and year
    kDaysAway = 2,  // DaysAway set
    kShown = 3,     // ShowMonth, ShowYear and DaysAway set
};

} // namespace

// One selection's scan of kalender.db: the chunks in file order, the list they
// fill and the re-activations they collect, shared by the lanes.
struct TDataBase::TerminRun {
    TerminRun(const TKalRec& tpl, TerminFiller& filler, std::vector<Reactivated>& reactivated)
        : t(tpl), list(filler), reactivate(reactivated) {}

    const TKalRec& t;
    TerminFiller& list;
    std::vector<Reactivated>& reactivate;
    std::int64_t end = 1;      // after the last record (chunk 0 starts at record 1)
    std::int64_t perChunk = 1; // records a chunk
    OrderedChunks chunks;

    // Scans chunk after chunk with fn(recNo, record) as ScanRecordRange calls
    // it (returning false stops the scan), each chunk's kept records then put
    // into their place in the list.
    template <typename Fn> void Scan(const DataFile& file, ScanLane& lane, Fn&& fn);
    void Place(ScanSlot& slot);
};

template <typename Fn> void TDataBase::TerminRun::Scan(const DataFile& file, ScanLane& lane, Fn&& fn) {
    // A chunk whose turn has not come yet waits in its slot while the next is read.
    ScanSlot* waiting = nullptr;
    const auto settle = [&](ScanSlot& slot) {
        if (!chunks.AwaitTurn(slot.chunk)) {
            return false;
        }
        if (slot.stopped) {
            chunks.Stop();
        }
        Place(slot);
        return true;
    };
    for (int i = chunks.Claim(); i >= 0; i = chunks.Claim()) {
        ScanSlot& slot = waiting == &lane.parts[0] ? lane.parts[1] : lane.parts[0];
        lane.now = &slot;
        slot.kept.clear();
        slot.reactivate.clear();
        slot.chunk = i;
        const std::int64_t from = 1 + i * perChunk; // record 0 is the header
        slot.stopped = ScanRecordRange(file, kKalRecLen, from, std::min(from + perChunk, end), *slot.buffer, fn);
        if (waiting != nullptr) {
            if (!settle(*waiting)) {
                return;
            }
            waiting = nullptr;
        }
        if (chunks.HasTurn(i)) {
            if (!settle(slot)) {
                return;
            }
        } else {
            waiting = &slot;
        }
    }
    if (waiting != nullptr) {
        settle(*waiting);
    }
}

void TDataBase::TerminRun::Place(ScanSlot& slot) {
    const int chunk = slot.chunk;
    const std::size_t n = slot.kept.size();
    TKalRec* at = nullptr;
    try {
        reactivate.insert(reactivate.end(), slot.reactivate.begin(), slot.reactivate.end());
        // Moving the list's storage must wait until no earlier chunk writes into it.
        if (list.Moves(n) && !chunks.AwaitWritten(chunk)) {
            return;
        }
        at = list.Take(n);
    } catch (...) {
        chunks.Fail();
        throw;
    }
    chunks.Pass(chunk);
    if (at != nullptr) {
        for (const KeptRecord& k : slot.kept) {
            TKalRec& rec = *at++;
            if (k.record == nullptr) {
                rec = TKalRec();
                rec.RecNo = k.recNo;
                continue;
            }
            ParseKalRecord(k.record, rec);
            rec.RecNo = k.recNo;
            switch (k.how) {
            case kProjected:
                if (t.Month != 0 && rec.ShowMonth == 0) {
                    rec.ShowMonth = t.Month;
                }
                if (t.Year != 0 && rec.ShowYear == 0) {
                    rec.ShowYear = t.Year;
                }
                break;
            case kShown:
                rec.ShowMonth = k.showMonth;
                rec.ShowYear = k.showYear;
                rec.DaysAway = k.daysAway;
                break;
            case kDaysAway:
                rec.DaysAway = k.daysAway;
                break;
            default:
                break;
            }
        }
    }
    chunks.Written();
}

TKalRecList& TDataBase::SelectTermine(const TKalRec& Template) {
    FollowReplacedFiles(false);
    RequireOpen(kalFile_);
    // A copy: the template may be an element of the very list being refilled.
    const TKalRec t = Template;
    // Records the reminder re-activated; they are told once the list is complete.
    // Collected in the buffer the last reminder left (a selection started by a
    // notice finds none and uses its own).
    std::vector<Reactivated> changed;
    std::vector<char> records;
    changed.swap(reactivated_);
    records.swap(reactivatedRecords_);
    const auto giveBack = [&] {
        changed.clear();
        records.clear();
        if (changed.capacity() > reactivated_.capacity()) {
            reactivated_.swap(changed);
        }
        if (records.capacity() > reactivatedRecords_.capacity()) {
            reactivatedRecords_.swap(records);
        }
    };
    try {
        TerminFiller list(termine_.Items(), spareTermine_);
        FillTermine(t, list, changed, records);
    } catch (...) {
        NotifyTerminChanged(changed, records);
        giveBack();
        throw;
    }
    NotifyTerminChanged(changed, records);
    giveBack();
    return termine_;
}

int TDataBase::CountTermine(const TKalRec& Template) {
    FollowReplacedFiles(false);
    RequireOpen(kalFile_);
    struct CountOnly {
        bool& flag;
        explicit CountOnly(bool& f) : flag(f) { flag = true; }
        ~CountOnly() { flag = false; }
    } guard(countOnly_);
    const TKalRec t = Template;
    std::vector<Reactivated> changed; // stays empty: counting re-activates nothing
    std::vector<char> records;
    TerminFiller counter;
    FillTermine(t, counter, changed, records);
    return static_cast<int>(counter.Count());
}

void TDataBase::FillTermine(const TKalRec& t, TerminFiller& list, std::vector<Reactivated>& changed,
                            std::vector<char>& records) {
    using K = TerminSelectKind;
    const TerminSelectKind kind = TerminSelectKindOf(t);
    // Both halves of a parallel scan see the same day.
    const QDate today = Clock::Today();
    // A search over texts and memos needs of each memo only which words it holds;
    // other memo searches need the memos themselves.
    std::optional<TextMatcher> memoMatcher;
    if (kind == K::TextOrMemo) {
        memoMatcher.emplace(t.Text.view());
        if (!memoMatcher->PlainWords()) {
            memoMatcher.reset();
        }
    }
    if (memoMatcher) {
        LoadMemoWords(*memoMatcher);
    } else if (kind == K::TextOrMemo || kind == K::MemoSearch) {
        memoIndex_.Reset();
        memoIndex_.Load(memoFile_, selectBuffer_);
    }
    // Only what was written is told: on an error nothing is.
    std::vector<Reactivated>& reactivate = changed;
    reactivate.clear();
    try {
        ScanAndReactivate(t, kind, today, list, reactivate, records);
    } catch (...) {
        reactivate.clear();
        throw;
    }
}

void TDataBase::ScanAndReactivate(const TKalRec& t, TerminSelectKind kind, const QDate& today, TerminFiller& list,
                                  std::vector<Reactivated>& reactivate, std::vector<char>& records) {
    using K = TerminSelectKind;
    const std::int64_t count = kalFile_.Size() / kKalRecLen;
    TerminRun run(t, list, reactivate);
    run.end = std::max<std::int64_t>(1, count);
    const std::int64_t perBlock = static_cast<std::int64_t>(kScanBlockBytes) / kKalRecLen;
    run.perChunk = std::clamp<std::int64_t>(scanChunkRecords_ > 0 ? scanChunkRecords_ : perBlock, 1, perBlock);
    run.chunks.Begin(static_cast<int>((run.end - 1 + run.perChunk - 1) / run.perChunk));
    // The first match for a contact ends the scan; every other kind of a large
    // file is scanned by two threads at once.
    const bool two = kind != K::FirstForContact && parallelScanRecords_ > 0 && count - 1 >= parallelScanRecords_;
    const auto scan = [&](ScanLane& lane) {
        try {
            ScanTermine(t, kind, today, lane, run);
        } catch (...) {
            run.chunks.Fail();
            throw;
        }
    };
    RunOnTwoThreads(two, [&](int thread, std::vector<char>&) { scan(lanes_[thread]); });
    if (!reactivate.empty()) {
        std::vector<std::int32_t> recNos;
        std::vector<std::int32_t> chains;
        recNos.reserve(reactivate.size());
        for (const Reactivated& r : reactivate) {
            recNos.push_back(r.recNo);
            if (r.memoId > 0) {
                chains.push_back(r.memoId);
            }
        }
        // Not put on the disk at once: a re-activation lost in a crash is made
        // again by the next reminder, which finds the occurrence still over.
        records.clear();
        const std::vector<std::int32_t> done = SetTermineStates(std::move(recNos), 'A', chains, &records);
        // The records are written in the scan's (ascending) order.
        for (std::size_t i = 0; i < reactivate.size(); ++i) {
            reactivate[i].row = static_cast<std::int32_t>(i);
        }
        // Both lists ascend (the scan's order): keep those written.
        auto next = done.begin();
        std::erase_if(reactivate, [&](const Reactivated& r) {
            if (next != done.end() && *next == r.recNo) {
                ++next;
                return false;
            }
            return true;
        });
    }
}

void TDataBase::LoadMemoWords(const TextMatcher& matcher) {
    memoWords_.Begin(matcher);
    ScanInHalves(memoFile_.Size() / kMemoRecLen, parallelScanRecords_,
                 [&](int half, std::int64_t first, std::int64_t end, std::vector<char>& buffer) {
                     memoWords_.ScanHalf(half, memoFile_, first, end, buffer);
                 });
    memoWords_.Finish(memoFile_);
}

void TDataBase::ScanTermine(const TKalRec& t, TerminSelectKind kind, const QDate& today, ScanLane& lane,
                            TerminRun& run) const {
    const int todayNumber = DayNumberOf(today);

    // Into the slot being read.
    const auto add = [&lane](const char* r, std::int32_t recNo) -> KeptRecord& {
        std::vector<KeptRecord>& kept = lane.now->kept;
        kept.push_back({r, recNo, 0, 0, 0, kAsParsed});
        return kept.back();
    };
    const auto addProjected = [&](const char* r, std::int32_t recNo) { add(r, recNo).how = kProjected; };
    const auto scan = [&](auto&& fn) { run.Scan(kalFile_, lane, fn); };

    OpensCache opens(password_);
    using K = TerminSelectKind;
    switch (kind) {
    case K::All:
    case K::ByState:
    case K::ByPeriod:
    case K::ByStateAndPeriod:
        scan([&](std::int32_t recNo, const char* r) {
            if (StateAndPeriodPass(t, r)) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::ByDate:
        scan([&, rule = DateRule(t, true)](std::int32_t recNo, const char* r) {
            if (rule.Matches(r) && StateAndPeriodPass(t, r)) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::ByDateWithSpans:
        scan([&, rule = DateRule(t, false)](std::int32_t recNo, const char* r) {
            if (SpanCovers(t, r)) {
                add(r, recNo);
            }
            if (rule.Matches(r) && StateAndPeriodPass(t, r)) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::Spans:
        scan([&](std::int32_t recNo, const char* r) {
            if (NumberColumn<2>(r + kal_col::EndDay) != 0) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::TextSearch:
    case K::TextOrMemo: {
        const TextMatcher matcher(t.Text.view());
        const bool memos = kind == K::TextOrMemo;
        // As FillTermine decided: which words each memo holds, or the memos.
        const bool memoWords = memos && matcher.PlainWords();
        Decipherer decipher(password_);
        std::string text;
        std::string memo;
        std::string plainMemo;
        std::vector<char> memoScratch;
        scan([&](std::int32_t recNo, const char* r) {
            const bool plain = SecretColumnBlank(r);
            const std::int32_t memoId = memos ? NumberColumn<6>(r + kal_col::MemoId) : 0;
            std::string_view searched;
            if (plain) {
                const std::string_view column = TextColumn(r);
                // A text whose column ends in a blank (or a control character):
                // no word runs on from it into the memo.
                const bool apart = static_cast<unsigned char>(column.back()) <= 0x20;
                if (memoId > 0 && memoWords) {
                    // Each word is in the text or in the memo, and the memo's are known.
                    const unsigned inMemo = memoWords_.Words(memoId);
                    if (inMemo == matcher.AllWords()) {
                        addProjected(r, recNo);
                        return;
                    }
                    if (apart) {
                        if ((inMemo == 0 && !matcher.MayMatch(column)) ||
                            matcher.WordsIn(WithoutTrailingBlanks(column), inMemo) != matcher.AllWords()) {
                            return;
                        }
                        addProjected(r, recNo);
                        return;
                    }
                } else if (!matcher.MayMatch(column) && memoId <= 0) {
                    // A record without a memo is decided by its text alone, and
                    // most texts lack a byte some word needs.
                    return;
                }
                // The padding is searched too, but no word can occur in it; one
                // blank is kept so that no word runs on from the text into a memo.
                searched = column.substr(0, std::min(column.size(), WithoutTrailingBlanks(column).size() + 1));
            } else {
                if (!opens.Opens(SecretValue(r))) {
                    return;
                }
                decipher.Decipher(TextColumnValue(r + kal_col::Text, 80), text);
                searched = text;
            }
            if (matcher.Matches(searched)) {
                addProjected(r, recNo);
                return;
            }
            if (memoId <= 0) {
                return;
            }
            if (!memoWords) {
                std::string_view memoText = memoIndex_.Memo(memoId);
                if (!plain) {
                    decipher.Decipher(memoText, memo);
                    memoText = memo;
                }
                if (matcher.Matches(searched, memoText)) {
                    addProjected(r, recNo);
                }
                return;
            }
            memoWords_.Memo(memoId, memoFile_, memo, memoScratch);
            if (!plain) {
                decipher.Decipher(memo, plainMemo);
            }
            if (matcher.Matches(searched, plain ? memo : plainMemo)) {
                addProjected(r, recNo);
            }
        });
        break;
    }

    case K::TextOnDate:
        scan([&](std::int32_t recNo, const char* r) {
            if (NumberColumn<2>(r + kal_col::Day) == t.Day && NumberColumn<2>(r + kal_col::Month) == t.Month &&
                NumberColumn<4>(r + kal_col::Year) == t.Year &&
                TextColumn(r).find(t.Text.view()) != std::string_view::npos) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::MemoSearch: {
        scan([&](std::int32_t recNo, const char* r) {
            const std::int32_t memoId = NumberColumn<6>(r + kal_col::MemoId);
            if (memoId > 0 && memoIndex_.Memo(memoId).find(t.Memo) != std::string_view::npos) {
                addProjected(r, recNo);
            }
        });
        break;
    }

    case K::WithMemo:
        scan([&](std::int32_t recNo, const char* r) {
            if (NumberColumn<6>(r + kal_col::MemoId) > 0) {
                add(r, recNo);
            }
        });
        break;

    case K::Reminder: {
        // QDate works its parts out anew at every call.
        const int todayYear = today.year();
        const int todayMonth = today.month();
        // Acknowledged periodic appointments whose occurrence is over go to
        // reactivate; their state is written after the scan, all with one pass
        // over memo.db.
        scan([&](std::int32_t recNo, const char* r) {
            // Only waiting and acknowledged appointments can be shown or re-activated.
            if (r[kal_col::State] != 'A' && r[kal_col::State] != 'Q') {
                return;
            }
            const int day = NumberColumn<2>(r + kal_col::Day);
            const int month = NumberColumn<2>(r + kal_col::Month);
            const int year = NumberColumn<4>(r + kal_col::Year);
            const char period =
                TKalRec::DerivePeriod(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
            if (period == 'E') {
                // A one-off is shown only while waiting and within its window,
                // which is at most 999 days wide: years further away are out.
                if (r[kal_col::State] != 'A' ||
                    (month >= 1 && month <= 12 && year >= 1 && std::abs(year - todayYear) > 4)) {
                    return;
                }
            } else if (r[kal_col::State] == 'Q' && countOnly_) {
                return; // counting re-activates nothing
            }
            int showMonth = month == 0 ? todayMonth : month;
            int showYear = year == 0 ? todayYear : year;
            if (period != 'E') {
                if (day > DaysInMonth(showMonth, showYear)) {
                    return;
                }
                // Take the occurrence nearest to today.
                const int away = FastDayNumber(day, showMonth, showYear) - todayNumber;
                if (period == 'M') {
                    if (away < -15) {
                        showMonth = showMonth == 12 ? 1 : showMonth + 1;
                        showYear += showMonth == 1 ? 1 : 0;
                    } else if (away > 15) {
                        showMonth = showMonth == 1 ? 12 : showMonth - 1;
                        showYear -= showMonth == 12 ? 1 : 0;
                    }
                } else if (away > 182) {
                    --showYear;
                } else if (away < -182) {
                    ++showYear;
                }
                if (day > DaysInMonth(showMonth, showYear)) {
                    return;
                }
            }
            const int daysAway = FastDayNumber(day, showMonth, showYear) - todayNumber;
            const bool inWindow = -NumberColumn<3>(r + kal_col::RemindAfter) <= daysAway &&
                                  daysAway <= NumberColumn<3>(r + kal_col::RemindBefore);
            const char state = r[kal_col::State];
            const auto shown = [&](KeptRecord& rec) {
                rec.how = kShown;
                rec.showMonth = static_cast<std::uint16_t>(showMonth);
                rec.showYear = static_cast<std::uint16_t>(showYear);
                rec.daysAway = daysAway;
            };
            if (state == 'Q' && period != 'E' && !inWindow && !countOnly_) {
                // The occurrence that was acknowledged is over: make the
                // appointment remind again next time. Only the state changes
                // on disk; acknowledge date and modifier stay as they are.
                lane.now->reactivate.push_back({recNo, NumberColumn<6>(r + kal_col::MemoId),
                                                static_cast<std::uint16_t>(showMonth),
                                                static_cast<std::uint16_t>(showYear), daysAway, -1});
                return; // outside its window: not shown
            }
            if (state == 'A' && inWindow) {
                const std::string_view secret = SecretValue(r);
                if (secret.empty() || opens.Opens(secret)) {
                    shown(add(r, recNo));
                }
            }
        });
        break;
    }

    case K::Overdue:
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kal_col::State] != 'A' || StoredPeriod(r) != 'E') {
                return;
            }
            const int daysAway = FastDayNumber(NumberColumn<2>(r + kal_col::Day), NumberColumn<2>(r + kal_col::Month),
                                               NumberColumn<4>(r + kal_col::Year)) -
                                 todayNumber;
            if (-daysAway <= NumberColumn<3>(r + kal_col::RemindAfter)) {
                return;
            }
            const std::string_view secret = SecretValue(r);
            if (!secret.empty() && !opens.Opens(secret)) {
                return;
            }
            KeptRecord& rec = add(r, recNo);
            rec.how = kDaysAway;
            rec.daysAway = daysAway;
        });
        break;

    case K::ByCheckValue: {
        char wanted[8];
        std::memset(wanted, ' ', sizeof wanted);
        std::memcpy(wanted, t.Secret.view().data(), t.Secret.size());
        scan([&](std::int32_t recNo, const char* r) {
            if (std::memcmp(r + kal_col::Secret, wanted, sizeof wanted) == 0) {
                add(r, recNo);
            }
        });
        break;
    }

    case K::AllEnciphered:
        scan([&](std::int32_t recNo, const char* r) {
            if (!SecretColumnBlank(r)) {
                add(r, recNo);
            }
        });
        break;

    case K::ByOwner: {
        if (t.Owner == "*") {
            scan([&](std::int32_t recNo, const char* r) {
                if (!OwnerValue(r).empty()) {
                    add(r, recNo);
                }
            });
        } else if (t.Owner.view() == userName_) {
            const std::string web = "Web-" + userName_;
            scan([&](std::int32_t recNo, const char* r) {
                const std::string_view owner = OwnerValue(r);
                if (owner == userName_ || owner == web) {
                    add(r, recNo);
                }
            });
        }
        break;
    }

    case K::FirstForContact:
        scan([&](std::int32_t recNo, const char* r) {
            if (NumberColumn<6>(r + kal_col::KontId) != t.KontId) {
                return true;
            }
            add(nullptr, recNo);
            return false;
        });
        break;

    case K::LinkedToContact:
        scan([&](std::int32_t recNo, const char* r) {
            if (NumberColumn<6>(r + kal_col::KontId) > 0) {
                add(nullptr, recNo);
            }
        });
        break;
    }
}

} // namespace mirvalo
