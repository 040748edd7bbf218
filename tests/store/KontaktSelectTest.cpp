/*
 * Checks how a contact record used as a search template decides which contacts are selected.
 * KontaktSelectKindOf turns the template's Name, Kategorie and Memo into a kind, and
 * SelectKontakte returns the matching contacts in name order. The fixture adds contacts to the
 * test database and reduces each result to its names, so a test compares both the hits and their
 * order. The last tests cover the lookup by KontId and damaged or empty contact files.
 */
#include "StoreFixture.h"
#include "store/Selections.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace mirvalo::test {
namespace {

class KontaktSelectTest : public StoreTest {
protected:
    // change runs after the name is set, so it may replace it. AddKontakt fills in k.RecNo, which
    // is returned to the caller.
    int Add(const std::string& name, const std::function<void(TKontakteRec&)>& change = {}) {
        TKontakteRec k;
        k.Name = name;
        if (change) {
            change(k);
        }
        db.AddKontakt(k);
        return k.RecNo;
    }
    std::vector<std::string> Names(const TKontakteRec& t) {
        std::vector<std::string> out;
        for (const TKontakteRec& k : db.SelectKontakte(t)) {
            out.push_back(k.Name);
        }
        return out;
    }
    static TKontakteRec Search(const std::string& words) {
        TKontakteRec t;
        t.Name = words;
        return t;
    }
};

TEST(KontaktSelectKind, LaterTestsWin) {
    struct Case {
        const char *name, *kategorie, *memo;
        KontaktSelectKind expected;
    };
    // In the first four rows each kind outranks the one before: Kategorie beats search words, # #
    // in Memo beats Kategorie, and * in Name beats both. A memo such as x leaves the kind at
    // Search.
    const Case cases[] = {
        {"meier", "", "", KontaktSelectKind::Search},     {"meier", "Arzt", "", KontaktSelectKind::ByCategory},
        {"", "Arzt", "# #", KontaktSelectKind::WithMemo}, {"*", "Arzt", "# #", KontaktSelectKind::AllActive},
        {"# #", "", "", KontaktSelectKind::All},          {"", "", "x", KontaktSelectKind::Search},
    };
    for (const Case& c : cases) {
        TKontakteRec t;
        t.Name = c.name;
        t.Kategorie = c.kategorie;
        t.Memo = c.memo;
        EXPECT_EQ(KontaktSelectKindOf(t), c.expected) << c.name << '/' << c.kategorie << '/' << c.memo;
    }
}

// Each searched field in turn holds the word, then the memo; Kategorie is not searched.
TEST_F(KontaktSelectTest, SearchLooksThroughEverySearchedFieldAndTheMemo) {
    using Setter = std::function<void(TKontakteRec&, const std::string&)>;
    const std::vector<Setter> fields = {
        [](TKontakteRec& k, const std::string& v) { k.Name = "N00" + v; },
        [](TKontakteRec& k, const std::string& v) { k.Vorname = v; },
        [](TKontakteRec& k, const std::string& v) { k.Strasse = v; },
        [](TKontakteRec& k, const std::string& v) { k.Plz = v; },
        [](TKontakteRec& k, const std::string& v) { k.Ort = v; },
        [](TKontakteRec& k, const std::string& v) { k.TelePriv = v; },
        [](TKontakteRec& k, const std::string& v) { k.TeleBeruf = v; },
        [](TKontakteRec& k, const std::string& v) { k.MobilPriv = v; },
        [](TKontakteRec& k, const std::string& v) { k.MobilBeruf = v; },
        [](TKontakteRec& k, const std::string& v) { k.FaxPriv = v; },
        [](TKontakteRec& k, const std::string& v) { k.FaxBeruf = v; },
        [](TKontakteRec& k, const std::string& v) { k.EMail = v; },
        [](TKontakteRec& k, const std::string& v) { k.Site = v; },
        [](TKontakteRec& k, const std::string& v) { k.Memo = "Zeile\r\n" + v; },
    };
    std::vector<std::string> expected;
    // Added in reverse so that name order differs from file order.
    for (int i = static_cast<int>(fields.size()) - 1; i >= 0; --i) {
        // Two digits make the name order the same as the order of the setters, N00 to N13. Setter
        // 0 overwrites the name, as the word has to stand in the name itself.
        const std::string name = "N" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        Add(name, [&](TKontakteRec& k) { fields[static_cast<std::size_t>(i)](k, "x\xDCy"); });
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        expected.push_back(i == 0 ? "N00x\xDCy" : (i < 10 ? "N0" : "N") + std::to_string(i));
    }
    Add("Kategorie", [](TKontakteRec& k) { k.Kategorie = "x\xDCy"; });
    Add("Gel\xF6scht", [](TKontakteRec& k) { k.Vorname = "x\xDCy", k.State = 'L'; });
    Add("Memo tot", [](TKontakteRec& k) { k.Memo = "x\xDCy"; });
    TKontakteRec dead;
    // Record numbers start at 0, so the contact just added, the last in the file, is at count - 1.
    dead.RecNo = db.KontRecordCount() - 1;
    ASSERT_TRUE(db.ReadKontakt(dead));
    dead.Memo.clear();
    ASSERT_TRUE(db.UpdateKontakt(dead)); // its chunks are dead now

    EXPECT_EQ(Names(Search("X\xFCY")), expected); // case ignored: xÜy / XüY
}

TEST_F(KontaktSelectTest, WordsMayComeFromDifferentFieldsAndRunOnIntoTheMemo) {
    Add("Meier", [](TKontakteRec& k) {
        k.Strasse = "Bahnhofstr. 12";
        k.Kategorie = "Arzt";
    });
    Add("M\xFCller", [](TKontakteRec& k) {
        k.Vorname = "Anna";
        k.Site = "example.org";
        k.Memo = "Notiz";
    });
    EXPECT_EQ(Names(Search("Bahnhofstr 12")), (std::vector<std::string>{"Meier"}));
    EXPECT_TRUE(Names(Search("arzt")).empty());
    EXPECT_EQ(Names(Search("anna m\xFCller")), (std::vector<std::string>{"M\xFCller"}));
    // The memo is searched as if it followed Site without a gap: example.org and Notiz join to
    // example.orgNotiz, which holds orgnotiz.
    EXPECT_EQ(Names(Search("orgnotiz")), (std::vector<std::string>{"M\xFCller"}));
    EXPECT_TRUE(Names(Search("")).empty());
}

TEST_F(KontaktSelectTest, CategoryMemoActiveAndAllInNameOrder) {
    Add("Zahn", [](TKontakteRec& k) { k.Kategorie = "Arzt"; });
    Add("Berg", [](TKontakteRec& k) { k.Kategorie = "Arzt", k.Memo = "Notiz"; });
    Add("Alt", [](TKontakteRec& k) { k.Kategorie = "Arzt", k.Memo = "Notiz", k.State = 'L'; });
    Add("Klein", [](TKontakteRec& k) { k.Kategorie = "arzt"; });
    struct Case {
        const char *name, *kategorie, *memo;
        std::vector<std::string> expected;
    };
    // Kategorie is compared with its case, so arzt finds Klein alone. Alt has state L and appears
    // only for # # in Name, although it also fits the Arzt and memo rows.
    const Case cases[] = {
        {"", "Arzt", "", {"Berg", "Zahn"}},
        {"", "arzt", "", {"Klein"}},
        {"", "", "# #", {"Berg"}},
        {"*", "", "", {"Berg", "Klein", "Zahn"}},
        {"# #", "", "", {"Alt", "Berg", "Klein", "Zahn"}},
    };
    for (const Case& c : cases) {
        TKontakteRec t;
        t.Name = c.name;
        t.Kategorie = c.kategorie;
        t.Memo = c.memo;
        EXPECT_EQ(Names(t), c.expected) << c.name << '/' << c.kategorie << '/' << c.memo;
    }
}

TEST_F(KontaktSelectTest, ReadKontaktByIdLeavesAMissingContactAsItWas) {
    const int recNo = Add("Da");
    TKontakteRec found;
    found.KontId = 1;
    ASSERT_TRUE(db.ReadKontakt(found));
    EXPECT_EQ(found.RecNo, recNo); // a found contact gets its RecNo...
    TKontakteRec missing;
    missing.KontId = 99;
    // true does not mean that a contact was found; callers have to look at RecNo.
    ASSERT_TRUE(db.ReadKontakt(missing));
    EXPECT_EQ(missing.RecNo, 0); // ...a missing one keeps RecNo 0
}

TEST_F(KontaktSelectTest, EmptyOrDamagedContactFiles) {
    Add("Gut");
    std::fstream f(dir.File("kontakte.db"), std::ios::in | std::ios::out | std::ios::binary);
    // Gut is record 1. Its MemoId column gets characters that are no number, and the text written
    // at record 2 is too short for a whole record; the search must still find Gut.
    f.seekp(kKontRecLen + kont_col::MemoId);
    f << "ab?def";
    f.seekp(2 * kKontRecLen);
    f << "halber Datensatz";
    // Closing writes the buffered bytes out before the database reads the file.
    f.close();
    EXPECT_EQ(Names(Search("gut")), (std::vector<std::string>{"Gut"}));
    // Now even record 0 is gone, and a selection must come back empty instead of failing.
    std::filesystem::resize_file(dir.File("kontakte.db"), 0);
    EXPECT_TRUE(Names(Search("gut")).empty());
    TKontakteRec all;
    all.Name = "# #";
    EXPECT_TRUE(Names(all).empty());
}

} // namespace
} // namespace mirvalo::test
