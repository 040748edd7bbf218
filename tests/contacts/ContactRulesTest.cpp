/*
 * Checks the rules for contacts directly on a store, without a window: the category list, the
 * search by id, the linked ids and the texts of a list row. Add stores a contact and returns it
 * with the ids the store gave it; the tests use these for lookups and for linking appointments.
 * Texts are Latin-1 bytes, which is why umlauts appear as hex escapes.
 */
#include "contacts/ContactRules.h"
#include "store/StoreFixture.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class ContactRulesTest : public StoreTest {
protected:
    TKontakteRec Add(const std::string& name, const std::string& category, char state = 'A') {
        TKontakteRec c;
        c.Name = name;
        c.Vorname = "Eva";
        c.Ort = "Ulm";
        c.Kategorie = category;
        db.AddKontakt(c);
        // A contact is stored first and gets another state in a second step, which needs the ids
        // filled in by AddKontakt.
        if (state != 'A') {
            c.State = state;
            EXPECT_TRUE(db.SetKontaktState(c));
        }
        return c;
    }
};

} // namespace

TEST_F(ContactRulesTest, CategoriesOfActiveContactsSortedOnceWhateverTheCase) {
    Add("A", "Verein");
    Add("B", "arzt");
    Add("C", "Arzt");
    Add("D", "");
    Add("E", "Alt", 'L');
    Add("F", "\xC4mter"); // Ämter sorts after the ASCII letters, byte-wise
    // "arzt" and "Arzt" become one entry in the spelling stored first. The empty category stays in
    // the list, and "Alt" is missing because its contact is deleted.
    EXPECT_EQ(CategoryList(db), (std::vector<std::string>{"", "arzt", "Verein", "\xC4mter"}));
}

TEST_F(ContactRulesTest, FindingByIdNeverKeepsAnEarlierContact) {
    const TKontakteRec active = Add("Meier", "");
    const TKontakteRec gone = Add("Alt", "", 'L');
    TKontakteRec c;
    ASSERT_TRUE(FindActiveContact(db, active.KontId, c));
    EXPECT_EQ(c.Name.view(), "Meier");
    EXPECT_GT(c.RecNo, 0);
    // c still holds Meier at this point. A failed search must clear it, or a caller that overlooks
    // the result would go on with the wrong person.
    EXPECT_FALSE(FindActiveContact(db, 4711, c)); // no such id: not the previous contact
    EXPECT_EQ(c.Name.view(), "");
    EXPECT_EQ(c.KontId, 0);
    EXPECT_FALSE(FindActiveContact(db, gone.KontId, c));
    EXPECT_EQ(c.Name.view(), "");
    EXPECT_EQ(ContactLine(active), "Meier, Eva, Ulm");
}

TEST_F(ContactRulesTest, LinkedIdsInOnePassAndRowTexts) {
    const TKontakteRec a = Add("Meier", "Arzt");
    const TKontakteRec b = Add("Schulz", "");
    AddOn(1, 2, 2026, "mit Kontakt", [&](TKalRec& r) { r.KontId = a.KontId; });
    AddOn(2, 2, 2026, "ohne");
    const IdBits linked = db.LinkedContactIds();
    EXPECT_TRUE(linked.Has(a.KontId));
    EXPECT_FALSE(linked.Has(b.KontId));
    EXPECT_FALSE(linked.Has(0));
    // The file read in two halves at once: a link in either counts.
    AddOn(3, 2, 2026, "mit dem zweiten", [&](TKalRec& r) { r.KontId = b.KontId; });
    // The two links sit in the first and the last of three appointments, so the ids of both halves
    // have to be brought together.
    db.SetParallelScanRecords(1);
    const IdBits halves = db.LinkedContactIds();
    EXPECT_TRUE(halves.Has(a.KontId));
    EXPECT_TRUE(halves.Has(b.KontId));
    db.SetParallelScanRecords(0);

    TKontakteRec shown = a;
    shown.MemoId = 5;
    shown.MobilPriv = "(0171) 1234567";
    shown.TeleBeruf = "(0731  ) 99    ";
    // MemoId gives the "M", the second argument the "V". TeleBeruf is set as well but appears in
    // none of the nine texts.
    EXPECT_EQ(ContactRowTexts(shown, true),
              (std::array<std::string, 9>{"Arzt", "Meier", "Eva", "Ulm", "", "(0171) 1234567", "", "M", "V"}));
    // A deleted contact shows the note in the category column and loses its name; the note is
    // Latin-1 like the other texts.
    shown.State = 'L';
    EXPECT_EQ(ContactRowTexts(shown, true)[0], "gel\xF6scht!");
    EXPECT_EQ(ContactRowTexts(shown, true)[1], "");
    EXPECT_EQ(ContactRowTexts(EmptyContact(), false), (std::array<std::string, 9>{}));

    TKontakteRec stored;
    EXPECT_TRUE(RereadContact(db, b, stored));
    // Keeps b's record number but has the id of a. Both must agree with what is stored, else the
    // reread counts as failed.
    TKontakteRec wrong = b;
    wrong.KontId = a.KontId; // the record now holds another contact
    EXPECT_FALSE(RereadContact(db, wrong, stored));
    EXPECT_TRUE(NameIsEmpty("   "));
    EXPECT_FALSE(NameIsEmpty(" x"));
}
