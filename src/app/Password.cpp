/*
 * Turns passwords into their stored form and back, checks entries against an expected password,
 * and moves appointments from an old password to a new one. The move runs in three stages: take
 * the rebuild lock, read and check each matching record into memory, then write the re-enciphered
 * records into a staged copy that replaces the database as a whole. A record belongs to a password
 * when its Secret equals that password's check value, so Secret must change together with the
 * texts.
 */
#include "app/Password.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "store/Cipher.h"
#include "store/Rebuild.h"

#include <QByteArray>
#include <algorithm>
#include <memory>

namespace mirvalo {

namespace {

const QString kSafety = QStringLiteral("Safety");
const QString kPasswd = QStringLiteral("Passwd");
// The stored form of a password as a line of the rebuild's intent file.
std::string StoredForm(const std::string& password) {
    // A mark of its own for "no password"; hex digits never contain '-', so StoredPasswordOfIntent
    // can tell the two apart.
    if (password.empty()) {
        return "-";
    }
    // Hex keeps the value on one line whatever bytes the cipher yields: a byte 0x0A would end the
    // line, but is written as the two characters "0a".
    return QByteArray::fromStdString(EncipherPassword(password, SettingsKey(), kCipherSteps)).toHex().toStdString();
}

} // namespace

// Must mirror WriteStoredPassword exactly: same key, same step count, same Windows-1252
// conversion. A change to one side alone makes existing entries unreadable.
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
    for (int tries = 0; tries < kPasswordTries; ++tries) {
        std::string entered;
        // Declining ends the check at once, whatever tries are left; the caller gets the same
        // empty result as after three wrong entries.
        if (!ask(entered)) {
            return {};
        }
        if (entered == expected) {
            return entered;
        }
    }
    return {};
}

// Entering needs a stored password to check against, removing needs an active one. With active
// "abc" only removing is enabled; with none active and "abc" stored only entering; with both
// empty, neither.
PasswordMenuState PasswordMenuStateFor(const std::string& activePassword, const std::string& storedPassword) {
    if (!activePassword.empty()) {
        return {false, true};
    }
    return {!storedPassword.empty(), false};
}

// The record must carry oldPassword, which is not checked here. Running it twice on one record
// would decipher with the wrong password. An empty memo stays empty instead of becoming an
// enciphered empty text.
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
    return ReencipherAppointments(db, oldPassword, newPassword,
                                  [](TDataBase& staged, TKalRec& rec) { return staged.UpdateTermin(rec); });
}

std::string StoredPasswordOfIntent(const std::string& value) {
    if (value == "-") {
        return {};
    }
    return DecipherPassword(QByteArray::fromHex(QByteArray::fromStdString(value)).toStdString(), SettingsKey(),
                            kCipherSteps);
}

ReencipherResult ReencipherAppointments(TDataBase& db, const std::string& oldPassword, const std::string& newPassword,
                                        const TerminWriter& write) {
    ReencipherResult result;
    // Both cases return Ok() with nothing selected and without touching the stored password;
    // storing it is then up to the caller.
    if (oldPassword.empty() || oldPassword == newPassword) {
        return result;
    }
    const std::string oldCheck = CheckValue(oldPassword);
    TKalRec t = TKalRec::Template();
    t.Secret = oldCheck;

    // Read and check everything before the first write; no other program
    // writes from here to the switch.
    std::unique_ptr<TDataBase::RebuildLock> lock;
    std::vector<TKalRec> records;
    try {
        // Taken before the selection, so the records read stay valid until the rebuild. The
        // variable lives outside the try because the lock is later moved into
        // RebuildThroughStaging; an early return releases it.
        lock = std::make_unique<TDataBase::RebuildLock>(db);
        TKalRecList selected;
        selected.AddAll(db.SelectTermine(t));
        result.selected = selected.Count();
        for (const TKalRec& entry : selected) {
            TKalRec full;
            full.RecNo = entry.RecNo;
            // A record that names a memo but yields none counts as unreadable, since writing it
            // back would lose the memo. Counting goes on after a failure so that the message gives
            // the full number.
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
    if (result.failed > 0) {
        result.error = QStringLiteral("%1 von %2 Terminen konnten nicht gelesen werden; es wurde nichts geändert.")
                           .arg(result.failed)
                           .arg(result.selected);
        return result;
    }
    if (records.empty()) {
        return result;
    }

    // The new database is built from a copy in the staging folder and switched
    // to as a whole; the stored password goes with it (an interrupted run is
    // finished or rolled back at the next open, the password with it).
    QString firstError;
    const RebuildPlan plan{
        "Umschlüsselung",
        {{kIntentOldPassword, StoredForm(oldPassword)}, {kIntentNewPassword, StoredForm(newPassword)}},
        true};
    try {
        RebuildThroughStaging(
            db, std::move(lock), plan,
            [&](TDataBase& staged) {
                for (TKalRec& rec : records) {
                    ReencipherRecord(rec, oldPassword, newPassword);
                    bool ok = false;
                    // A failed write doesn't end the loop, so the failures are counted in full,
                    // while only the first message is kept for the user.
                    try {
                        ok = write(staged, rec);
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
                // Throwing makes the rebuild fail, so a copy with only some records changed is not
                // switched to.
                if (result.failed > 0) {
                    throw FileError(staged.KalFileName(), "Umschlüsseln fehlgeschlagen");
                }
            },
            [&] { WriteStoredPassword(newPassword); });
        return result;
    } catch (const std::exception& e) {
        if (firstError.isEmpty()) {
            if (const auto* f = dynamic_cast<const FileError*>(&e)) {
                firstError = QString::fromStdString(f->GermanMessage());
            } else {
                firstError = QString::fromUtf8(e.what());
            }
        }
    }
    result.restored = db.IsOpen();
    // A failure outside the record loop leaves the count at 0; with 12 selected the message then
    // says "1 von 12", not "0 von 12".
    result.failed = std::max(result.failed, 1);
    result.error = QStringLiteral("%1 von %2 Terminen konnten nicht umgeschlüsselt werden.")
                       .arg(result.failed)
                       .arg(result.selected);
    result.error += result.restored ? QStringLiteral("\nDie Datenbank ist unverändert, wie vor dem Umschlüsseln.")
                                    : QStringLiteral("\nDie Datenbank konnte nicht wieder geöffnet werden.");
    result.error += u'\n' + firstError;
    // The records counted so far were written only to the staged copy, not to the database in use.
    result.changed = 0;
    return result;
}

} // namespace mirvalo
