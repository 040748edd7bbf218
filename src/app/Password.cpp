/*
 * Holds the password logic that needs no window: it reads and writes the stored form, runs the
 * check against an expected password and moves appointments from one password to another.
 * Re-enciphering goes in strict phases: select by check value, read and verify every record, copy
 * the files aside, then write. Up to the copying a failure simply returns with an error, and after
 * it a failed write leads to a rollback from the copies. DatabaseCopy carries that rollback, and
 * ReencipherResult carries counts and error text back to the caller.
 */
#include "app/Password.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/Cipher.h"

#include <QFile>

namespace mirvalo {

namespace {

const QString kSafety = QStringLiteral("Safety");
const QString kPasswd = QStringLiteral("Passwd");
constexpr const char* kAsideSuffix = ".umschl";

// Copies of the four database files, taken before a destructive change and put
// back when it fails.
class DatabaseCopy {
public:
    // The four names are taken by value, so Restore and Discard work from this list and need not
    // ask the database again.
    explicit DatabaseCopy(const TDataBase& db)
        : files_{db.IdFileName(), db.KalFileName(), db.MemoFileName(), db.KontFileName()} {}

    // False (and nothing left behind) when a copy could not be made.
    bool Take() {
        for (const std::string& f : files_) {
            const QString aside = Aside(f);
            // QFile::copy does not overwrite an existing target, so a copy left from an earlier
            // run would make this one fail.
            QFile::remove(aside);
            if (!QFile::copy(QString::fromStdString(f), aside)) {
                // Also tries names that were not copied yet; removing a file that does not exist
                // just returns false.
                Discard();
                return false;
            }
        }
        return true;
    }

    // Closes the database, puts every copy back and opens it again.
    bool Restore(TDataBase& db) {
        // Closed first, because the files are deleted and replaced underneath the database.
        db.Close();
        bool ok = true;
        for (const std::string& f : files_) {
            const QString name = QString::fromStdString(f);
            QFile::remove(name);
            // The copy stands left of && so that it still runs after an earlier file has failed;
            // with ok first, the remaining files would be deleted but not put back. Open below is
            // placed the same way, so the database is reopened even after a failed copy.
            ok = QFile::copy(Aside(f), name) && ok;
        }
        ok = db.Open(Timing::Get().openRetryLimitMs) && ok;
        // After a failure the copies stay on disk, as they may be the only complete state left;
        // the message built in ReencipherAppointments tells the user their suffix.
        if (ok) {
            Discard();
        }
        return ok;
    }

    void Discard() {
        for (const std::string& f : files_) {
            QFile::remove(Aside(f));
        }
    }

private:
    static QString Aside(const std::string& f) { return QString::fromStdString(f + kAsideSuffix); }
    std::string files_[4];
};

} // namespace

// The settings text is turned into Windows-1252 bytes before deciphering, the reverse of the order
// in WriteStoredPassword.
std::string ReadStoredPassword() {
    const TIniFile ini(QString::fromStdString(SettingsFileName()));
    const std::string stored = ToCp1252(ini.ReadString(kSafety, kPasswd, QString()));
    return DecipherPassword(stored, SettingsKey(), kCipherSteps);
}

void WriteStoredPassword(const std::string& password) {
    const std::string key = SettingsKey();
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    ini.WriteString(kSafety, kPasswd, FromCp1252(EncipherPassword(password, key, kCipherSteps)));
}

std::string RunPasswordCheck(const std::string& expected, const PasswordAsker& ask) {
    if (expected.empty()) {
        return {};
    }
    // A wrong entry, an empty one included, uses up one try; a refusal ends the check at once. Two
    // wrong entries and then the right one still return the password, a third wrong one returns
    // empty.
    for (int tries = 0; tries < kPasswordTries; ++tries) {
        std::string entered;
        if (!ask(entered)) {
            return {};
        }
        if (entered == expected) {
            return entered;
        }
    }
    return {};
}

// An active password can only be removed. Without one, entering makes sense only if something is
// stored to compare with; with neither, both items are off.
PasswordMenuState PasswordMenuStateFor(const std::string& activePassword, const std::string& storedPassword) {
    if (!activePassword.empty()) {
        return {false, true};
    }
    return {!storedPassword.empty(), false};
}

// Both texts are deciphered into locals before any field is overwritten. Secret has to change
// together with them, since it is what later selections by password go by. An empty memo stays
// empty and is not run through the cipher.
void ReencipherRecord(TKalRec& rec, const std::string& oldPassword, const std::string& newPassword) {
    const std::string text = DecipherText(rec.Text, oldPassword);
    const std::string memo = rec.Memo.empty() ? std::string() : DecipherText(rec.Memo, oldPassword);
    if (newPassword.empty()) {
        rec.Secret.clear();
        rec.Text = text;
        rec.Memo = memo;
    } else {
        rec.Secret = CheckValue(newPassword);
        rec.Text = EncipherText(text, newPassword);
        rec.Memo = memo.empty() ? std::string() : EncipherText(memo, newPassword);
    }
}

ReencipherResult ReencipherAppointments(TDataBase& db, const std::string& oldPassword, const std::string& newPassword) {
    // Bulk work: the files reach the disk once, at the end.
    TDataBase::Bulk bulk(db);
    return ReencipherAppointments(db, oldPassword, newPassword, [&db](TKalRec& rec) { return db.UpdateTermin(rec); });
}

ReencipherResult ReencipherAppointments(TDataBase& db, const std::string& oldPassword, const std::string& newPassword,
                                        const TerminWriter& write) {
    ReencipherResult result;
    // Without an old password no appointment can be matched, and equal passwords change nothing.
    // Both count as success with all counts at zero.
    if (oldPassword.empty() || oldPassword == newPassword) {
        return result;
    }
    const std::string oldCheck = CheckValue(oldPassword);
    TKalRec t = TKalRec::Template();
    t.Secret = oldCheck;

    // Read and check everything before the first write.
    std::vector<TKalRec> records;
    try {
        TKalRecList selected;
        selected.AddAll(db.SelectTermine(t));
        result.selected = selected.Count();
        for (const TKalRec& entry : selected) {
            TKalRec full;
            full.RecNo = entry.RecNo;
            // The full record must still be the one selected: same KalId, same check value, and a
            // memo present if MemoId refers to one. Otherwise a lost memo would be written back as
            // empty.
            if (!db.ReadTermin(full) || full.KalId != entry.KalId || full.Secret.view() != oldCheck ||
                (full.MemoId > 0 && full.Memo.empty())) {
                ++result.failed;
                continue;
            }
            records.push_back(std::move(full));
        }
    } catch (const FileError& e) {
        result.error = QString::fromStdString(e.GermanMessage());
        return result;
    }
    // A single unreadable record stops the whole run: with 2 of 40 failing, the error names both
    // numbers and no file has been touched.
    if (result.failed > 0) {
        result.error = QStringLiteral("%1 von %2 Terminen konnten nicht gelesen werden; es wurde nichts geändert.")
                           .arg(result.failed)
                           .arg(result.selected);
        return result;
    }
    if (records.empty()) {
        return result;
    }

    DatabaseCopy copy(db);
    if (!copy.Take()) {
        result.error =
            QStringLiteral("Die Datenbank-Dateien konnten nicht gesichert werden; es wurde nichts geändert.");
        return result;
    }
    QString firstError;
    // The loop goes on after a failure so that failed counts every record that could not be
    // written; only the first exception text is kept for the message. Since read failures have
    // already returned, changed and failed add up to selected here.
    for (TKalRec& rec : records) {
        ReencipherRecord(rec, oldPassword, newPassword);
        bool ok = false;
        try {
            ok = write(rec);
        } catch (const FileError& e) {
            if (firstError.isEmpty()) {
                firstError = QString::fromStdString(e.GermanMessage());
            }
        }
        if (ok) {
            ++result.changed;
        } else {
            ++result.failed;
        }
    }
    if (result.failed == 0) {
        copy.Discard();
        return result;
    }
    result.restored = copy.Restore(db);
    result.error = QStringLiteral("%1 von %2 Terminen konnten nicht umgeschlüsselt werden.")
                       .arg(result.failed)
                       .arg(result.selected);
    result.error += result.restored
                        ? QStringLiteral("\nDie Datenbank wurde auf den Stand vor dem Umschlüsseln zurückgesetzt.")
                        : QStringLiteral("\nDie Datenbank konnte nicht zurückgesetzt werden; die Sicherung liegt "
                                         "neben den Dateien (Endung \"%1\").")
                              .arg(QString::fromLatin1(kAsideSuffix));
    if (!firstError.isEmpty()) {
        result.error += u'\n' + firstError;
    }
    // A rollback undoes the successful writes too. With 10 records and one failure, changed is 9
    // before this line, 0 after a successful restore, and stays 9 if the restore failed.
    result.changed = result.restored ? 0 : result.changed;
    return result;
}

} // namespace mirvalo
