/*
 * Checks the order that the sorts produce for appointment records and contacts. Small builders
 * make records and lists, a sort runs on the list in place, and the result is read back as a
 * sequence of texts or names, so one comparison covers all positions. The numeric date key is
 * checked on its own, then the sorts by date, by grouping column, by text under a password and by
 * contact name. The last test uses generated names and plain string comparison instead of a
 * hand-written order.
 */
#include "store/Cipher.h"
#include "store/KontakteRec.h"
#include "store/Sorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace mirvalo {
namespace {

// The shown month and year start out equal to the stored date, so a yearly record only needs its
// ShowYear set afterwards. The default time of five blanks makes a record without a time.
TKalRec Rec(int d, int m, int y, const std::string& text, const std::string& time = "     ") {
    TKalRec r;
    r.Day = static_cast<std::uint16_t>(d);
    r.Month = static_cast<std::uint16_t>(m);
    r.Year = static_cast<std::uint16_t>(y);
    r.ShowMonth = r.Month;
    r.ShowYear = r.Year;
    r.Time = time;
    r.Text = text;
    return r;
}

// Reduces a list to its texts, so records with equal texts look alike here and need a further
// check, such as the one on opened[3].Day.
std::vector<std::string> Texts(const TKalRecList& list) {
    std::vector<std::string> out;
    for (const TKalRec& r : list) {
        out.push_back(r.Text);
    }
    return out;
}

TKalRecList ListOf(std::vector<TKalRec> recs) {
    TKalRecList list;
    for (const TKalRec& r : recs) {
        list.Add(r);
    }
    return list;
}

TEST(SortDateKey, OrdersByShownDateThenTimeOfDay) {
    // A month weighs 31 and a year 403 = 13 * 31, so the key rises with the calendar: 31 December
    // adds 31 + 372 = 403 to its year's share, 1 January of the next year 403 + 32 = 435.
    EXPECT_DOUBLE_EQ(SortDateKey(Rec(15, 3, 2024, "")), 15 + 31 * 3 + 403 * 2024);
    // 09:30 is 9 * 60 + 30 = 570 minutes. Dividing by 1440.0 and not 1440 keeps the fraction,
    // which stays below 1, so a time cannot move a record into the next day.
    EXPECT_DOUBLE_EQ(SortDateKey(Rec(15, 3, 2024, "", "09:30")), 15 + 31 * 3 + 403 * 2024 + 570 / 1440.0);
    // Not valid times: the record sorts as one without a time.
    for (const char* bad : {"24:00", "09:60", "9:30 ", "ab:cd", "09-30", ""}) {
        EXPECT_DOUBLE_EQ(SortDateKey(Rec(15, 3, 2024, "", bad)), 15 + 31 * 3 + 403 * 2024) << bad;
    }
    // A yearly appointment shown in 2024 is keyed by its shown year.
    TKalRec yearly = Rec(1, 6, 0, "");
    yearly.ShowYear = 2024;
    // Apart from the year's share, 1 June gives 1 + 186 = 187 and 31 May at 23:59 gives 31 + 155 +
    // 0.9993 = 186.9993. Keyed by the stored year 0, the yearly record would come first and this
    // would fail.
    EXPECT_GT(SortDateKey(yearly), SortDateKey(Rec(31, 5, 2024, "", "23:59")));
    EXPECT_LT(SortDateKey(yearly), SortDateKey(Rec(2, 6, 2024, "")));
}

TEST(SortByDate, ByDateThenTimeThenStoredText) {
    TKalRec yearly = Rec(15, 3, 0, "jährlich");
    yearly.ShowYear = 2024;
    // The yearly record has no time, so it leads the timed ones of 15 March. Five records share
    // 09:30 and are told apart by text alone.
    TKalRecList list =
        ListOf({Rec(15, 3, 2024, "zehn", "10:00"), Rec(16, 3, 2024, "morgen"), yearly, Rec(15, 3, 2024, "b", "09:30"),
                Rec(14, 3, 2025, "später"), Rec(15, 3, 2024, "Ab", "09:30"), Rec(15, 3, 2024, "A", "09:30"),
                Rec(15, 3, 2024, "\xC4rger", "09:30"), Rec(15, 3, 2024, "a", "09:30")});
    list.SortByDate();
    // Byte by byte, then the shorter first: "A" < "Ab" < "a" < "b" < "Ärger".
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"jährlich", "A", "Ab", "a", "b", "\xC4rger", "zehn", "morgen", "später"}));
}

TEST(SortByState, StateThenDateThenText) {
    TKalRec q = Rec(1, 1, 2024, "b");
    q.State = 'Q';
    TKalRecList list = ListOf({q, Rec(5, 1, 2024, "a"), Rec(1, 1, 2024, "c")});
    list.SortByState();
    // The state outranks the date: b is from 1 January like c, yet its 'Q' puts it behind a from 5
    // January.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "a", "b"}));
}

// The columns that group records, each group then ordered by date (and text).
TEST(ListSorts, EachColumnGroupsThenOrdersByDate) {
    struct Field {
        char state, period;
        int memoId, kontId;
        const char *secret, *owner;
    };
    const auto make = [](int day, const char* text, const Field& f) {
        TKalRec r = Rec(day, 1, 2024, text);
        r.State = f.state, r.Period = f.period, r.MemoId = f.memoId, r.KontId = f.kontId;
        r.Secret = f.secret, r.Owner = f.owner;
        return r;
    };
    // By day the order is r4, r2, then r3 and r0 both on the 5th, then r1. No case below puts r3
    // and r0 into the same group, so no expected order depends on how equal dates are settled.
    const std::vector<TKalRec> recs = {
        make(9, "r1", {'A', 'J', 3, 0, "", "bernd"}),  make(2, "r2", {'Q', 'E', 0, 30, "S1", "anna"}),
        make(5, "r3", {'A', 'E', 7, 9, "", "anna"}),   make(5, "r0", {'L', 'M', 0, 0, "S1", "bernd"}),
        make(1, "r4", {'A', 'E', 0, 1, "S0", "anna"}),
    };
    struct Case {
        const char* name;
        void (TKalRecList::*sort)();
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"state", &TKalRecList::SortByState, {"r4", "r3", "r1", "r0", "r2"}},
        {"period", &TKalRecList::SortByPeriod, {"r4", "r2", "r3", "r1", "r0"}},
        // Those with a memo (ids 3 and 7) are one run, ordered by date, not by id; so are contacts.
        {"memo", &TKalRecList::SortByMemo, {"r4", "r2", "r0", "r3", "r1"}},
        {"contact", &TKalRecList::SortByContact, {"r0", "r1", "r4", "r2", "r3"}},
        {"secret", &TKalRecList::SortBySecret, {"r3", "r1", "r4", "r2", "r0"}},
        {"owner", &TKalRecList::SortByOwner, {"r4", "r2", "r3", "r0", "r1"}},
    };
    for (const Case& c : cases) {
        // A new list for each case, so that no sort starts from the order the previous one left.
        TKalRecList list = ListOf(recs);
        (list.*c.sort)();
        EXPECT_EQ(Texts(list), c.expected) << c.name;
    }
}

TEST(SortByText, EncipheredTextsSortAsShown) {
    TKalRec secret = Rec(3, 1, 2024, "");
    // The check value and the cipher must come from the same password; it is what lets the sort
    // tell "sesam" from a wrong one.
    secret.Secret = CheckValue("sesam");
    secret.Text = EncipherText("Mitte", "sesam");
    TKalRec late = Rec(9, 1, 2024, "Zebra");
    TKalRecList list =
        ListOf({late, secret, Rec(1, 1, 2024, "Anfang"), Rec(2, 1, 2024, "Zebra"), Rec(1, 1, 2024, "!Achtung")});
    const std::string cipher = secret.Text;

    TKalRecList opened = list;
    opened.SortByText("sesam");
    // The secret record stands where "Mitte" belongs, but its stored text is still the cipher:
    // sorting does not write the readable text back.
    EXPECT_EQ(Texts(opened), (std::vector<std::string>{"!Achtung", "Anfang", cipher, "Zebra", "Zebra"}));
    EXPECT_EQ(opened[3].Day, 2); // equal texts by date

    // Unopened: the place of "##### geheim! #####", between '!' and 'A'.
    for (const char* password : {"falsch", ""}) {
        TKalRecList closed = list;
        closed.SortByText(password);
        // By bytes '!' is 0x21, '#' 0x23 and 'A' 0x41, so the placeholder decides the place,
        // whatever the cipher itself begins with.
        EXPECT_EQ(Texts(closed), (std::vector<std::string>{"!Achtung", cipher, "Anfang", "Zebra", "Zebra"}));
    }
    EXPECT_EQ(DisplayedText(secret, "sesam"), "Mitte");
    EXPECT_EQ(DisplayedText(secret, "falsch"), "##### geheim! #####");
}

TEST(ListSorts, ShortListsStayAsTheyAre) {
    TKalRecList empty;
    empty.SortByDate();
    EXPECT_EQ(empty.Count(), 0);
    TKalRecList one = ListOf({Rec(1, 1, 2024, "x")});
    one.SortByText("");
    one.SortByMemo();
    EXPECT_EQ(Texts(one), (std::vector<std::string>{"x"}));
}

TEST(SortByName, NameFollowedByFirstNameBytewiseThenByLength) {
    const auto contact = [](const char* name, const char* vorname) {
        TKontakteRec k;
        k.Name = name;
        k.Vorname = vorname;
        return k;
    };
    TKontakteRecList list;
    // 0xFC is negative where char is signed, so comparing plain char values would put Müller
    // before Mz. The bytes have to be compared as unsigned.
    for (const TKontakteRec& k : {contact("M\xFCller", "Anna"), contact("Mz", ""), contact("Meier", "Zoe"),
                                  contact("Meier", "Anton"), contact("Mei", "erAnt"), contact("meier", "")}) {
        list.Add(k);
    }
    list.SortByName();
    std::vector<std::string> names;
    for (const TKontakteRec& k : list) {
        // The comma shows where the name ends, which the joined form used for sorting does not.
        names.push_back(k.Name.str() + "," + k.Vorname.str());
    }
    // "Mei"+"erAnt" = "MeierAnt" comes before "MeierAnton"; 'ü' (0xFC) after 'z'; 'm' after every 'M'.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Mei,erAnt", "Meier,Anton", "Meier,Zoe", "Mz,", "M\xFCller,Anna", "meier,"}));
}

TEST(SortByName, AgreesWithComparingTheJoinedNamesForManyMixedNames) {
    // Short names, names sharing eight or more bytes, bytes above 0x7F: the order
    // is the one of name and first name joined, compared byte for byte.
    std::mt19937 random(7);
    const std::string alphabet = "aAbB \xE4\xFC\xFFz";
    TKontakteRecList list;
    for (int i = 0; i < 3000; ++i) {
        // Every third name begins with the same ten bytes, so comparing only the first eight
        // cannot separate these names. They are 10 to 15 bytes long, the others 0 to 5, and a
        // contact may have no letters at all.
        std::string name = i % 3 == 0 ? "Schneiderm" : "";
        std::string vorname;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
            name += alphabet[random() % alphabet.size()];
        }
        for (int n = static_cast<int>(random() % 4); n > 0; --n) {
            vorname += alphabet[random() % alphabet.size()];
        }
        TKontakteRec k;
        k.Name = name;
        k.Vorname = vorname;
        k.KontId = i + 1;
        list.Add(k);
    }
    list.SortByName();
    std::vector<std::string> joined;
    std::vector<std::int32_t> ids;
    for (const TKontakteRec& k : list) {
        joined.push_back(k.Name.str() + k.Vorname.str());
        ids.push_back(k.KontId);
    }
    // std::string compares its characters as unsigned bytes, which is the order wanted here.
    // Contacts with the same joined name may stand in either order.
    EXPECT_TRUE(std::is_sorted(joined.begin(), joined.end()));
    // Every contact once: the list is put into its order in place.
    std::sort(ids.begin(), ids.end());
    // The order check alone would still pass if one contact had been copied over another. Sorted
    // ids of 1, 2, 2, 4 fail here at the third place.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], static_cast<std::int32_t>(i + 1));
    }
}

} // namespace
} // namespace mirvalo
