#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/Selections.h"
#include "store/TextMatch.h"

namespace mirvalo {

namespace {

constexpr int kKategorieColumn = 171;

// The searched fields joined directly, Kategorie left out.
std::string SearchedFields(const TKontakteRec& k) {
    std::string s;
    s.reserve(400);
    for (const std::string* field : {&k.Name.str(), &k.Vorname.str(), &k.Strasse.str(), &k.Plz.str(), &k.Ort.str(),
                                     &k.TelePriv.str(), &k.TeleBeruf.str(), &k.MobilPriv.str(), &k.MobilBeruf.str(),
                                     &k.FaxPriv.str(), &k.FaxBeruf.str(), &k.EMail.str(), &k.Site.str()}) {
        s += *field;
    }
    return s;
}

} // namespace

TKontakteRecList& TDataBase::SelectKontakte(const TKontakteRec& Template) {
    RequireOpen(kontFile_);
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
        const TextMatcher matcher(Template.Name.str());
        struct Waiting {
            TKontakteRec rec;
            std::string fields;
        };
        std::vector<Waiting> waiting;
        memoIndex_.Reset();
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kont_col::State] != 'A') {
                return;
            }
            TKontakteRec rec = read(r, recNo);
            std::string fields = SearchedFields(rec);
            if (matcher.Matches(fields)) {
                kontakte_.AddMoved(std::move(rec));
            } else if (rec.MemoId > 0) {
                memoIndex_.Want(rec.MemoId);
                waiting.push_back({std::move(rec), std::move(fields)});
            }
        });
        if (!waiting.empty()) {
            memoIndex_.Load(memoFile_, selectBuffer_);
            for (Waiting& w : waiting) {
                w.fields.append(memoIndex_.Memo(w.rec.MemoId));
                if (matcher.Matches(w.fields)) {
                    kontakte_.AddMoved(std::move(w.rec));
                }
            }
        }
        break;
    }
    case K::ByCategory:
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kont_col::State] == 'A' && ReadTextColumn(r + kKategorieColumn, 40) == Template.Kategorie.str()) {
                kontakte_.AddMoved(read(r, recNo));
            }
        });
        break;
    case K::WithMemo:
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kont_col::State] == 'A' && ReadNumberColumn(r + kont_col::MemoId, 6) != 0) {
                kontakte_.AddMoved(read(r, recNo));
            }
        });
        break;
    case K::AllActive:
        scan([&](std::int32_t recNo, const char* r) {
            if (r[kont_col::State] == 'A') {
                kontakte_.AddMoved(read(r, recNo));
            }
        });
        break;
    case K::All:
        scan([&](std::int32_t recNo, const char* r) { kontakte_.AddMoved(read(r, recNo)); });
        break;
    }
    kontakte_.SortByName();
    return kontakte_;
}

} // namespace mirvalo
