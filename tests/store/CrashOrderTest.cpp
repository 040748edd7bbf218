// A full disk or a kill at any write of an add or a memo rewrite: the old
// appointment or the new one is whole, never a mix, and a failed add leaves no
// record. Each write in turn is made to fail; the files as they stand at that
// moment (what a kill leaves) and after the failed operation are both checked.
#include "platform/FileError.h"
#include "store/RecordCheck.h"
#include "store/StoreFixture.h"

#include <filesystem>
#include <sys/stat.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const char* const kFiles[] = {"next_id.db", "kalender.db", "memo.db", "kontakte.db"};

// Fails write number failAt. An append that fails has written half its bytes,
// as a full disk leaves it; a write over existing bytes writes nothing.
class WriteFailure {
public:
    WriteFailure(const std::string& dbDir, const std::string& crashDir, int failAt) {
        DataFile::SetWriteHook([=, this](const std::string& path, std::int64_t offset, const void* buf, std::size_t n) {
            if (count_++ != failAt) {
                return true;
            }
            struct stat st {};
            ::stat(path.c_str(), &st);
            if (offset + static_cast<std::int64_t>(n) > st.st_size) {
                std::string content = ReadFile(path);
                const std::string head(static_cast<const char*>(buf), n / 2);
                content.resize(static_cast<std::size_t>(std::max<std::int64_t>(offset, st.st_size)), ' ');
                content.replace(static_cast<std::size_t>(offset), std::string::npos, head);
                WriteFile(path, content);
            }
            for (const char* name : kFiles) {
                std::filesystem::copy_file(dbDir + name, crashDir + name,
                                           std::filesystem::copy_options::overwrite_existing);
            }
            failed_ = true;
            return false;
        });
    }
    ~WriteFailure() { DataFile::SetWriteHook(nullptr); }
    bool Failed() const { return failed_; }

private:
    int count_ = 0;
    bool failed_ = false;
};

struct Version {
    std::string text;
    std::string memo;
};

class CrashOrderTest : public StoreTest {
protected:
    // The appointment recNo in the database of folder, or nothing when it has no such record.
    // What the program shows after a crash: a last record the crash tore is
    // refused at open and repaired (the user's choice; every whole record kept).
    static std::optional<Version> Stored(const std::string& folder, int recNo) {
        TDataBase other;
        other.SetDirectory(folder);
        for (int mended = 0;; ++mended) {
            try {
                EXPECT_TRUE(other.Open(1000));
                break;
            } catch (const DamagedFileError& e) {
                EXPECT_TRUE(e.osMessage().find("unvollständig") != std::string::npos) << e.osMessage();
                if (mended == 3) {
                    throw;
                }
                RepairRecords(e.path(), e.RecLen(), e.path() + ".beschaedigt");
            }
        }
        TKalRec back;
        back.RecNo = recNo;
        if (recNo >= other.KalRecordCount() || !other.ReadTermin(back)) {
            return std::nullopt;
        }
        return Version{back.Text, back.Memo};
    }
    static bool Is(const std::optional<Version>& v, const TKalRec& r) {
        return v && v->text == r.Text && v->memo == r.Memo;
    }

    TestDir crash;
};

TEST_F(CrashOrderTest, AFailedAddLeavesNoRecordAndAKilledOneNoHalfRecord) {
    TKalRec old = Appointment("alt", std::string(130, 'a'));
    db.AddTermin(old);
    int failAt = 0;
    for (;; ++failAt) {
        TKalRec added = Appointment("neu", std::string(170, 'n'));
        {
            WriteFailure failure(dir.Path(), crash.Path(), failAt);
            try {
                db.AddTermin(added);
            } catch (const FileError&) {
            }
            if (!failure.Failed()) {
                EXPECT_EQ(added.RecNo, 2);
                EXPECT_TRUE(Is(Stored(dir.Path(), 2), added));
                break;
            }
        }
        SCOPED_TRACE("write " + std::to_string(failAt));
        EXPECT_EQ(db.KalRecordCount(), 2) << "the failed add left a record";
        EXPECT_TRUE(Is(Stored(dir.Path(), 1), old));
        EXPECT_TRUE(Is(Stored(crash.Path(), 1), old));
        const auto killed = Stored(crash.Path(), 2);
        EXPECT_TRUE(!killed || Is(killed, added)) << killed->text << " / " << killed->memo;
    }
    EXPECT_GE(failAt, 3); // two ids, the memo, the record
}

TEST_F(CrashOrderTest, AFailedOrKilledMemoRewriteLeavesTheOldOrTheNewAppointmentWhole) {
    const std::string longMemo = std::string(90, 'x') + "\r\n" + std::string(110, 'y');
    for (const std::string& newMemo :
         {std::string(250, 'g'), std::string(50, 's'), std::string(), std::string("Zeile\r\nzwei")}) {
        SCOPED_TRACE("new memo of " + std::to_string(newMemo.size()) + " bytes");
        TestDir folder;
        TDataBase base;
        base.SetDirectory(folder.Path());
        ASSERT_TRUE(base.Open(1000));
        TKalRec old = Appointment("alt", longMemo);
        TKalRec neighbour = Appointment("nachbar", "notiz des nachbarn");
        base.AddTermin(old);
        base.AddTermin(neighbour);

        for (int failAt = 0;; ++failAt) {
            SCOPED_TRACE("write " + std::to_string(failAt));
            TKalRec wanted = old;
            wanted.Text = "neu";
            wanted.Memo = newMemo;
            TKalRec update = wanted;
            bool ok = false;
            bool failed = false;
            {
                WriteFailure failure(folder.Path(), crash.Path(), failAt);
                try {
                    ok = base.UpdateTermin(update);
                } catch (const FileError&) {
                }
                failed = failure.Failed();
            }
            const auto now = Stored(folder.Path(), old.RecNo);
            EXPECT_TRUE(Is(Stored(folder.Path(), neighbour.RecNo), neighbour));
            if (!failed) {
                EXPECT_TRUE(ok);
                EXPECT_TRUE(Is(now, wanted));
                EXPECT_EQ(update.MemoId, newMemo.empty() ? 0 : old.MemoId);
                break;
            }
            EXPECT_TRUE(ok ? Is(now, wanted) : Is(now, old)) << ok << " " << now->text << " / " << now->memo;
            const auto killed = Stored(crash.Path(), old.RecNo);
            EXPECT_TRUE(Is(killed, old) || Is(killed, wanted)) << killed->text << " / " << killed->memo;
            EXPECT_TRUE(Is(Stored(crash.Path(), neighbour.RecNo), neighbour));
            if (ok) {
                // The rewrite is stored; put the old one back for the next write to fail.
                TKalRec back = old;
                back.MemoId = update.MemoId;
                ASSERT_TRUE(base.UpdateTermin(back));
                old.MemoId = back.MemoId;
                ASSERT_TRUE(Is(Stored(folder.Path(), old.RecNo), old));
            }
        }
    }
}

} // namespace
