/*
 * Answers contact queries by scanning the contact file in record order, with a kind derived from
 * the template record deciding which test a record must pass. Matches are parsed into kontakte_,
 * which is sorted by name at the end and refilled by the next selection. A word search may add a
 * second stage that reads memos for the contacts still undecided. Counting avoids building the
 * list where the state and memo columns decide, and a separate scan of the appointments gathers
 * the contact ids they refer to.
 */
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/SelectScan.h"
#include "store/Selections.h"
#include "store/TextMatch.h"

#include <algorithm>

namespace mirvalo {

namespace {

constexpr int kKategorieColumn = 171;

// The searched fields joined directly, Kategorie left out: Name, Vorname,
// Strasse, Plz, Ort, then the telephone numbers, EMail and Site.
void SearchedFields(const char* r, std::string& out) {
    // Offset and width of each column. Trailing blanks are cut before a column is appended and
    // nothing is put between two, so Name "Berg" and Vorname "Anna" become "BergAnna".
    static constexpr std::pair<int, int> kColumns[] = {{0, 40},   {41, 40},  {82, 40},  {123, 6},  {130, 40},
                                                       {212, 19}, {232, 19}, {252, 15}, {268, 15}, {284, 19},
                                                       {304, 19}, {324, 40}, {365, 40}};
    out.clear();
    for (const auto& [offset, width] : kColumns) {
        out.append(TextColumnValue(r + offset, width));
    }
}

} // namespace

TKontakteRecList& TDataBase::SelectKontakte(const TKontakteRec& templateRec) {
    FollowReplacedFiles(false);
    RequireOpen(kontFile_);
    // A copy: the template may be an element of the very list being refilled.
    const TKontakteRec Template = templateRec;
    kontakte_.Clear();
    const KontaktSelectKind kind = KontaktSelectKindOf(Template);
    const auto scan = [this](auto&& fn) { ScanRecords(kontFile_, kKontRecLen, selectBuffer_, fn); };
    const auto read = [](const char* r, std::int32_t recNo) {
        TKontakteRec rec;
        ParseKontRecord(r, rec);
        rec.RecNo = recNo;
        return rec;
    };

    using K = KontaktSelectKind;
    switch (kind) {
    case K::Search: {
        // Contacts whose fields alone hold every word are taken at once (the memo
        // can only add to the text); the others wait for one pass over memo.db.
        const TextMatcher matcher(Template.Name.view());
        std::string fields;
        std::vector<char> waiting; // the waiting records' lines
        std::vector<std::int32_t> waitingRecNos;
        memoIndex_.Reset();
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kont_col::State] != 'A') {
                return;
            }
            // A word's rarest byte missing from the whole line is missing from
            // the fields, and the fields need not be joined.
            if (matcher.MayMatch(std::string_view(r, kont_col::State))) {
                SearchedFields(r, fields);
                if (matcher.Matches(fields)) {
                    kontakte_.AddMoved(read(r, recNo));
                    return;
                }
            }
            // Without a memo nothing can be added to the fields, so such a contact is out for
            // good.
            const std::int32_t memoId = NumberColumn<6>(r + kont_col::MemoId);
            if (memoId > 0) {
                memoIndex_.Want(memoId);
                // The line is copied because r points into selectBuffer_, which later blocks of
                // this scan and then Load overwrite.
                waiting.insert(waiting.end(), r, r + kKontRecLen);
                waitingRecNos.push_back(recNo);
            }
        });
        // Load must not run without a wanted id: after a bare Reset it would collect every chain
        // in memo.db.
        if (!waitingRecNos.empty()) {
            memoIndex_.Load(memoFile_, selectBuffer_);
            for (std::size_t i = 0; i < waitingRecNos.size(); ++i) {
                const char* r = waiting.data() + i * kKontRecLen;
                const std::string_view memo = memoIndex_.Memo(NumberColumn<6>(r + kont_col::MemoId));
                if (!matcher.MayMatch(std::string_view(r, kont_col::State)) && !matcher.MayMatch(memo)) {
                    continue;
                }
                // Joined again, since fields has been refilled for other records since the first
                // pass.
                SearchedFields(r, fields);
                if (matcher.Matches(fields, memo)) {
                    kontakte_.AddMoved(read(r, waitingRecNos[i]));
                }
            }
        }
        break;
    }
    case K::ByCategory:
        scan([&](std::int32_t recNo, const char* r) {
            // The column is compared byte for byte once its trailing blanks are cut, so a
            // difference in case alone is no match.
            if (r[kont_col::State] == 'A' && TextColumnValue(r + kKategorieColumn, 40) == Template.Kategorie.view()) {
                kontakte_.AddMoved(read(r, recNo));
            }
        });
        break;
    case K::WithMemo:
        scan([&](std::int32_t recNo, const char* r) {
            // A blank or unreadable MemoId column reads as 0 and counts as no memo.
            if (r[kont_col::State] == 'A' && NumberColumn<6>(r + kont_col::MemoId) != 0) {
                kontakte_.AddMoved(read(r, recNo));
            }
        });
        break;
    case K::AllActive:
    case K::All: {
        // Every record may be taken: parse each straight into its place in the list.
        std::vector<TKontakteRec>& items = kontakte_.Items();
        // Room for every record up front keeps the list from moving its elements as it grows;
        // AllActive may leave some of it unused.
        items.reserve(static_cast<std::size_t>(std::max(0, KontRecordCount())));
        const bool all = kind == K::All;
        scan([&](std::int32_t recNo, const char* r) {
            if (all || r[kont_col::State] == 'A') {
                TKontakteRec& rec = items.emplace_back();
                ParseKontRecord(r, rec);
                rec.RecNo = recNo;
            }
        });
        break;
    }
    }
    // A search needs this even for a file already in name order: contacts found through their memo
    // were appended behind those found by their fields.
    kontakte_.SortByName();
    return kontakte_;
}

// Kinds that need text compared run the whole selection, which refills kontakte_, so a list
// obtained earlier from SelectKontakte changes under its holder. The three kinds counted here
// leave kontakte_ alone and overwrite just selectBuffer_.
int TDataBase::CountKontakte(const TKontakteRec& templateRec) {
    const KontaktSelectKind kind = KontaktSelectKindOf(templateRec);
    using K = KontaktSelectKind;
    if (kind != K::All && kind != K::AllActive && kind != K::WithMemo) {
        return SelectKontakte(templateRec).Count();
    }
    RequireOpen(kontFile_);
    int count = 0;
    ScanRecords(kontFile_, kKontRecLen, selectBuffer_, [&](std::int32_t, const char* r) {
        const bool active = r[kont_col::State] == 'A';
        // The condition adds 0 or 1. An active record whose memo column is "000000" counts for All
        // and AllActive but not for WithMemo; an inactive one counts for All alone.
        count += kind == K::All || (active && (kind == K::AllActive || NumberColumn<6>(r + kont_col::MemoId) != 0));
    });
    return count;
}

// Collects the KontId column of the appointment records whatever their state, so a contact named
// only by an inactive appointment is still reported as linked. Each half of the scan fills an
// IdBits of its own, which spares the two threads any locking; the sets are merged once both
// halves are through.
IdBits TDataBase::LinkedContactIds() {
    FollowReplacedFiles(false);
    RequireOpen(kalFile_);
    IdBits halves[2];
    ScanInHalves(kalFile_.Size() / kKalRecLen, parallelScanRecords_,
                 [&](int half, std::int64_t first, std::int64_t end, std::vector<char>& buffer) {
                     ScanRecordRange(kalFile_, kKalRecLen, first, end, buffer, [&](std::int32_t, const char* r) {
                         halves[half].Add(NumberColumn<6>(r + kal_col::KontId));
                     });
                 });
    halves[0].AddAll(halves[1]);
    return halves[0];
}

} // namespace mirvalo
