#include "store/Selections.h"

#include "dates/Helper.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "store/Cipher.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/TextMatch.h"

#include <cstring>
#include <map>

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

void TDataBase::NotifyTerminChanged(const std::vector<TKalRec>& changed) {
    if (OnTerminChanged) {
        for (const TKalRec& rec : changed) {
            OnTerminChanged(rec);
        }
    }
}

void TDataBase::SetSession(std::string password, std::string userName) {
    password_ = std::move(password);
    userName_ = std::move(userName);
}

namespace {

// The columns a rule looks at, read straight from the record line; only the
// records a selection keeps are turned into a TKalRec.
inline int Col(const char* r, int col, int width) {
    return ReadNumberColumn(r + col, width);
}

inline std::string_view TextColumn(const char* r) {
    return std::string_view(r + kal_col::Text, 80);
}

inline bool SecretColumnBlank(const char* r) {
    return std::memcmp(r + kal_col::Secret, "        ", 8) == 0;
}

// The Secret column as the record holds it after reading: trailing blanks and
// control characters removed.
inline std::string_view SecretValue(const char* r) {
    int e = 8;
    while (e > 0 && static_cast<unsigned char>(r[kal_col::Secret + e - 1]) <= 0x20) {
        --e;
    }
    return std::string_view(r + kal_col::Secret, static_cast<std::size_t>(e));
}

inline std::string_view OwnerValue(const char* r) {
    int e = 20;
    while (e > 0 && static_cast<unsigned char>(r[kal_col::Owner + e - 1]) <= 0x20) {
        --e;
    }
    return std::string_view(r + kal_col::Owner, static_cast<std::size_t>(e));
}

inline char StoredPeriod(const char* r) {
    return TKalRec::DerivePeriod(static_cast<std::uint16_t>(Col(r, kal_col::Month, 2)),
                                 static_cast<std::uint16_t>(Col(r, kal_col::Year, 4)));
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
bool DateMatches(const TKalRec& t, const char* r, bool withRule5) {
    const int d = Col(r, kal_col::Day, 2);
    const int m = Col(r, kal_col::Month, 2);
    const int y = Col(r, kal_col::Year, 4);
    const int D = t.Day;
    const int M = t.Month;
    const int Y = t.Year;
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
    if (withRule5 && t.EndYear != 0) {
        const int ey = Col(r, kal_col::EndYear, 4);
        return ey == t.EndYear && ey == y + 1;
    }
    return false;
}

bool StateAndPeriodPass(const TKalRec& t, const char* r) {
    return (t.State == '*' || r[kal_col::State] == t.State) && (t.Period == '*' || StoredPeriod(r) == t.Period);
}

// The span test of a calendar day: the day lies after the start and not after
// the end. Only a record whose start and end are both real calendar dates is a
// span here; a periodic one with an end date is found by the day tests instead.
bool SpanCovers(const TKalRec& t, const char* r) {
    const int ed = Col(r, kal_col::EndDay, 2);
    if (ed == 0) {
        return false;
    }
    const int d = Col(r, kal_col::Day, 2);
    const int m = Col(r, kal_col::Month, 2);
    const int y = Col(r, kal_col::Year, 4);
    const int em = Col(r, kal_col::EndMonth, 2);
    const int ey = Col(r, kal_col::EndYear, 4);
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

TKalRecList& TDataBase::SelectTermine(const TKalRec& Template) {
    RequireOpen(kalFile_);
    termine_.Clear();
    const TKalRec& t = Template;
    const TerminSelectKind kind = TerminSelectKindOf(t);
    const QDate today = Clock::Today();
    const int todayNumber = DayNumberOf(today);

    const auto add = [this](const char* r, std::int32_t recNo) -> TKalRec& {
        TKalRec rec;
        ParseKalRecord(r, rec);
        rec.RecNo = recNo;
        termine_.AddMoved(std::move(rec));
        return termine_.Items().back();
    };
    const auto addProjected = [&](const char* r, std::int32_t recNo) {
        TKalRec& rec = add(r, recNo);
        if (t.Month != 0 && rec.ShowMonth == 0) {
            rec.ShowMonth = t.Month;
        }
        if (t.Year != 0 && rec.ShowYear == 0) {
            rec.ShowYear = t.Year;
        }
    };
    const auto scan = [this](auto&& fn) { ScanRecords(kalFile_, kKalRecLen, selectBuffer_, fn); };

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
        scan([&](std::int32_t recNo, const char* r) {
            if (DateMatches(t, r, true) && StateAndPeriodPass(t, r)) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::ByDateWithSpans:
        scan([&](std::int32_t recNo, const char* r) {
            if (SpanCovers(t, r)) {
                add(r, recNo);
            }
            if (DateMatches(t, r, false) && StateAndPeriodPass(t, r)) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::Spans:
        scan([&](std::int32_t recNo, const char* r) {
            if (Col(r, kal_col::EndDay, 2) != 0) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::TextSearch:
    case K::TextOrMemo: {
        const TextMatcher matcher(t.Text.str());
        const bool memos = kind == K::TextOrMemo;
        if (memos) {
            memoIndex_.Reset();
            memoIndex_.Load(memoFile_, selectBuffer_);
        }
        std::string searched;
        scan([&](std::int32_t recNo, const char* r) {
            const bool plain = SecretColumnBlank(r);
            if (plain) {
                if (matcher.Matches(TextColumn(r))) {
                    addProjected(r, recNo);
                    return;
                }
            } else {
                if (!opens.Opens(SecretValue(r))) {
                    return;
                }
                searched = DecipherText(ReadTextColumn(r + kal_col::Text, 80), password_);
                if (matcher.Matches(searched)) {
                    addProjected(r, recNo);
                    return;
                }
            }
            const std::int32_t memoId = Col(r, kal_col::MemoId, 6);
            if (!memos || memoId <= 0) {
                return;
            }
            if (plain) {
                searched.assign(TextColumn(r));
                searched.append(memoIndex_.Memo(memoId));
            } else {
                searched.append(DecipherText(memoIndex_.Memo(memoId), password_));
            }
            if (matcher.Matches(searched)) {
                addProjected(r, recNo);
            }
        });
        break;
    }

    case K::TextOnDate:
        scan([&](std::int32_t recNo, const char* r) {
            if (Col(r, kal_col::Day, 2) == t.Day && Col(r, kal_col::Month, 2) == t.Month &&
                Col(r, kal_col::Year, 4) == t.Year && TextColumn(r).find(t.Text.str()) != std::string_view::npos) {
                addProjected(r, recNo);
            }
        });
        break;

    case K::MemoSearch: {
        memoIndex_.Reset();
        memoIndex_.Load(memoFile_, selectBuffer_);
        scan([&](std::int32_t recNo, const char* r) {
            const std::int32_t memoId = Col(r, kal_col::MemoId, 6);
            if (memoId > 0 && memoIndex_.Memo(memoId).find(t.Memo) != std::string_view::npos) {
                addProjected(r, recNo);
            }
        });
        break;
    }

    case K::WithMemo:
        scan([&](std::int32_t recNo, const char* r) {
            if (Col(r, kal_col::MemoId, 6) > 0) {
                add(r, recNo);
            }
        });
        break;

    case K::Reminder: {
        std::vector<TKalRec> changed;
        try {
            scan([&](std::int32_t recNo, const char* r) {
                const int day = Col(r, kal_col::Day, 2);
                const int month = Col(r, kal_col::Month, 2);
                const int year = Col(r, kal_col::Year, 4);
                const char period =
                    TKalRec::DerivePeriod(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
                int showMonth = month == 0 ? today.month() : month;
                int showYear = year == 0 ? today.year() : year;
                if (period != 'E') {
                    if (day > DaysInMonth(showMonth, showYear)) {
                        return;
                    }
                    // Take the occurrence nearest to today.
                    const int away = DayNumber(day, showMonth, showYear) - todayNumber;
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
                const int daysAway = DayNumber(day, showMonth, showYear) - todayNumber;
                const bool inWindow =
                    -Col(r, kal_col::RemindAfter, 3) <= daysAway && daysAway <= Col(r, kal_col::RemindBefore, 3);
                char state = r[kal_col::State];
                const auto record = [&] {
                    TKalRec rec;
                    ParseKalRecord(r, rec);
                    rec.RecNo = recNo;
                    rec.ShowMonth = static_cast<std::uint16_t>(showMonth);
                    rec.ShowYear = static_cast<std::uint16_t>(showYear);
                    rec.DaysAway = daysAway;
                    return rec;
                };
                if (state == 'Q' && period != 'E' && !inWindow) {
                    // The occurrence that was acknowledged is over: make the
                    // appointment remind again next time. Only the state changes
                    // on disk; acknowledge date and modifier stay as they are.
                    TKalRec rec = record();
                    TKalRec write;
                    write.RecNo = recNo;
                    write.State = 'A';
                    if (SetTerminState(write)) {
                        rec.State = 'A';
                        state = 'A';
                        changed.push_back(std::move(rec));
                    }
                }
                if (state == 'A' && inWindow) {
                    const std::string_view secret = SecretValue(r);
                    if (secret.empty() || opens.Opens(secret)) {
                        termine_.AddMoved(record());
                    }
                }
            });
        } catch (...) {
            NotifyTerminChanged(changed);
            throw;
        }
        NotifyTerminChanged(changed);
        break;
    }

    case K::Overdue:
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kal_col::State] != 'A' || StoredPeriod(r) != 'E') {
                return;
            }
            const int daysAway =
                DayNumber(Col(r, kal_col::Day, 2), Col(r, kal_col::Month, 2), Col(r, kal_col::Year, 4)) - todayNumber;
            if (-daysAway <= Col(r, kal_col::RemindAfter, 3)) {
                return;
            }
            const std::string_view secret = SecretValue(r);
            if (!secret.empty() && !opens.Opens(secret)) {
                return;
            }
            add(r, recNo).DaysAway = daysAway;
        });
        break;

    case K::ByCheckValue: {
        char wanted[8];
        std::memset(wanted, ' ', sizeof wanted);
        std::memcpy(wanted, t.Secret.str().data(), t.Secret.size());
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
        } else if (t.Owner.str() == userName_) {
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
            if (Col(r, kal_col::KontId, 6) != t.KontId) {
                return true;
            }
            TKalRec entry;
            entry.RecNo = recNo;
            termine_.AddMoved(std::move(entry));
            return false;
        });
        break;

    case K::LinkedToContact:
        scan([&](std::int32_t recNo, const char* r) {
            if (Col(r, kal_col::KontId, 6) > 0) {
                TKalRec entry;
                entry.RecNo = recNo;
                termine_.AddMoved(std::move(entry));
            }
        });
        break;
    }
    return termine_;
}

} // namespace mirvalo
