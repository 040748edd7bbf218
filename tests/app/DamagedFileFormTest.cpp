// A data file the database refuses to open (a record out of place, a torn last
// record): the main window offers the newest automatic copy back or a repair,
// at start and after a change of directory; and interrupted rebuilds another
// program left, which this one mends while it writes, are told at once.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "platform/Paths.h"
#include "store/RecordFormat.h"
#include "support/CoreRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class DamagedFile : public ProgramTest {
protected:
    // A database in the program folder with n appointments (each with a memo).
    void MakeDatabase(int n) {
        auto form = std::make_unique<TMainForm>();
        ASSERT_FALSE(form->ConnectFailed());
        for (int i = 0; i < n; ++i) {
            TKalRec r = MakeRec(1 + i, 12, 2026);
            r.Memo = "Notiz " + std::to_string(i);
            form->DataBase().AddTermin(r);
        }
    }
    // "Datenbasis sichern" at 15.12.2026 09:30:05: the copy has that suffix.
    void BackUp() {
        Clock::Fix(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
        auto form = std::make_unique<TMainForm>();
        dialogs.Answer(mrOk);
        form->MenuDBsaveClick();
    }
    std::string Db(const std::string& name) const { return ReadFile(home.File(name)); }
    std::string Saved(const std::string& name) const { return ReadFile(home.File("DB_SAVE/" + name)); }
    const DialogRequest* Offer() const {
        for (const DialogRequest& r : dialogs.Requests()) {
            if (r.caption == "Datenbank beschädigt") {
                return &r;
            }
        }
        return nullptr;
    }
    static QStringList Buttons(const DialogRequest& r) {
        QStringList names;
        for (const DialogButton& b : r.buttons) {
            names << b.caption;
        }
        return names;
    }
};

} // namespace

TEST_F(DamagedFile, AtStartTheNewestCopyIsOfferedAndTakenBackThroughTheSwitch) {
    MakeDatabase(3);
    BackUp();
    // An older copy that must not be chosen, and one newer but itself damaged.
    WriteFile(home.File("DB_SAVE/kalender.db_261214080000"), KalHeader());
    WriteFile(home.File("DB_SAVE/kalender.db_261215100000"), KalHeader() + "kaputt");
    std::string kal = Db("kalender.db");
    const std::string atBackup = kal;
    kal.insert(static_cast<std::size_t>(2 * kKalRecLen), "x"); // one byte inserted at record 2
    WriteFile(home.File("kalender.db"), kal);

    Clock::Fix(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    dialogs.Answer(mrYes); // "Sicherung zurückholen"
    dialogs.Answer(mrOk);
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    const DialogRequest* offer = Offer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(Buttons(*offer), (QStringList{"Sicherung zurückholen", "Reparieren", "Abbrechen"}));
    EXPECT_TRUE(offer->text.contains("Datensatz 2 (ab Byte 432)")) << offer->text.toStdString();
    EXPECT_TRUE(offer->text.contains("vom 15.12.2026 09:30:05")) << offer->text.toStdString();
    EXPECT_TRUE(dialogs.Last().text.startsWith("Die Datenbasis wurde aus der Sicherung vom 15.12.2026 09:30:05 "
                                               "zurückgeholt."))
        << dialogs.Last().text.toStdString();

    for (const char* name : {"kalender.db", "memo.db", "kontakte.db", "next_id.db"}) {
        EXPECT_EQ(Db(name), Saved(std::string(name) + "_261215093005")) << name;
    }
    EXPECT_EQ(Db("kalender.db"), atBackup);
    EXPECT_EQ(Saved("kalender.db_vor_Wiederherstellung_261216080000"), kal);
    EXPECT_FALSE(DirectoryExists(home.Path() + ".mirvalo-umbau"));
    TKalRec r;
    r.RecNo = 3;
    ASSERT_TRUE(form.DataBase().ReadTermin(r));
    EXPECT_EQ(r.Memo, "Notiz 2");
}

TEST_F(DamagedFile, ATornLastRecordIsReportedAndTheRepairKeepsEveryWholeRecord) {
    MakeDatabase(3);
    const std::string whole = Db("kalender.db");
    const std::string torn = whole + whole.substr(kKalRecLen, 100); // an append cut off after 100 bytes
    WriteFile(home.File("kalender.db"), torn);

    // Declined: the program ends with the message, nothing written.
    dialogs.Answer(mrCancel);
    dialogs.Answer(mrOk);
    {
        TMainForm declined;
        EXPECT_TRUE(declined.ConnectFailed());
        EXPECT_TRUE(dialogs.Last().text.startsWith("Mirvalo kann nicht starten:")) << dialogs.Last().text.toStdString();
    }
    EXPECT_EQ(Db("kalender.db"), torn);
    const DialogRequest* offer = Offer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(Buttons(*offer), (QStringList{"Reparieren", "Abbrechen"})); // no copy to take back
    EXPECT_TRUE(offer->text.contains("nach Datensatz 3 stehen nur 100 von 216 Bytes")) << offer->text.toStdString();
    EXPECT_TRUE(offer->text.contains("keine vollständige Sicherung")) << offer->text.toStdString();

    dialogs.Answer(mrRetry);
    dialogs.Answer(mrOk);
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    EXPECT_EQ(Db("kalender.db"), whole);
    EXPECT_TRUE(dialogs.Last().text.startsWith("Die Datei kalender.db wurde repariert: 3 vollständige Datensätze"))
        << dialogs.Last().text.toStdString();
    const QStringList kept =
        QDir(QString::fromStdString(home.File("DB_SAVE"))).entryList({"kalender.db_beschaedigt_*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Saved(kept[0].toStdString()), torn);
}

TEST_F(DamagedFile, AfterWechselnTheSameOfferIsMade) {
    MakeDatabase(1);
    const std::string other = home.Path() + "andere/";
    QDir().mkpath(QString::fromStdString(other));
    {
        TDataBase db;
        db.SetDirectory(other);
        ASSERT_TRUE(db.Open(0));
        TKalRec r = MakeRec(3, 1, 2027);
        r.Memo = std::string(200, 'm');
        db.AddTermin(r);
    }
    const std::string memo = ReadFile(other + "memo.db");
    const std::string garbage = memo.substr(0, kMemoRecLen) + "Müll" + memo.substr(kMemoRecLen);
    WriteFile(other + "memo.db", garbage);

    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    dialogs.Answer(mrCancel); // the offer
    dialogs.Answer(mrOk);     // the failed connect
    EXPECT_FALSE(form.SwitchDatabase(other));
    ASSERT_NE(Offer(), nullptr);
    EXPECT_TRUE(Offer()->text.contains("\"memo.db\" ist beschädigt")) << Offer()->text.toStdString();
    EXPECT_EQ(ReadFile(other + "memo.db"), garbage);

    dialogs.Answer(mrRetry);
    dialogs.Answer(mrOk);
    EXPECT_TRUE(form.SwitchDatabase(other));
    EXPECT_EQ(ReadFile(other + "memo.db"), memo);
    TKalRec r;
    r.RecNo = 1;
    ASSERT_TRUE(form.DataBase().ReadTermin(r));
    EXPECT_EQ(r.Memo, std::string(200, 'm'));
}

TEST_F(DamagedFile, ARebuildAnotherProgramLeftIsToldWhenThisOneMendsIt) {
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    TKalRec first = MakeRec(1, 12, 2026);
    form.DataBase().AddTermin(first);
    // Another program's import died after it had begun the switch.
    const std::string folder = home.Path() + ".mirvalo-umbau/";
    {
        QDir().mkpath(QString::fromStdString(folder + "neu"));
        QDir().mkpath(QString::fromStdString(folder + "alt"));
        TDataBase staged;
        staged.SetDirectory(folder + "neu/");
        ASSERT_TRUE(staged.Open(0));
        TKalRec r = MakeRec(2, 12, 2026);
        staged.AddTermin(r);
    }
    WriteFile(folder + "umbau.txt", "MIRVALO-UMBAU\nphase=switch\ncommand=Import\n");

    const std::size_t before = dialogs.Requests().size();
    dialogs.Answer(mrOk);
    TKalRec added = MakeRec(3, 12, 2026);
    form.DataBase().AddTermin(added);             // follows the rebuild, then adds to the new files
    EXPECT_EQ(dialogs.Requests().size(), before); // not in the middle of the write
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.Requests().size() > before; }, 5000));
    EXPECT_TRUE(dialogs.Last().text.contains("„Import“")) << dialogs.Last().text.toStdString();
    EXPECT_TRUE(dialogs.Last().text.contains("zu Ende geführt")) << dialogs.Last().text.toStdString();
    EXPECT_EQ(form.DataBase().KalRecordCount(), 3); // header, the import's one, the new one

    // Told once: later writes and an open have nothing more to tell.
    TKalRec again = MakeRec(4, 12, 2026);
    form.DataBase().AddTermin(again);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Requests().size(), before + 1);
}
