/*
 * Runs whole-database commands (export, import, emptying, reorganisation) against a small real
 * database in a temporary directory and compares the files on disk before and after. Each test
 * fills the database through the store, may write or damage exchange files or restrict the file
 * system, then calls one command and checks the step at which it ended. A rebuild reads its input
 * first, then copies the old files aside, then rebuilds, so the expected step tells how far it
 * got: NotRead, NoCopy, Restored or Done. The fixture's fixed clock decides the suffix of every
 * backup copy. Limits on file size or directory access sit in inner blocks, because they must be
 * gone before the results are read.
 */
#include "app/DbMaintenance.h"
#include "platform/Paths.h"
#include "store/ExportFormat.h"
#include "store/StoreFixture.h"
#include "support/CoreFileFaults.h"
#include "support/CoreRecords.h"

#include <QDir>
#include <functional>
#include <optional>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// The four database files as bytes, to prove a failed command changed nothing.
struct Snapshot {
    // In the order Files() reads them: 0 next_id.db, 1 kalender.db, 2 memo.db, 3 kontakte.db.
    // Tests that compare a backup copy with one entry rely on these positions.
    std::string files[4];
    bool operator==(const Snapshot&) const = default;
};

} // namespace

// Database of StoreTest plus a separate exchange directory and the path for backup copies. The
// tests run at a fixed time, so file names with a time stamp can be written out literally.
class Maintenance : public StoreTest {
protected:
    // The base class goes first, since the backup path is built from the directory it sets up. The
    // backup folder is only named here and not created: one test checks that a refused import does
    // not make it.
    void SetUp() override {
        StoreTest::SetUp();
        Clock::Fix(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5)));
        backup = dir.Path() + "DB_SAVE";
        QDir().mkdir(QString::fromStdString(exchange.Path() + "in"));
    }

    // Reads whole files, so two snapshots are equal only if headers, counters and record order
    // agree as well, not just the appointments a query would return.
    Snapshot Files() const {
        Snapshot s;
        int i = 0;
        for (const char* name : {"next_id.db", "kalender.db", "memo.db", "kontakte.db"}) {
            s.files[i++] = ReadFile(dir.File(name));
        }
        return s;
    }

    // Two appointments (one marked for deletion, with memos and a contact link)
    // and two contacts (one deleted).
    void Fill() {
        // \xE4 is a single byte that is not valid UTF-8 before a field separator. Import refuses
        // such bytes, so the round trip succeeds only if the export converts the text.
        AddOn(24, 12, 0, "Weihnachten \xE4", [](TKalRec& r) {
            r.Memo = "Zeile 1\r\nZeile 2";
            // Links to the contact "Neu" added below, which carries the same id. Later tests
            // follow this link through import and reorganisation.
            r.KontId = 2;
        });
        // State 'L' marks the record for deletion while it stays in the file. An export with
        // ExportMode::All still writes it; a reorganisation drops it.
        AddOn(1, 2, 2026, "weg", [](TKalRec& r) {
            r.State = 'L';
            r.Memo = std::string(170, 'x');
        });
        AddOn(3, 0, 0, "monatlich", [](TKalRec& r) { r.Time = "     "; });
        TKontakteRec a;
        a.Name = "Alt";
        a.State = 'L';
        a.KontId = 1;
        a.Memo = "alt";
        TKontakteRec b;
        b.Name = "Neu";
        b.KontId = 2;
        // Both contacts arrive with their ids already set, 1 for the deleted one and 2 for the
        // active one, so the tests can name them by number.
        db.AddKontakt(a);
        db.AddKontakt(b);
        db.RepairKontId();
    }

    // Writes both exchange files and returns the text of Kalender.exp; callers read Kontakte.exp
    // themselves. The folder needs its trailing separator because the names are appended directly.
    // A negative count means failure. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::string ExportTo(const std::string& folder) {
        std::string error;
        EXPECT_GE(WriteAppointmentExport(db, folder + "Kalender.exp", ExportMode::All, error), 0) << error;
        EXPECT_GE(WriteContactExport(db, folder + "Kontakte.exp", ExportMode::All, error), 0) << error;
        return ReadFile(folder + "Kalender.exp");
    }

    // Lies apart from the database directory, so exchange files do not mix with the database
    // files, and a backup can still be written here when the database directory is read-only.
    TestDir exchange;
    std::string backup;
};

TEST_F(Maintenance, BackupSuffixIsTheTimeStamp) {
    // Two digits each for year, month, day, hour, minute and second: 15 March 2024, 14:30:05 gives
    // 24 03 15 14 30 05.
    EXPECT_EQ(BackupSuffix(Clock::Now()), "_240315143005");
}

TEST_F(Maintenance, ExportImportExportIsIdenticalApartFromKalId) {
    // Ids that differ from those the import gives.
    for (int i = 0; i < 5; ++i) {
        // Uses up ids 1 to 5, so Fill's appointments get 6 to 8, while the import numbers them 1
        // to 3. Without the gap the two exports could be equal and would not show that ids are
        // given anew.
        db.NextKalId();
    }
    Fill();
    // Gives record 1 an acknowledged state with date and modifier, so that these fields are filled
    // and take part in the round trip. RecNo selects the record to read, and the changed copy is
    // handed back for writing.
    db.SetTerminState([&] {
        TKalRec r;
        r.RecNo = 1;
        db.ReadTermin(r);
        r.State = 'Q';
        r.AckDate = "15.03.2024 14:30";
        r.Modifier = "SYSTEM";
        return r;
    }());
    const std::string in = exchange.Path() + "in/";
    const std::string first = ExportTo(in);
    const std::string contactsFirst = ReadFile(in + "Kontakte.exp");
    // Added after the export, so it is in the database but not in the files. The import replaces
    // rather than merges, which is why 3 appointments are expected and not 4.
    AddOn(9, 9, 2029, "kommt weg");

    const RebuildResult r = ImportDatabase(db, in, backup, Clock::Now());
    ASSERT_EQ(r.step, RebuildStep::Done) << r.detail;
    // Counts the records marked for deletion too: an import keeps them with their state, and only
    // a reorganisation purges them.
    EXPECT_EQ(r.termine, 3);
    EXPECT_EQ(r.kontakte, 2);
    EXPECT_EQ(r.copy.suffix, "_240315143005");
    EXPECT_TRUE(FileExists(backup + "/kalender.db_240315143005"));

    const std::string out = exchange.Path();
    const std::string second = ExportTo(out);
    EXPECT_EQ(ReadFile(out + "Kontakte.exp"), contactsFirst) << "contacts keep their KontId";
    // Field 15 (KalId) aside, every line is the same.
    const auto withoutKalId = [](const std::string& file) {
        std::string result;
        std::size_t start = 0;
        // Takes one line per turn. The step of 2 passes over the CR LF, and text after the last
        // line end would be ignored.
        for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = file.substr(start, end - start);
            std::size_t p = 0;
            // Fields are counted from 0. After 15 bars p stands on the first character of field
            // 15, and the erase below removes the text up to the next bar but keeps the bar:
            // "|7|1|||||" becomes "|7||||||". The other fields keep their places.
            for (int i = 0; i < 15; ++i) {
                p = line.find('|', p) + 1;
            }
            line.erase(p, line.find('|', p) - p);
            result += line + "\n";
        }
        return result;
    };
    EXPECT_EQ(withoutKalId(second), withoutKalId(first));
    // Guards the comparison above: the ids really did change, so leaving out field 15 was needed
    // and hid nothing else.
    EXPECT_NE(second, first);
    // Three six-digit counters with two bars make 20 characters. Three appointments numbered from
    // 1 leave 4 as the next id, and the highest contact id 2 leaves 3.
    EXPECT_EQ(Ids().substr(46, 20), "000004|000003|000004") << "counters follow the largest ids";
}

TEST_F(Maintenance, ImportFromBadFilesLeavesTheDatabaseByteIdentical) {
    Fill();
    const std::string good = ExportTo(exchange.Path());
    const std::string goodContacts = ReadFile(exchange.Path() + "Kontakte.exp");
    const Snapshot before = Files();
    // The first export line with its CR LF, used as a valid line to build damaged ones from. The 2
    // covers the line end.
    const std::string line = good.substr(0, good.find("\r\n") + 2);

    struct Case {
        const char* what;
        std::string kalender; // empty = no file
        std::string kontakte;
    };
    // Each case spoils one of the two files and leaves the other good, so the refusal can come
    // only from the named damage. The short line is followed by a valid one, so damage in mid-file
    // must be noticed too. The misplaced bar splits the time "09:30" in two and shifts the fields
    // behind it.
    const Case cases[] = {
        {"no Kalender.exp", "", goodContacts},
        {"no Kontakte.exp", good, ""},
        {"short line", good + "1|2|3|\r\n" + line, goodContacts},
        {"extra field", good + line.substr(0, line.size() - 2) + "x|\r\n", goodContacts},
        {"bar in the wrong place", good + "1|2|2024|09:|30|0|0|0||3|1|A|E|T|M|0|0||||\r\n", goodContacts},
        {"bare LF inside a memo",
         good.substr(0, good.find("Zeile 1") + 7) + "\n" + good.substr(good.find("Zeile 1") + 7), goodContacts},
        {"invalid UTF-8", good + "1|2|2024||0|0|0||0|0|A|E|\xFC|||0||||\r\n", goodContacts},
        {"damaged contact", good, goodContacts + "x|\r\n"},
        {"50 MB of garbage", good + std::string(50u << 20, 'x') + "\r\n", goodContacts},
    };
    for (const Case& c : cases) {
        const std::string folder = exchange.Path() + "case/";
        // The folder is made anew for each case. Otherwise a file from the case before would stand
        // in for the one that is meant to be absent.
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkdir(QString::fromStdString(folder));
        if (!c.kalender.empty()) {
            WriteFile(folder + "Kalender.exp", c.kalender);
        }
        if (!c.kontakte.empty()) {
            WriteFile(folder + "Kontakte.exp", c.kontakte);
        }
        const RebuildResult r = ImportDatabase(db, folder, backup, Clock::Now());
        EXPECT_EQ(r.step, RebuildStep::NotRead) << c.what;
        // The detail is what the user gets to read, so a refusal without a reason counts as a
        // failure too.
        EXPECT_FALSE(r.detail.empty()) << c.what;
        EXPECT_TRUE(Files() == before) << c.what;
    }
    // A directory where the file should be.
    const std::string folder = exchange.Path() + "dir/";
    // mkpath makes a folder named Kalender.exp: the name exists, but it cannot be read as a file.
    QDir().mkpath(QString::fromStdString(folder + "Kalender.exp"));
    WriteFile(folder + "Kontakte.exp", goodContacts);
    EXPECT_EQ(ImportDatabase(db, folder, backup, Clock::Now()).step, RebuildStep::NotRead);
    EXPECT_TRUE(Files() == before);
    EXPECT_FALSE(DirectoryExists(backup)) << "nothing was copied aside for input that was never usable";
}

TEST_F(Maintenance, ALowerCaseExportFileFromAnotherSystemIsImported) {
    Fill();
    ExportTo(exchange.Path());
    // On a file system that distinguishes case, the usual name no longer exists after this, so the
    // import has to find the file whatever its case.
    QFile::rename(QString::fromStdString(exchange.File("Kalender.exp")),
                  QString::fromStdString(exchange.File("kalender.exp")));
    const RebuildResult r = ImportDatabase(db, exchange.Path(), backup, Clock::Now());
    EXPECT_EQ(r.step, RebuildStep::Done) << r.detail;
    EXPECT_EQ(r.termine, 3);
}

// Checks the way back: the old files are already copied aside and the rebuild has begun when
// writing fails, so the copies must be put back and the database opened again.
TEST_F(Maintenance, AFullDiskDuringTheRebuildRestoresTheDatabase) {
    // Many more appointments in the files than in the database: the rebuilt
    // kalender.db outgrows the limit that the copy of the old one stays within.
    AddOn(1, 1, 2026, "eins");
    std::string lines;
    for (int i = 0; i < 50; ++i) {
        lines += "1|1|2026||0|0|0||0|0|A|E|Termin|Memo|0|0|||||\r\n";
    }
    WriteFile(exchange.File("Kalender.exp"), lines);
    // An empty file is valid input with no contacts, unlike an absent one, which would end the
    // import at NotRead before anything is rebuilt.
    WriteFile(exchange.File("Kontakte.exp"), "");
    const Snapshot before = Files();
    RebuildResult r;
    {
        // Applies to each file written while it lives. The block ends it before the snapshot and
        // the reads below, which are to run under normal conditions.
        FileSizeLimit limit(4096);
        r = ImportDatabase(db, exchange.Path(), backup, Clock::Now());
    }
    EXPECT_EQ(r.step, RebuildStep::Restored) << r.detail;
    EXPECT_NE(r.detail.find("kalender.db"), std::string::npos) << r.detail;
    EXPECT_TRUE(Files() == before);
    EXPECT_TRUE(db.IsOpen());
    // Reading a record shows that the restored database is usable through the same object, not
    // merely that its bytes are back.
    TKalRec rec;
    rec.RecNo = 1;
    EXPECT_TRUE(db.ReadTermin(rec));
    EXPECT_EQ(rec.Text, "eins");
}

TEST_F(Maintenance, AFullDiskDuringAnExportLeavesNoFileBehind) {
    for (int i = 0; i < 40; ++i) {
        AddOn(1, 1, 2026, "Termin");
    }
    std::string error;
    int n = 0;
    {
        // Forty lines do not fit into 1000 bytes, so the export breaks off partway. Neither the
        // final name nor the .part file it was writing may remain.
        FileSizeLimit limit(1000);
        n = WriteAppointmentExport(db, exchange.File("Kalender.exp"), ExportMode::All, error);
    }
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(FileExists(exchange.File("Kalender.exp")));
    EXPECT_FALSE(FileExists(exchange.File("Kalender.exp.part")));
}

TEST_F(Maintenance, AnExportThatFailsHalfwayLeavesNoMismatchedPair) {
    AddOn(1, 1, 2026, "Termin");
    TKontakteRec big;
    big.Name = "Viel";
    big.Memo = std::string(3000, 'm');
    db.AddKontakt(big);
    WriteFile(exchange.File("Kontakte.exp"), "von einem früheren Export\r\n");
    std::string error;
    ExportCounts counts;
    {
        // The single appointment fits into 2000 bytes, but the contact with its memo of 3000
        // characters does not. The first file can therefore be written and the second cannot.
        FileSizeLimit limit(2000);
        counts = ExportDatabase(db, exchange.Path(), error);
    }
    EXPECT_EQ(counts.termine, -1);
    EXPECT_FALSE(error.empty());
    // A new Kalender.exp beside the contacts of an earlier export would look like a matching pair
    // and could be imported as one.
    EXPECT_FALSE(FileExists(exchange.File("Kalender.exp")));
    EXPECT_FALSE(FileExists(exchange.File("Kontakte.exp.part")));

    // The same export without the limit succeeds, so the failed one left nothing in the folder or
    // the database that blocks a retry.
    counts = ExportDatabase(db, exchange.Path(), error);
    EXPECT_EQ(counts.termine, 1);
    EXPECT_EQ(counts.kontakte, 1);
}

TEST_F(Maintenance, AnExportWhoseSecondFileFailsLeavesTheEarlierPairByteIdentical) {
    AddOn(1, 1, 2026, "Termin");
    TKontakteRec big;
    big.Name = "Viel";
    big.Memo = std::string(3000, 'm');
    db.AddKontakt(big);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> prepare; // the folder already holds an earlier export
        rlim_t limit;                                    // per-file size limit while exporting
    };
    const Case cases[] = {
        // Kontakte.exp cannot be written whole (a full disk): Kalender.exp is complete by then.
        {"second file cannot be written",
         [](const std::string& folder) {
             WriteFile(folder + "Kalender.exp", "1|1|2020||0|0|0||0|0|A|E|alt||0|1|||||\r\n");
             WriteFile(folder + "Kontakte.exp", "Alt|||||||||||||1|||A|\r\n");
         },
         2000},
        // Kontakte.exp cannot be put in place (a folder of that name) after Kalender.exp was.
        {"second file cannot be renamed",
         [](const std::string& folder) {
             WriteFile(folder + "Kalender.exp", "1|1|2020||0|0|0||0|0|A|E|alt||0|1|||||\r\n");
             // The inner folder keeps Kontakte.exp from being empty, so removing it as an empty
             // directory cannot clear the way either.
             QDir().mkpath(QString::fromStdString(folder + "Kontakte.exp/drin"));
         },
         RLIM_INFINITY},
    };
    for (const Case& c : cases) {
        TestDir out;
        c.prepare(out.Path());
        // Hidden entries are listed as well, so a leftover temporary or saved file shows up even
        // if its name begins with a dot.
        const QStringList before =
            QDir(QString::fromStdString(out.Path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const std::string kalender = ReadFile(out.File("Kalender.exp"));
        // Stays empty where there is no earlier contact file to read; the listing alone then
        // covers that entry.
        const std::string kontakte = FileExists(out.File("Kontakte.exp")) ? ReadFile(out.File("Kontakte.exp")) : "";
        std::string error;
        ExportCounts counts;
        {
            // The limit exists only in the case that asks for one. The optional ends with the
            // block, before the results are read.
            std::optional<FileSizeLimit> limit;
            if (c.limit != RLIM_INFINITY) {
                limit.emplace(c.limit);
            }
            counts = ExportDatabase(db, out.Path(), error);
        }
        // Both counts are -1 although the appointments were written in full: the two files succeed
        // or fail together.
        EXPECT_EQ(counts.termine, -1) << c.what;
        EXPECT_EQ(counts.kontakte, -1) << c.what;
        EXPECT_NE(error.find("Kontakte.exp"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(
            QDir(QString::fromStdString(out.Path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            before)
            << c.what;
        EXPECT_EQ(ReadFile(out.File("Kalender.exp")), kalender) << c.what;
        if (!kontakte.empty()) {
            EXPECT_EQ(ReadFile(out.File("Kontakte.exp")), kontakte) << c.what;
        }
    }
}

TEST_F(Maintenance, APurgedContactsIdIsNeverGivenToANewContact) {
    // Contact 2 is deleted; an appointment still links to it.
    AddMeetingWithDeletedBernd(db);
    ASSERT_EQ(ReorganiseDatabase(db, backup, Clock::Now()).step, RebuildStep::Done);

    TKontakteRec neu;
    neu.Name = "Neukunde";
    db.AddKontakt(neu);
    // The next id must pass 2 although the purged contact is gone. If 2 were given out again, the
    // old appointment would suddenly show the new customer.
    EXPECT_EQ(neu.KontId, 3);
    TKalRec linked;
    linked.RecNo = 1;
    ASSERT_TRUE(db.ReadTermin(linked));
    EXPECT_EQ(linked.KontId, 2) << "the link is kept; it names no contact";
    // With KontId set and no record number the contact is looked up by id. The call returns true
    // even when nothing matches, so the caller has to look at RecNo, where 0 means not found.
    TKontakteRec byId;
    byId.KontId = 2;
    ASSERT_TRUE(db.ReadKontakt(byId));
    EXPECT_EQ(byId.RecNo, 0) << "no contact answers to the purged id";
}

TEST_F(Maintenance, AnImportedLinkToAContactNotInTheFileKeepsItsId) {
    WriteFile(exchange.File("Kalender.exp"), "5|1|2027||0|0|0||0|0|A|E|mit Bernd||7|1|||||\r\n");
    WriteFile(exchange.File("Kontakte.exp"), "Anna|||||||||||||1|||A|\r\n");
    const RebuildResult r = ImportDatabase(db, exchange.Path(), backup, Clock::Now());
    ASSERT_EQ(r.step, RebuildStep::Done) << r.detail;
    TKontakteRec neu;
    neu.Name = "Neukunde";
    db.AddKontakt(neu);
    // The highest id in use is the link's 7, not Anna's 1, so the next is 8. Counting on from the
    // contacts alone would give 2 and reach 7 later, which would attach a stranger to the
    // appointment.
    EXPECT_EQ(neu.KontId, 8);
}

TEST_F(Maintenance, EmptyingLeavesTheEmptyFilesAndACopyOfTheOldOnes) {
    Fill();
    const Snapshot before = Files();
    const QDateTime now = Clock::Now();
    // The same time is passed to both rebuilds, so they ask for the same suffix and the second has
    // to find a free one.
    const RebuildResult r = RebuildEmpty(db, backup, now);
    ASSERT_EQ(r.step, RebuildStep::Done) << r.detail;
    EXPECT_EQ(Ids(), IdFileContent());
    EXPECT_EQ(Kal(), KalHeader());
    EXPECT_EQ(Memo(), MemoHeader());
    EXPECT_EQ(ReadFile(dir.File("kontakte.db")), KontHeader());
    EXPECT_EQ(ReadFile(backup + "/kalender.db_240315143005"), before.files[1]);
    EXPECT_EQ(ReadFile(backup + "/next_id.db_240315143005"), before.files[0]);

    // A second rebuild in the same second keeps the first copy.
    const RebuildResult again = RebuildEmpty(db, backup, now);
    EXPECT_EQ(again.copy.suffix, "_240315143005_1");
    EXPECT_EQ(ReadFile(backup + "/kalender.db_240315143005"), before.files[1]);
}

TEST_F(Maintenance, WithoutABackupFolderNothingIsChanged) {
    Fill();
    const Snapshot before = Files();
    // Two parent folders are absent. The backup folder is not made along with its parents, so
    // there is no copy, and without a copy the emptying must not start.
    const RebuildResult r = RebuildEmpty(db, dir.Path() + "fehlt/auch/DB_SAVE", Clock::Now());
    EXPECT_EQ(r.step, RebuildStep::NoCopy);
    EXPECT_TRUE(Files() == before);
}

TEST_F(Maintenance, ReorganisationPurgesWhatIsMarkedForDeletion) {
    Fill();
    const RebuildResult r = ReorganiseDatabase(db, backup, Clock::Now());
    ASSERT_EQ(r.step, RebuildStep::Done) << r.detail;
    EXPECT_EQ(r.termine, 2);
    EXPECT_EQ(r.kontakte, 1);
    EXPECT_EQ(r.purgedTermine, 1);
    EXPECT_EQ(r.purgedKontakte, 1);
    EXPECT_FALSE(FileExists(backup + "/kalender.tmp"));
    EXPECT_FALSE(FileExists(backup + "/kontakte.tmp"));
    // One more than the two appointments left; the count is not the number of appointments.
    EXPECT_EQ(db.KalRecordCount(), 3);
    TKalRec first;
    first.RecNo = 1;
    ASSERT_TRUE(db.ReadTermin(first));
    EXPECT_EQ(first.Memo, "Zeile 1\r\nZeile 2");
    EXPECT_EQ(first.KontId, 2);
    EXPECT_EQ(MemoCount(), 2) << "the deleted appointment's and contact's chunks are gone";
    TKontakteRec k;
    // "Neu" was the second contact and is now record 1. Record numbers move up when others are
    // purged, but the KontId stays 2, so links from appointments still hold.
    k.RecNo = 1;
    ASSERT_TRUE(db.ReadKontakt(k));
    EXPECT_EQ(k.Name, "Neu");
    EXPECT_EQ(k.KontId, 2);
}

TEST_F(Maintenance, ReorganisationWithoutDeletedRecordsGivesNewIds) {
    AddOn(1, 1, 2026, "a");
    AddOn(2, 1, 2026, "b");
    for (int i = 0; i < 3; ++i) {
        // Uses up ids 3 to 5. The reorganisation numbers the appointments afresh from 1, so "c"
        // goes from 6 to 3 even though nothing is purged.
        db.NextKalId();
    }
    AddOn(3, 1, 2026, "c"); // KalId 6
    const RebuildResult r = ReorganiseDatabase(db, backup, Clock::Now());
    ASSERT_EQ(r.step, RebuildStep::Done) << r.detail;
    EXPECT_EQ(r.purgedTermine, 0);
    TKalRec c;
    c.RecNo = 3;
    ASSERT_TRUE(db.ReadTermin(c));
    EXPECT_EQ(c.KalId, 3);
}

TEST_F(Maintenance, ABarWrittenStraightIntoAMemoStopsTheReorganisation) {
    AddOn(1, 1, 2026, "a", [](TKalRec& r) { r.Memo = "vorher"; });
    std::string memo = Memo();
    // Skips one whole record and changes the third byte of the next, inside the stored memo. The
    // bar separates fields in the exchange files, so this memo cannot pass through them unchanged.
    memo.replace(kMemoRecLen + 2, 1, "|");
    WriteFile(dir.File("memo.db"), memo);
    const Snapshot before = Files();
    const RebuildResult r = ReorganiseDatabase(db, backup, Clock::Now());
    EXPECT_EQ(r.step, RebuildStep::Mismatch);
    // The message names the appointment by its text, so that the user can find the one that
    // stopped the run.
    EXPECT_NE(r.detail.find("\"a\""), std::string::npos) << r.detail;
    EXPECT_TRUE(Files() == before);
    EXPECT_TRUE(FileExists(backup + "/kalender.tmp")) << "the temporary files of a failed run stay";

    // The next run keeps them under a time-stamped name.
    const std::string kept = ReadFile(backup + "/kalender.tmp");
    // The result does not matter here; the run is needed only because it finds the old temporary
    // file in its way.
    ReorganiseDatabase(db, backup, Clock::Now());
    EXPECT_EQ(ReadFile(backup + "/kalender.tmp_240315143005"), kept);
}

TEST_F(Maintenance, AReadOnlyDatabaseDirectoryIsLeftAsItWas) {
    Fill();
    ExportTo(exchange.Path());
    const Snapshot before = Files();
    RebuildResult imported;
    RebuildResult emptied;
    {
        ImmutableDirectory readOnly(dir.Path());
        if (!readOnly.Ok()) {
            GTEST_SKIP() << "the file system cannot make a directory read-only for this user";
        }
        // The backup must go outside the read-only directory. In its usual place the copy would
        // fail first and the step would be NoCopy, so the restore would not be reached.
        const std::string elsewhere = exchange.Path() + "DB_SAVE";
        imported = ImportDatabase(db, exchange.Path(), elsewhere, Clock::Now());
        emptied = RebuildEmpty(db, elsewhere, Clock::Now());
    }
    EXPECT_EQ(imported.step, RebuildStep::Restored) << imported.detail;
    EXPECT_EQ(emptied.step, RebuildStep::Restored) << emptied.detail;
    EXPECT_TRUE(Files() == before);
    EXPECT_TRUE(db.IsOpen());
}
