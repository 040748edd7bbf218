#include "store/Sorts.h"

#include "store/Cipher.h"
#include "store/KontakteRec.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace mirvalo {

namespace {

// The sorts order lightweight entries and move the records once at the end, so
// a key is computed once per record rather than once per comparison.
struct Item {
    TKalRec* rec;
    double key;
    const std::string* shown; // SortByText only
};
using ItemIt = std::vector<Item>::iterator;

std::vector<Item> ItemsOf(std::vector<TKalRec>& records) {
    std::vector<Item> items;
    items.reserve(records.size());
    for (TKalRec& rec : records) {
        items.push_back({&rec, SortDateKey(rec), nullptr});
    }
    return items;
}

void MoveInOrder(std::vector<TKalRec>& records, const std::vector<Item>& items) {
    std::vector<TKalRec> sorted;
    sorted.reserve(records.size());
    for (const Item& item : items) {
        sorted.push_back(std::move(*item.rec));
    }
    records.swap(sorted);
}

void ByDate(ItemIt b, ItemIt e) {
    std::sort(b, e, [](const Item& x, const Item& y) { return x.key < y.key; });
}

// Byte by byte over the shorter length, then the shorter first.
void ByStoredText(ItemIt b, ItemIt e) {
    std::sort(b, e, [](const Item& x, const Item& y) { return x.rec->Text.view() < y.rec->Text.view(); });
}

// Calls refine on every maximal run [start, i) whose elements are the same as the
// run's first element in the sense of same.
template <typename Same, typename Refine> void RefineRuns(ItemIt b, ItemIt e, Same same, Refine refine) {
    if (e - b < 2) {
        return;
    }
    ItemIt start = b;
    for (ItemIt i = b; i != e; ++i) {
        if (!same(*start, *i)) {
            refine(start, i);
            start = i;
        }
    }
    refine(start, e);
}

void ByDateThenText(ItemIt b, ItemIt e) {
    ByDate(b, e);
    RefineRuns(
        b, e, [](const Item& x, const Item& y) { return x.key == y.key; }, ByStoredText);
}

// Primary comparison over the whole list, then each run of the run criterion by
// date, and (thenText) each run of equal date key within it by stored text.
template <typename Less, typename Same>
void SortList(std::vector<TKalRec>& records, Less less, Same same, bool thenText) {
    if (records.size() < 2) {
        return;
    }
    std::vector<Item> items = ItemsOf(records);
    std::sort(items.begin(), items.end(), less);
    RefineRuns(items.begin(), items.end(), same, thenText ? ByDateThenText : ByDate);
    MoveInOrder(records, items);
}

} // namespace

int TimeOfDayMinutes(std::string_view t) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (t.size() != 5 || !digit(t[0]) || !digit(t[1]) || t[2] != ':' || !digit(t[3]) || !digit(t[4])) {
        return -1;
    }
    const int hours = (t[0] - '0') * 10 + (t[1] - '0');
    const int minutes = (t[3] - '0') * 10 + (t[4] - '0');
    if (hours > 23 || minutes > 59) {
        return -1;
    }
    return hours * 60 + minutes;
}

double SortDateKey(const TKalRec& rec) {
    double key = rec.Day + 31 * rec.ShowMonth + 403 * rec.ShowYear;
    const int minutes = TimeOfDayMinutes(rec.Time.view());
    if (minutes >= 0) {
        key += minutes / 1440.0;
    }
    return key;
}

std::string DisplayedText(const TKalRec& rec, std::string_view password) {
    if (rec.Secret.empty()) {
        return rec.Text;
    }
    if (PasswordOpens(rec.Secret.view(), password)) {
        return DecipherText(rec.Text.view(), password);
    }
    return std::string(kSecretPlaceholder);
}

void TKalRecList::SortByDate() {
    if (items_.size() < 2) {
        return;
    }
    std::vector<Item> items = ItemsOf(items_);
    ByDateThenText(items.begin(), items.end());
    MoveInOrder(items_, items);
}

void TKalRecList::SortByText(std::string_view password) {
    if (items_.size() < 2) {
        return;
    }
    // One decipher per record, and one check per distinct check value.
    std::map<std::string, bool, std::less<>> opens;
    std::vector<std::string> shown;
    shown.reserve(items_.size());
    for (const TKalRec& rec : items_) {
        if (rec.Secret.empty()) {
            shown.push_back(rec.Text);
            continue;
        }
        auto it = opens.find(rec.Secret.view());
        if (it == opens.end()) {
            it = opens.emplace(rec.Secret.view(), PasswordOpens(rec.Secret.view(), password)).first;
        }
        shown.push_back(it->second ? DecipherText(rec.Text.view(), password) : std::string(kSecretPlaceholder));
    }
    std::vector<Item> items = ItemsOf(items_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].shown = &shown[i];
    }
    std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return *x.shown < *y.shown; });
    RefineRuns(
        items.begin(), items.end(), [](const Item& x, const Item& y) { return x.rec->Text == y.rec->Text; }, ByDate);
    MoveInOrder(items_, items);
}

void TKalRecList::SortByState() {
    SortList(
        items_, [](const Item& x, const Item& y) { return x.rec->State < y.rec->State; },
        [](const Item& x, const Item& y) { return x.rec->State == y.rec->State; }, true);
}

void TKalRecList::SortByPeriod() {
    SortList(
        items_, [](const Item& x, const Item& y) { return x.rec->Period < y.rec->Period; },
        [](const Item& x, const Item& y) { return x.rec->Period == y.rec->Period; }, true);
}

void TKalRecList::SortByMemo() {
    SortList(
        items_, [](const Item& x, const Item& y) { return x.rec->MemoId < y.rec->MemoId; },
        [](const Item& x, const Item& y) { return (x.rec->MemoId != 0) == (y.rec->MemoId != 0); }, true);
}

void TKalRecList::SortByContact() {
    SortList(
        items_, [](const Item& x, const Item& y) { return x.rec->KontId < y.rec->KontId; },
        [](const Item& x, const Item& y) { return (x.rec->KontId != 0) == (y.rec->KontId != 0); }, true);
}

void TKalRecList::SortBySecret() {
    SortList(
        items_, [](const Item& x, const Item& y) { return x.rec->Secret.view() < y.rec->Secret.view(); },
        [](const Item& x, const Item& y) { return x.rec->Secret == y.rec->Secret; }, false);
}

void TKalRecList::SortByOwner() {
    SortList(
        items_, [](const Item& x, const Item& y) { return x.rec->Owner.view() < y.rec->Owner.view(); },
        [](const Item& x, const Item& y) { return x.rec->Owner == y.rec->Owner; }, false);
}

void TKontakteRecList::SortByName() {
    // Name followed directly by Vorname is compared, so "Ab"+"c" and "A"+"bc" tie.
    // The two parts are compared as one text without joining them.
    const auto less = [](const TKontakteRec* x, const TKontakteRec* y) {
        // Most pairs differ within the shorter name, or have equal names.
        const std::string_view xn = x->Name.view();
        const std::string_view yn = y->Name.view();
        const int c = std::memcmp(xn.data(), yn.data(), std::min(xn.size(), yn.size()));
        if (c != 0) {
            return c < 0;
        }
        if (xn.size() == yn.size()) {
            return x->Vorname.view() < y->Vorname.view();
        }
        const std::string_view xs[2] = {x->Name.view(), x->Vorname.view()};
        const std::string_view ys[2] = {y->Name.view(), y->Vorname.view()};
        std::size_t xi = 0, xo = 0, yi = 0, yo = 0;
        while (true) {
            while (xi < 2 && xo == xs[xi].size()) {
                ++xi, xo = 0;
            }
            while (yi < 2 && yo == ys[yi].size()) {
                ++yi, yo = 0;
            }
            if (xi == 2 || yi == 2) {
                return xi == 2 && yi != 2;
            }
            const std::size_t n = std::min(xs[xi].size() - xo, ys[yi].size() - yo);
            const int c = xs[xi].substr(xo, n).compare(ys[yi].substr(yo, n));
            if (c != 0) {
                return c < 0;
            }
            xo += n;
            yo += n;
        }
    };
    // The first eight bytes of name and first name, as one big-endian number, decide
    // most pairs without touching the records; only equal prefixes compare in full.
    struct Keyed {
        std::uint64_t prefix;
        const TKontakteRec* rec;
    };
    const auto prefixOf = [](const TKontakteRec& rec) {
        std::uint64_t key = 0;
        int taken = 0;
        for (const std::string_view part : {rec.Name.view(), rec.Vorname.view()}) {
            for (std::size_t i = 0; i < part.size() && taken < 8; ++i, ++taken) {
                key |= std::uint64_t(static_cast<unsigned char>(part[i])) << (56 - 8 * taken);
            }
        }
        return key;
    };
    std::vector<Keyed> order;
    order.reserve(items_.size());
    for (const TKontakteRec& rec : items_) {
        order.push_back({prefixOf(rec), &rec});
    }
    std::sort(order.begin(), order.end(), [&less](const Keyed& x, const Keyed& y) {
        return x.prefix != y.prefix ? x.prefix < y.prefix : less(x.rec, y.rec);
    });
    // Into that order in place, a cycle at a time: a second list of contacts
    // would be about as large as the file, taken fresh at every search.
    std::vector<std::size_t> from(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        from[i] = static_cast<std::size_t>(order[i].rec - items_.data());
    }
    for (std::size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) {
            continue;
        }
        TKontakteRec held = std::move(items_[start]);
        std::size_t at = start;
        while (from[at] != start) {
            const std::size_t next = from[at];
            items_[at] = std::move(items_[next]);
            from[at] = at;
            at = next;
        }
        items_[at] = std::move(held);
        from[at] = at;
    }
}

} // namespace mirvalo
