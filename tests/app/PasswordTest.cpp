/*
 * Covers the password from entry to its effect on stored appointments. Scripted answers drive the
 * entry loop, a temporary program folder holds the stored form, and a test database is moved from
 * one password to another. In all of these an empty string means that no password is active. The
 * re-encipher tests compare deciphered contents as well as raw records or files, so an unwanted
 * change to a neighbouring record shows up too.
 */
#include "app/Password.h"
#include "app/Startup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/Cipher.h"
#include "store/StoreFixture.h"

#include <deque>

namespace mirvalo::test {
namespace {

// Answers the password dialog from a list; nullopt stands for "Kein Paßwort".
struct ScriptedAsker {
    std::deque<std::optional<std::string>> answers;
    int asked = 0;
    // Returning true hands over an entry, returning false means the dialog was left without one.
    // When the script runs out, the failure is recorded and false is returned, because front() on
    // an empty deque would be undefined behaviour.
    bool operator()(std::string& entered) {
        ++asked;
        EXPECT_FALSE(answers.empty()) << "asked once too often";
        if (answers.empty()) {
            return false;
        }
        const std::optional<std::string> a = answers.front();
        answers.pop_front();
        entered = a.value_or("");
        return a.has_value();
    }
};

TEST(PasswordCheck, ThreeTriesExactBytes) {
    struct Case {
        std::vector<std::optional<std::string>> answers;
        std::string active;
        int asked;
    };
    const Case cases[] = {
        {{"Geheim"}, "Geheim", 1},
        {{"geheim", "GEHEIM", "Geheim"}, "Geheim", 3}, // right on the third try
        {{"geheim", "GEHEIM", "gEHEIM"}, "", 3},       // case counts; no fourth try
        {{std::nullopt}, "", 1},                       // "Kein Paßwort" ends at once
        {{"x", std::nullopt}, "", 2},
    };
    for (const Case& c : cases) {
        ScriptedAsker ask{{c.answers.begin(), c.answers.end()}};
        // std::ref hands over this very object. A copy would use up its own answers and count its
        // own calls, leaving ask.asked at 0.
        EXPECT_EQ(RunPasswordCheck("Geheim", std::ref(ask)), c.active);
        EXPECT_EQ(ask.asked, c.asked);
    }
    // The script is empty, so even a single question would fail the test: without a stored
    // password nobody may be asked.
    ScriptedAsker none;
    EXPECT_EQ(RunPasswordCheck("", std::ref(none)), "");
    EXPECT_EQ(none.asked, 0);
}

TEST(PasswordCheck, MenuItemsFollowActiveAndStoredPassword) {
    // The active password comes first, the stored one second. Entering is offered only while a
    // stored password is not yet active, removing only once it is.
    EXPECT_EQ(PasswordMenuStateFor("a", "a").enterEnabled, false);
    EXPECT_EQ(PasswordMenuStateFor("a", "a").removeEnabled, true);
    EXPECT_EQ(PasswordMenuStateFor("", "a").enterEnabled, true);
    EXPECT_EQ(PasswordMenuStateFor("", "a").removeEnabled, false);
    EXPECT_EQ(PasswordMenuStateFor("", "").enterEnabled, false);
}

TEST(StartSwitch, OnlyTheExactSwitchAlone) {
    // The list holds the arguments without the program name, so a lone switch has the size 1.
    EXPECT_TRUE(IsReminderSwitch({"/reminder"}));
    EXPECT_FALSE(IsReminderSwitch({"/Reminder"}));
    EXPECT_FALSE(IsReminderSwitch({"/reminder", "x"}));
    EXPECT_FALSE(IsReminderSwitch({}));
    EXPECT_FALSE(IsReminderSwitch({"reminder"}));
}

class StoredPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("MIRVALO_HOME", QByteArray::fromStdString(home.Path()));
        ResetProgramFolder();
    }
    void TearDown() override {
        qunsetenv("MIRVALO_HOME");
        ResetProgramFolder();
    }
    // Builds a new object for each access, so a check after WriteStoredPassword does not go
    // through an object opened before the write.
    TIniFile Ini() const { return TIniFile(QString::fromStdString(home.File("Mirvalo.ini"))); }
    TestDir home;
};

TEST_F(StoredPasswordTest, RoundTripAndDamagedValuesMeanNoPassword) {
    EXPECT_EQ(ReadStoredPassword(), "");
    WriteStoredPassword("M\xFCller|1");
    // The password has 8 bytes but its stored form has 33 characters, so this check would fail if
    // the plain text were written.
    EXPECT_EQ(Ini().ReadString("Safety", "Passwd", "").size(), 33);
    EXPECT_EQ(ReadStoredPassword(), "M\xFCller|1");
    WriteStoredPassword("");
    // The default x tells an emptied key from a missing one: a missing key would return x here.
    EXPECT_EQ(Ini().ReadString("Safety", "Passwd", "x"), "");
    for (const char* damaged : {"abc", "0123456789012345678901234567890123", "#################################"}) {
        Ini().WriteString("Safety", "Passwd", damaged);
        const std::string pw = ReadStoredPassword(); // never throws
        // A damaged value may still turn into some text, so only its length is bounded here. The
        // exact result is checked below for the too short abc.
        EXPECT_LE(pw.size(), 16u) << damaged;
    }
    Ini().WriteString("Safety", "Passwd", "abc");
    EXPECT_EQ(ReadStoredPassword(), "");
    EXPECT_EQ(StartDatabaseFolder(""), home.Path());
    EXPECT_EQ(StartDatabaseFolder("  "), home.Path());
    EXPECT_EQ(StartDatabaseFolder("/daten"), "/daten/");
}

class ReencipherTest : public StoreTest {
protected:
    // Builds a record as the given password would leave it: the check value in Secret marks whose
    // record it is. An empty memo stays empty instead of being enciphered. The result is the
    // record number used by Read and KalLine.
    int AddSecret(const std::string& text, const std::string& memo, const std::string& password) {
        return AddOn(12, 5, 2026, "", [&](TKalRec& r) {
            r.Secret = CheckValue(password);
            r.Text = EncipherText(text, password);
            r.Memo = memo.empty() ? "" : EncipherText(memo, password);
        });
    }
    TKalRec Read(int recNo) {
        TKalRec r;
        r.RecNo = recNo;
        // This has to be EXPECT, since ASSERT returns without a value and cannot be used in a
        // function that returns a record.
        EXPECT_TRUE(db.ReadTermin(r));
        return r;
    }
    // Joins the contents of all four database files, so one comparison shows whether any byte
    // differs.
    std::string Files() { return Ids() + Kal() + Memo() + ReadFile(dir.File("kontakte.db")); }
};

TEST_F(ReencipherTest, ChangeMovesOnlyTheOldPasswordsRecords) {
    const std::string longText(60, 'x');
    const int a = AddSecret("Bank", "PIN\r\n1234", "alt");
    const int b = AddSecret(longText, "", "alt");
    const int third = AddSecret("Fremd", "anderes", "drittes");
    const int plain = AddOn(12, 5, 2026, "offen");
    const std::string thirdBefore = KalLine(third);
    const std::string plainBefore = KalLine(plain);

    // Only a and b carry the check value of alt, hence 2 selected out of 4 records. The third
    // password's record and the plain one must keep their raw lines.
    const ReencipherResult r = ReencipherAppointments(db, "alt", "neu");
    EXPECT_TRUE(r.Ok()) << r.error.toStdString();
    EXPECT_EQ(r.selected, 2);
    EXPECT_EQ(r.changed, 2);
    const TKalRec ra = Read(a);
    EXPECT_EQ(ra.Secret.view(), CheckValue("neu"));
    EXPECT_EQ(DecipherText(ra.Text, "neu"), "Bank");
    EXPECT_EQ(DecipherText(ra.Memo, "neu"), "PIN\r\n1234");
    EXPECT_EQ(DecipherText(Read(b).Text, "neu"), longText);
    EXPECT_EQ(KalLine(third), thirdBefore);
    EXPECT_EQ(KalLine(plain), plainBefore);
    EXPECT_EQ(DecipherText(Read(third).Memo, "drittes"), "anderes");
    EXPECT_FALSE(FileExists(dir.File("kalender.db.umschl")));

    // Removing: the records become plain, the third password's stay.
    EXPECT_TRUE(ReencipherAppointments(db, "neu", "").Ok());
    // An empty new password means storing in plain form: Secret is cleared and the texts are
    // readable without deciphering.
    const TKalRec plainA = Read(a);
    EXPECT_EQ(plainA.Secret, "");
    EXPECT_EQ(plainA.Text, "Bank");
    EXPECT_EQ(plainA.Memo, "PIN\r\n1234");
    EXPECT_EQ(Read(b).Text.view(), longText);
    EXPECT_EQ(KalLine(third), thirdBefore);
}

TEST_F(ReencipherTest, AFailedWriteRestoresEveryFileAndIsReported) {
    AddSecret("Eins", "Memo eins", "alt");
    AddSecret("Zwei",
              "Memo zwei ist etwas laenger als achtzig Zeichen, damit die Kette waechst und sich "
              "der Memo-Bestand veraendert.",
              "alt");
    AddSecret("Drei", "", "alt");
    const std::string before = Files();
    int writes = 0;
    const ReencipherResult r = ReencipherAppointments(db, "alt", "neu", [&](TDataBase& staged, TKalRec& rec) {
        // The counter rises before the comparison, so calls 1 and 2 reach UpdateTermin on the
        // staged database. Call 3 stops at the && and reports failure without writing.
        return ++writes != 3 && staged.UpdateTermin(rec); // the last write fails after two succeeded
    });
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.restored);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(r.error.contains("1 von 3")) << r.error.toStdString();
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(db.IsOpen());
    // Reads through the same db object, so it must still work on the restored files after the
    // failure. Records are numbered from 1, which makes Zwei number 2.
    EXPECT_EQ(DecipherText(Read(2).Memo, "alt").substr(0, 9), "Memo zwei");
    EXPECT_FALSE(FileExists(dir.File("memo.db.umschl")));
}

} // namespace
} // namespace mirvalo::test
