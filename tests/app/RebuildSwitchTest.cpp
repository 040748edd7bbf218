// The switch of a rebuild from the old database to the staged one, and what an
// open makes of a switch that a crash interrupted; a second program on the same
// directory follows a rebuild instead of writing into the replaced files.
#include "app/DbMaintenance.h"
#include "platform/Paths.h"
#include "store/DbSwitch.h"
#include "store/RecordCheck.h"
#include "store/StoreFixture.h"

#include <QDir>
#include <cstdio>
#include <sys/stat.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class RebuildSwitch : public StoreTest {
protected:
    // A second database in staging holding one appointment "neu".
    void Stage(const std::string& staging) {
        QDir().mkpath(QString::fromStdString(staging));
        TDataBase staged;
        staged.SetDirectory(staging);
        ASSERT_TRUE(staged.Open(0));
        TKalRec r = Appointment("neu", "Notiz neu");
        staged.AddTermin(r);
    }
    std::string Folder() const { return dir.Path() + ".mirvalo-umbau/"; }
    void Intent(const std::string& phase, const std::string& extra = {}) {
        WriteFile(Folder() + "umbau.txt", "MIRVALO-UMBAU\nphase=" + phase + "\ncommand=Import\n" + extra);
    }
    std::string FirstText() {
        TKalRec r;
        r.RecNo = 1;
        EXPECT_TRUE(db.ReadTermin(r));
        return r.Text;
    }
};

TEST_F(RebuildSwitch, ASwitchInterruptedHalfWayIsFinishedAtTheNextOpen) {
    AddOn(1, 1, 2026, "alt");
    db.Close();
    Stage(Folder() + "neu/");
    QDir().mkpath(QString::fromStdString(Folder() + "alt/"));
    Intent("switch");
    // kalender.db moved over, memo.db's old file moved aside, the rest not begun.
    std::rename(dir.File("kalender.db").c_str(), (Folder() + "alt/kalender.db").c_str());
    std::rename((Folder() + "neu/kalender.db").c_str(), dir.File("kalender.db").c_str());
    std::rename(dir.File("memo.db").c_str(), (Folder() + "alt/memo.db").c_str());

    ASSERT_TRUE(db.Open(5000));
    EXPECT_EQ(FirstText(), "neu");
    TKalRec r;
    r.RecNo = 1;
    ASSERT_TRUE(db.ReadTermin(r));
    EXPECT_EQ(r.Memo, "Notiz neu");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Folder())));
    const auto recoveries = db.TakeRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, RebuildRecovery::Kind::Finished);
    EXPECT_TRUE(SettleRecovery(recoveries[0]).contains("zu Ende geführt"));
}

TEST_F(RebuildSwitch, ARebuildInterruptedBeforeTheSwitchIsRolledBack) {
    AddOn(1, 1, 2026, "alt");
    const std::string before = Kal() + Memo() + Ids();
    db.Close();
    Stage(Folder() + "neu/");
    Intent("build");
    ASSERT_TRUE(db.Open(5000));
    EXPECT_EQ(FirstText(), "alt");
    EXPECT_EQ(Kal() + Memo() + Ids(), before);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Folder())));
    const auto recoveries = db.TakeRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, RebuildRecovery::Kind::RolledBack);
    EXPECT_TRUE(SettleRecovery(recoveries[0]).contains("zurückgenommen"));
}

TEST_F(RebuildSwitch, AReorganisationKeepsTheFilesModesAndLeavesNoTraces) {
    AddOn(1, 1, 2026, "bleibt");
    AddOn(2, 1, 2026, "weg", [](TKalRec& r) { r.State = 'L'; });
    ::chmod(dir.File("kalender.db").c_str(), 0600);
    const RebuildResult r = ReorganiseDatabase(db, dir.Path() + "DB_SAVE", Clock::Now());
    ASSERT_EQ(r.step, RebuildStep::Done) << r.detail;
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("kalender.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FirstText(), "bleibt");
    EXPECT_EQ(db.KalRecordCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Folder())));
}

TEST_F(RebuildSwitch, ASecondProgramFollowsTheRebuildAndNeverWritesIntoTheOldFiles) {
    AddOn(1, 1, 2026, "weg", [](TKalRec& r) { r.State = 'L'; });
    const int kept = AddOn(2, 1, 2026, "bleibt");
    TDataBase other;
    other.SetDirectory(dir.Path());
    ASSERT_TRUE(other.Open(5000));

    ASSERT_EQ(ReorganiseDatabase(db, dir.Path() + "DB_SAVE", Clock::Now()).step, RebuildStep::Done);

    // A change by the old record number would hit another record now: refused.
    TKalRec stale = Appointment("geändert");
    stale.RecNo = kept;
    EXPECT_FALSE(other.UpdateTermin(stale));
    EXPECT_EQ(FirstText(), "bleibt");
    // A new appointment lands in the new files, where the first program sees it.
    TKalRec added = Appointment("von nebenan", "Notiz von nebenan");
    other.AddTermin(added);
    TKalRec seen;
    seen.RecNo = added.RecNo;
    ASSERT_TRUE(db.ReadTermin(seen));
    EXPECT_EQ(seen.Text, "von nebenan");
    EXPECT_EQ(seen.Memo, "Notiz von nebenan");
    EXPECT_EQ(db.KalRecordCount(), 3);
}

} // namespace

// A next_id.db from an old copy would give an existing KALID, and the new
// appointment's memo would join another's chain: the open raises the counters.
TEST_F(RebuildSwitch, CountersBelowTheStoredIdsAreRaisedAtOpenWithANotice) {
    TKalRec first = Appointment("eins", "Notiz eins");
    db.AddTermin(first);
    TKalRec second = Appointment("zwei", "Notiz zwei");
    second.KontId = 7; // a link to a contact counts as a given KONTID
    db.AddTermin(second);
    const std::string old = Ids();
    db.Close();
    std::string low = old;
    low.replace(46, 6, "000001");
    low.replace(53, 6, "000001");
    low.replace(60, 6, "000001");
    WriteFile(dir.File("next_id.db"), low);

    ASSERT_TRUE(db.Open(5000));
    const auto notices = db.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("KALID von 000001 auf 000003"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("KONTID von 000001 auf 000008"), std::string::npos) << notices[0];
    TKalRec third = Appointment("drei", "Notiz drei");
    db.AddTermin(third);
    EXPECT_EQ(third.KalId, 3);
    TKalRec back;
    back.RecNo = 1;
    ASSERT_TRUE(db.ReadTermin(back));
    EXPECT_EQ(back.Memo, "Notiz eins");
    // A second open finds nothing to raise.
    ASSERT_TRUE(db.Open(5000));
    EXPECT_TRUE(db.TakeNotices().empty());
}

// One byte inserted into record 5 of 28: the open refuses the file and writes
// nothing; the repair keeps the 27 records that are still whole.
TEST_F(RebuildSwitch, ADamagedFileIsRefusedAndTheRepairKeepsEveryWholeRecord) {
    for (int i = 1; i <= 28; ++i) {
        AddOn(i, 1, 2026, "Termin " + std::to_string(i));
    }
    db.Close();
    std::string kal = Kal();
    kal.insert(static_cast<std::size_t>(5) * kKalRecLen + 20, "x");
    WriteFile(dir.File("kalender.db"), kal);
    bool refused = false;
    try {
        db.Open(5000);
    } catch (const DamagedFileError& e) {
        refused = true;
        EXPECT_NE(e.GermanMessage().find("Datensatz 5"), std::string::npos) << e.GermanMessage();
        EXPECT_EQ(e.RecLen(), kKalRecLen);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(Kal(), kal) << "nothing is written into a damaged file";

    EXPECT_EQ(RepairRecords(dir.File("kalender.db"), kKalRecLen, dir.File("kalender.db_beschaedigt")), 27);
    EXPECT_EQ(ReadFile(dir.File("kalender.db_beschaedigt")), kal);
    ASSERT_TRUE(db.Open(5000));
    EXPECT_EQ(db.KalRecordCount(), 28);
    EXPECT_EQ(FirstText(), "Termin 1");
    TKalRec sixth;
    sixth.RecNo = 5;
    ASSERT_TRUE(db.ReadTermin(sixth));
    EXPECT_EQ(sixth.Text, "Termin 6");
}
