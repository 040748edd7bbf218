#pragma once
// What the settings file keeps of the CalDAV account: the server address, the
// user name, the calendar, the certificate the user trusts and when to sync. The
// password is never here (it lives in the desktop's secret store, see Keyring).
// Also the texts the sync shows: the status panel, the first-sync question and
// the report.
#include "platform/IniFile.h"
#include "store/KalRec.h"
#include "sync/CalDavClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace mirvalo {

struct SyncQuestion;
struct SyncReport;

inline const QString kSyncSection = QStringLiteral("CalDAV");
inline constexpr int kSyncIntervalDefault = 15; // minutes
inline constexpr int kSyncIntervalMax = 1440;

struct SyncSettings {
    QString Server; // the address the user typed
    QString User;
    QString Calendar;                           // the collection's full URL
    QString CalendarName;                       // its display name, as the dialog showed it
    QByteArray Fingerprint;                     // SHA-256 (hex) of a certificate the user trusts; empty: none
    bool AtStart = true;                        // sync once the main window is up
    int IntervalMinutes = kSyncIntervalDefault; // 0: no periodic sync

    // An account is set once a calendar was chosen and checked.
    bool Configured() const { return !Server.isEmpty() && !User.isEmpty() && !Calendar.isEmpty(); }
    // The name the password is kept under in the secret store.
    QString KeyringKey() const { return User + u'@' + Server; }
};

SyncSettings ReadSyncSettings(const TIniFile& ini);
// The account (server, user, calendar, fingerprint) and the options, in one
// replacement of the file.
void WriteSyncAccount(TIniFile& ini, const SyncSettings& s);
void WriteSyncOptions(TIniFile& ini, bool atStart, int intervalMinutes);

// A typed interval: a whole number of minutes 0..kSyncIntervalMax, else -1.
int ParseSyncInterval(const QString& text);

// What the engine needs of the settings and the password.
CalDavAccount AccountFor(const SyncSettings& s, const QString& password);

// The status panel: "Synchronisiert: 14:05", or the last error.
QString SyncStatusText(bool ok, const QDateTime& when, const QString& error);

// The question before the first sync of two filled sides, and before a sync
// that would delete much.
QString SyncQuestionText(const SyncQuestion& q);

// The summary of a finished sync (manual sync message, report window).
QString SyncSummaryText(const SyncReport& r);

// The records a sync added or changed: every record of after whose content
// differs from the one with the same KalId before (or that is new). The list
// windows and calendars learn of them as of every other change.
struct RecordSnapshot {
    std::map<std::int32_t, std::string> Hash; // by KalId: the record's stored content
};
RecordSnapshot TakeSnapshot(const TKalRecList& records);
// touched: what the sync says it wrote here; a memo changed alone leaves the
// record's line as it was, so those count whatever their line says.
std::vector<TKalRec> ChangedSince(const RecordSnapshot& before, const TKalRecList& after,
                                  const std::vector<std::int32_t>& touched = {});
// What a changed record's line in the report says: "neu", "gelöscht" or "geändert".
QString LocalChangeKind(const RecordSnapshot& before, const TKalRec& rec);

// Certificate facts for the trust question.
QString CertificateQuestionText(const QString& subject, const QString& issuer, const QByteArray& fingerprint);

} // namespace mirvalo

namespace mirvalo {

// One side of a conflict in the report: "10.01.2027 09:00 Zahnarzt".
QString ConflictRecordLine(const TKalRec& rec);

} // namespace mirvalo
