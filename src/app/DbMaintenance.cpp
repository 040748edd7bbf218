/*
 * Backs up, exports and rebuilds the database as a whole. Emptying, import and reorganisation
 * differ in where their records come from and then meet in Rebuild, which makes the safety copy,
 * fills a staged database through AddRecords and reports how it ended as a RebuildStep. The
 * rebuild lock is taken by the command and moved into Rebuild, so there is no gap between a
 * command's work under it and the switch. Failures come back as a step with a German text rather
 * than as exceptions where they are FileErrors. SettleRecovery belongs to the next opening after
 * an interrupted rebuild.
 */
#include "app/DbMaintenance.h"

#include "app/Password.h"
#include "platform/Cp1252.h"
#include "platform/DataFile.h"
#include "platform/DateFormat.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"
#include "store/ExportFormat.h"
#include "store/Rebuild.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mirvalo {

namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A suffix of now under which none of the files has a copy in folder yet.
std::string UnusedSuffix(const std::string& folder, const std::vector<std::string>& names, const QDateTime& now) {
    const std::string base = BackupSuffix(now);
    std::string suffix = base;
    // One suffix has to be free for all names, so that the copies of one run can be recognised as
    // a set. The plain time stamp is tried first, then the same with "_1", "_2" and so on until no
    // name is taken.
    for (int n = 1;; ++n) {
        bool used = false;
        for (const std::string& name : names) {
            used = used || QFileInfo::exists(QString::fromStdString(folder + name + suffix));
        }
        if (!used) {
            return suffix;
        }
        suffix = base + "_" + std::to_string(n);
    }
}

// Runs on the staged database, not on the one in use. Each ID counter is repaired after its own
// records are in; a counter that cannot be set throws, which makes RebuildThroughStaging fail and
// Rebuild report it. The lists are not const here, which is why Rebuild takes its own copies.
void AddRecords(TDataBase& db, std::vector<TKalRec>& termine, std::vector<TKontakteRec>& kontakte) {
    db.HoldIdFile(true);
    TDataBase::Bulk bulk(db);
    db.AddTermine(termine);
    if (!db.RepairKalId()) {
        throw FileError(db.IdFileName(), "Der Zähler KALID kann nicht gesetzt werden");
    }
    db.AddKontakte(kontakte);
    if (!db.RepairKontId()) {
        throw FileError(db.IdFileName(), "Der Zähler KONTID kann nicht gesetzt werden");
    }
    db.HoldIdFile(false);
}

// Lets a single catch of std::exception serve both kinds: a FileError gives its German message,
// anything else its what() text unchanged.
std::string ErrorText(const std::exception& e) {
    if (const auto* f = dynamic_cast<const FileError*>(&e)) {
        return f->GermanMessage();
    }
    return e.what();
}

// Takes the locks every rebuild holds from its first read to the switch.
std::unique_ptr<TDataBase::RebuildLock> LockForRebuild(TDataBase& db, std::string& error) {
    try {
        // A null result means that error holds the reason; the caller must test it before going
        // on. Exceptions other than FileError pass through.
        return std::make_unique<TDataBase::RebuildLock>(db);
    } catch (const FileError& e) {
        error = e.GermanMessage();
        return nullptr;
    }
}

// Copies the old database aside (the automatic copy), builds the new one in the
// staging folder and switches over; on any error the old database stays as it is.
RebuildResult Rebuild(TDataBase& db, std::unique_ptr<TDataBase::RebuildLock> lock, const std::string& backupFolder,
                      const QDateTime& now, const std::string& command, std::vector<TKalRec> termine,
                      std::vector<TKontakteRec> kontakte) {
    // The step starts as Done, so each failing path below has to set it. Returning early destroys
    // the lock with the parameter and so releases it.
    RebuildResult result;
    // Checked before the copy, which needs the folder; nothing of the database has been touched up
    // to here.
    if (!EnsureBackupFolder(backupFolder)) {
        result.step = RebuildStep::NoCopy;
        result.detail = "Der Sicherungs-Pfad \"" + backupFolder + "\" fehlt und kann nicht angelegt werden.";
        return result;
    }
    try {
        result.copy = MakeSafetyCopy(db, IncludeTrailingSeparator(backupFolder), now);
    } catch (const FileError& e) {
        result.step = RebuildStep::NoCopy;
        result.detail = e.GermanMessage();
        return result;
    }
    try {
        // Ownership of the lock goes to RebuildThroughStaging; it must not be used in this
        // function afterwards.
        RebuildThroughStaging(db, std::move(lock), {command, {}, false},
                              [&](TDataBase& staged) { AddRecords(staged, termine, kontakte); });
        // Counted only after success, so a failed rebuild reports 0 for both.
        result.termine = static_cast<int>(termine.size());
        result.kontakte = static_cast<int>(kontakte.size());
        return result;
    } catch (const std::exception& e) {
        result.detail = ErrorText(e);
    }
    // Reached only after an exception. Whether the database is open again tells the two failures
    // apart: open means the old content is back in use, closed means there is nothing to work
    // with.
    result.step = db.IsOpen() ? RebuildStep::Restored : RebuildStep::NotRestored;
    return result;
}

// For commands that stop before Rebuild is called: no copy has been made, and the counts stay 0.
RebuildResult Failed(RebuildStep step, std::string detail) {
    RebuildResult result;
    result.step = step;
    result.detail = std::move(detail);
    return result;
}

// Names an appointment in a message. The stored text is Cp1252 and is converted to UTF-8 like the
// rest of the message; day 5 and month 3 appear as "05.03.".
std::string Describe(const TKalRec& r) {
    char date[32];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", r.Day, r.Month, r.Year);
    return std::string("Termin \"") + Cp1252ToUtf8(r.Text) + "\" vom " + date;
}

} // namespace

// Exact to the second only: two calls within one second give the same suffix, which UnusedSuffix
// resolves for the safety copy.
std::string BackupSuffix(const QDateTime& now) {
    return FormatDateTime(QStringLiteral("\"_\"yymmddhhnnss"), now).toStdString();
}

bool EnsureBackupFolder(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    return DirectoryExists(folder) || QDir().mkdir(QString::fromStdString(folder));
}

std::array<std::string, 4> DatabaseFiles(const TDataBase& db) {
    return {db.KalFileName(), db.MemoFileName(), db.IdFileName(), db.KontFileName()};
}

std::vector<BackupItem> DatabaseBackupItems(const TDataBase& db) {
    std::vector<BackupItem> items;
    for (const std::string& file : DatabaseFiles(db)) {
        items.push_back({file, FileNameOf(file)});
    }
    return items;
}

// Takes the suffix as given, without looking for a free one as MakeSafetyCopy does, and passes
// every item on to be copied, a missing source included. The first error ends the loop.
void BackupFiles(const std::vector<BackupItem>& items, const std::string& folder, const std::string& suffix) {
    const std::string dir = IncludeTrailingSeparator(folder);
    for (const BackupItem& item : items) {
        CopyFileSafely(item.source, dir + item.name + suffix);
    }
}

SafetyCopy MakeSafetyCopy(const TDataBase& db, const std::string& folder, const QDateTime& now) {
    SafetyCopy copy;
    copy.folder = IncludeTrailingSeparator(folder);
    copy.sources = DatabaseFiles(db);
    std::vector<std::string> names;
    for (const std::string& s : copy.sources) {
        names.push_back(FileNameOf(s));
    }
    copy.suffix = UnusedSuffix(copy.folder, names, now);
    // One index ties sources, names and existed together. A database file that is missing is not
    // an error: existed[i] stays false, so the result shows that there is no copy of it.
    for (std::size_t i = 0; i < copy.sources.size(); ++i) {
        copy.existed[i] = FileExists(copy.sources[i]);
        if (copy.existed[i]) {
            CopyFileSafely(copy.sources[i], copy.folder + names[i] + copy.suffix);
        }
    }
    return copy;
}

ExportCounts ExportDatabase(TDataBase& db, const std::string& folder, std::string& error) {
    const std::string dir = IncludeTrailingSeparator(folder);
    ExportCounts counts;
    try {
        PartFile kalender(dir + "Kalender.exp");
        PartFile kontakte(dir + "Kontakte.exp");
        const int termine = WriteAppointmentExport(db, kalender, ExportMode::All, error);
        // Returning before CommitTogether leaves both part files uncommitted, so an earlier pair
        // is not replaced by half of a new one.
        if (termine < 0) {
            return counts;
        }
        const int kontakteCount = WriteContactExport(db, kontakte, ExportMode::All, error);
        if (kontakteCount < 0) {
            return counts;
        }
        CommitTogether(kalender, kontakte);
        // Set only after both files are in place; on every failure before that the counts keep
        // their -1.
        counts.termine = termine;
        counts.kontakte = kontakteCount;
    } catch (const FileError& e) {
        error = e.GermanMessage();
    }
    return counts;
}

RebuildResult RebuildEmpty(TDataBase& db, const std::string& backupFolder, const QDateTime& now) {
    std::string error;
    auto lock = LockForRebuild(db, error);
    if (!lock) {
        return Failed(RebuildStep::NoCopy, error);
    }
    // Two empty lists make this a rebuild with no records; the safety copy and the switch are the
    // same as for an import.
    return Rebuild(db, std::move(lock), backupFolder, now, "Neuanlage", {}, {});
}

RebuildResult ImportDatabase(TDataBase& db, const std::string& folder, const std::string& backupFolder,
                             const QDateTime& now) {
    std::vector<TKalRec> termine;
    std::vector<TKontakteRec> kontakte;
    std::string error;
    // Both names are looked for before either is read, so a missing contacts file is reported
    // without first reading all appointments.
    for (const char* name : {"Kalender.exp", "Kontakte.exp"}) {
        if (FindFileIgnoringCase(folder, name).empty()) {
            return Failed(RebuildStep::NotRead,
                          std::string("Die Datei \"") + name + "\" fehlt im Verzeichnis \"" + folder + "\".");
        }
    }
    // The contacts are read only when the appointments succeeded, so error holds the reason of the
    // first failure.
    if (ReadAppointmentExport(FindFileIgnoringCase(folder, "Kalender.exp"), termine, error) < 0 ||
        ReadContactExport(FindFileIgnoringCase(folder, "Kontakte.exp"), kontakte, error) < 0) {
        return Failed(RebuildStep::NotRead, error);
    }
    // Taken only after reading: the input does not come from the database, so other programs need
    // not be kept out until now. ReorganiseDatabase has to lock earlier.
    auto lock = LockForRebuild(db, error);
    if (!lock) {
        return Failed(RebuildStep::NoCopy, error);
    }
    return Rebuild(db, std::move(lock), backupFolder, now, "Import", std::move(termine), std::move(kontakte));
}

RebuildResult ReorganiseDatabase(TDataBase& db, const std::string& backupFolder, const QDateTime& now) {
    // Needed here already, before Rebuild checks it again, because the temporary files go into
    // this folder.
    if (!EnsureBackupFolder(backupFolder)) {
        return Failed(RebuildStep::NoCopy,
                      "Der Sicherungs-Pfad \"" + backupFolder + "\" fehlt und kann nicht angelegt werden.");
    }
    const std::string dir = IncludeTrailingSeparator(backupFolder);
    const std::string kalTmp = dir + "kalender.tmp";
    const std::string kontTmp = dir + "kontakte.tmp";

    // The temporary files of an earlier run that failed are never overwritten.
    if (FileExists(kalTmp) || FileExists(kontTmp)) {
        // Both old files get the same suffix, so a pair left by one run stays recognisable. If a
        // rename fails, the command ends before writing, since it would otherwise overwrite that
        // file.
        const std::string suffix = UnusedSuffix(dir, {"kalender.tmp", "kontakte.tmp"}, now);
        for (const std::string& old : {kalTmp, kontTmp}) {
            if (FileExists(old) && std::rename(old.c_str(), (old + suffix).c_str()) != 0) {
                return Failed(RebuildStep::NotWritten,
                              FileError::FromErrno(old, "Die Datei kann nicht umbenannt werden").GermanMessage());
            }
        }
    }

    std::vector<TKalRec> written;
    std::vector<TKontakteRec> writtenKont;
    std::string error;
    // No other program writes from the first read to the switch: what it stored
    // in between would be lost with the old files.
    auto lock = LockForRebuild(db, error);
    if (!lock) {
        return Failed(RebuildStep::NotWritten, error);
    }
    int totalTermine = 0;
    int totalKontakte = 0;
    try {
        // Taken under the lock and before the switch, because afterwards db holds the new content.
        // They are the base for the purged counts below.
        totalTermine = db.KalRecordCount() - 1;
        totalKontakte = db.KontRecordCount() - 1;
    } catch (const FileError& e) {
        return Failed(RebuildStep::NotWritten, e.GermanMessage());
    }
    // LiveOnly leaves records out; written and writtenKont collect those that did go into the
    // files, to compare with what is read back.
    if (WriteAppointmentExport(db, kalTmp, ExportMode::LiveOnly, error, &written) < 0 ||
        WriteContactExport(db, kontTmp, ExportMode::LiveOnly, error, &writtenKont) < 0) {
        return Failed(RebuildStep::NotWritten, error);
    }

    std::vector<TKalRec> termine;
    std::vector<TKontakteRec> kontakte;
    if (ReadAppointmentExport(kalTmp, termine, error) < 0 || ReadContactExport(kontTmp, kontakte, error) < 0) {
        return Failed(RebuildStep::NotRead, error);
    }
    // What comes back must be what was written: a text the line format cannot
    // carry unchanged stops the reorganisation before anything is changed.
    if (termine.size() != written.size() || kontakte.size() != writtenKont.size()) {
        return Failed(RebuildStep::Mismatch, "Die Anzahl der gelesenen Datensätze weicht ab.");
    }
    // The sizes are equal here, so one index serves both lists. The comparison relies on the files
    // being read in the order they were written; the first difference ends the command.
    for (std::size_t i = 0; i < termine.size(); ++i) {
        if (!SameExportContent(termine[i], written[i])) {
            return Failed(RebuildStep::Mismatch, Describe(written[i]) + " (Datensatz " +
                                                     std::to_string(written[i].RecNo) +
                                                     ") lässt sich nicht unverändert übertragen.");
        }
    }
    for (std::size_t i = 0; i < kontakte.size(); ++i) {
        if (!SameExportContent(kontakte[i], writtenKont[i])) {
            return Failed(RebuildStep::Mismatch, "Kontakt \"" + Cp1252ToUtf8(writtenKont[i].Name) + "\" (Datensatz " +
                                                     std::to_string(writtenKont[i].RecNo) +
                                                     ") lässt sich nicht unverändert übertragen.");
        }
    }

    // The lock held since before the first read is handed on. The lists are moved away, so from
    // here on the counts must come from result.
    RebuildResult result =
        Rebuild(db, std::move(lock), backupFolder, now, "Reorganisation", std::move(termine), std::move(kontakte));
    if (result.step == RebuildStep::Done) {
        // A record count of 101 gives a total of 100; with 90 appointments in the new database, 10
        // are reported as purged.
        result.purgedTermine = totalTermine - result.termine;
        result.purgedKontakte = totalKontakte - result.kontakte;
        // After a failure both files stay as a readable export of the live records; the next run
        // renames them instead of writing over them.
        RemoveFile(kalTmp);
        RemoveFile(kontTmp);
    }
    return result;
}

QString SettleRecovery(const RebuildRecovery& recovery) {
    // A recovery without a command name is shown as "Umbau".
    const QString command = QString::fromStdString(recovery.command.empty() ? "Umbau" : recovery.command);
    const bool finished = recovery.kind == RebuildRecovery::Kind::Finished;
    QString text = finished ? QStringLiteral("Der unterbrochene Vorgang \u201E%1\u201C wurde beim Öffnen der Datenbank "
                                             "zu Ende geführt:\ndie Datenbasis ist vollständig auf dem neuen Stand.")
                                  .arg(command)
                            : QStringLiteral("Der unterbrochene Vorgang \u201E%1\u201C wurde beim Öffnen der Datenbank "
                                             "zurückgenommen:\ndie Datenbasis ist unverändert auf dem Stand davor.")
                                  .arg(command);
    // The stored password has to fit the state the appointments are in: the new one when the
    // rebuild was finished, the old one when it was rolled back. An empty value means there is no
    // password to put right, and the settings stay untouched.
    const std::string stored = recovery.Value(finished ? kIntentNewPassword : kIntentOldPassword);
    if (!stored.empty()) {
        // Written before the sentence is added: if this throws, the user is not told of a password
        // that was not stored.
        WriteStoredPassword(StoredPasswordOfIntent(stored));
        text += finished ? QStringLiteral("\nGespeichert ist das neue Passwort.")
                         : QStringLiteral("\nGespeichert ist wieder das bisherige Passwort.");
    }
    return text;
}

} // namespace mirvalo
