/*
 * Moves the sync account and options between the settings file and SyncSettings, and builds the
 * German texts shown around a sync. It also finds the records a sync altered: TakeSnapshot is
 * called before the sync, and ChangedSince and LocalChangeKind compare the later records with that
 * snapshot. Apart from the settings writers, which change the TIniFile they are given, the
 * functions return their results and keep no state between calls.
 */
#include "sync/SyncSettings.h"

#include "store/RecordFormat.h"
#include "sync/SyncEngine.h"

#include <unordered_set>

namespace mirvalo {

namespace {
const QString kServer = QStringLiteral("server");
const QString kUser = QStringLiteral("user");
const QString kCalendar = QStringLiteral("calendar");
const QString kCalendarName = QStringLiteral("calendar_name");
const QString kFingerprint = QStringLiteral("fingerprint");
const QString kAtStart = QStringLiteral("sync_at_start");
const QString kInterval = QStringLiteral("interval_minutes");
} // namespace

SyncSettings ReadSyncSettings(const TIniFile& ini) {
    SyncSettings s;
    s.Server = ini.ReadString(kSyncSection, kServer, {});
    s.User = ini.ReadString(kSyncSection, kUser, {});
    s.Calendar = ini.ReadString(kSyncSection, kCalendar, {});
    s.CalendarName = ini.ReadString(kSyncSection, kCalendarName, {});
    // Lower case gives one spelling of the hex digits, however the file has them.
    s.Fingerprint = ini.ReadString(kSyncSection, kFingerprint, {}).toLatin1().toLower();
    s.AtStart = ini.ReadBool(kSyncSection, kAtStart, true);
    const int interval = ini.ReadInteger(kSyncSection, kInterval, kSyncIntervalDefault);
    // An out-of-range value falls back to the default and is not clamped: -5 and 1441 both become
    // 15. 0 is in range and stays, meaning no periodic sync.
    s.IntervalMinutes = interval < 0 || interval > kSyncIntervalMax ? kSyncIntervalDefault : interval;
    return s;
}

void WriteSyncAccount(TIniFile& ini, const SyncSettings& s) {
    ini.BeginUpdate();
    ini.WriteString(kSyncSection, kServer, s.Server);
    ini.WriteString(kSyncSection, kUser, s.User);
    ini.WriteString(kSyncSection, kCalendar, s.Calendar);
    ini.WriteString(kSyncSection, kCalendarName, s.CalendarName);
    ini.WriteString(kSyncSection, kFingerprint, QString::fromLatin1(s.Fingerprint));
    ini.WriteBool(kSyncSection, kAtStart, s.AtStart);
    ini.WriteInteger(kSyncSection, kInterval, s.IntervalMinutes);
    ini.EndUpdate();
}

// Leaves the account keys alone, so the options can be saved without having the account at hand.
void WriteSyncOptions(TIniFile& ini, bool atStart, int intervalMinutes) {
    ini.BeginUpdate();
    ini.WriteBool(kSyncSection, kAtStart, atStart);
    ini.WriteInteger(kSyncSection, kInterval, intervalMinutes);
    ini.EndUpdate();
}

int ParseSyncInterval(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // " 30 " gives 30 and "0" gives 0, while "", "1.5" and "1441" give -1. Unlike
    // ReadSyncSettings, bad input is reported and not replaced by the default, so the caller has
    // to test for -1 before storing the value.
    return ok && v >= 0 && v <= kSyncIntervalMax ? v : -1;
}

CalDavAccount AccountFor(const SyncSettings& s, const QString& password) {
    CalDavAccount a;
    // The engine gets the calendar's own URL; the typed server address is not passed on.
    a.CalendarUrl = QUrl(s.Calendar);
    a.User = s.User;
    a.Password = password;
    a.AcceptedFingerprint = s.Fingerprint;
    return a;
}

QString SyncStatusText(bool ok, const QDateTime& when, const QString& error) {
    if (ok) {
        return QStringLiteral(" Synchronisiert: %1").arg(when.toString(QStringLiteral("hh:mm")));
    }
    return u' ' + error;
}

QString SyncQuestionText(const SyncQuestion& q) {
    // The two questions use different counts: the deletion warning reads DeleteHere and
    // DeleteThere, the first-sync question ToServer, FromServer and Matched.
    if (q.MassDeletion) {
        return QStringLiteral("Die Synchronisation würde %1 Termine hier und %2 Termine auf dem Server löschen.\n\n"
                              "Soll sie das wirklich tun?")
            .arg(q.DeleteHere)
            .arg(q.DeleteThere);
    }
    return QStringLiteral("Die erste Synchronisation mit diesem Kalender:\n\n"
                          "%1 Termine gehen an den Server,\n"
                          "%2 Termine kommen vom Server,\n"
                          "%3 Termine sehen auf beiden Seiten gleich aus und werden zusammengeführt.\n\n"
                          "Soll die Synchronisation beginnen?")
        .arg(q.ToServer)
        .arg(q.FromServer)
        .arg(q.Matched);
}

QString SyncSummaryText(const SyncReport& r) {
    // A failed sync shows its message alone; its counts are left out.
    if (!r.Ok) {
        return r.Message;
    }
    QString text = QStringLiteral("Die Synchronisation ist abgeschlossen.\n\n"
                                  "Hier: %1 neu, %2 geändert, %3 gelöscht.\n"
                                  "Auf dem Server: %4 neu, %5 geändert, %6 gelöscht.")
                       .arg(r.AddedHere)
                       .arg(r.ChangedHere)
                       .arg(r.DeletedHere)
                       .arg(r.AddedThere)
                       .arg(r.ChangedThere)
                       .arg(r.DeletedThere);
    if (r.Matched > 0) {
        text += QStringLiteral("\nZusammengeführt: %1.").arg(r.Matched);
    }
    if (!r.Conflicts.empty()) {
        text += QStringLiteral("\nKonflikte: %1 (beide Fassungen sind erhalten).").arg(r.Conflicts.size());
    }
    return text;
}

RecordSnapshot TakeSnapshot(const TKalRecList& records) {
    RecordSnapshot s;
    // One buffer of a full record's length serves all records; each entry in the map gets its own
    // copy.
    std::string bytes(static_cast<std::size_t>(kKalRecLen), '\0');
    for (const TKalRec& r : records) {
        FormatKalRecord(r, bytes.data());
        // Despite the field's name this is the whole formatted record, not a digest, so a
        // comparison cannot miss a difference in the line. If a KalId occurs twice, the later
        // record wins.
        s.Hash[r.KalId] = bytes;
    }
    return s;
}

std::vector<TKalRec> ChangedSince(const RecordSnapshot& before, const TKalRecList& after,
                                  const std::vector<std::int32_t>& touched) {
    std::vector<TKalRec> changed;
    const std::unordered_set<std::int32_t> wrote(touched.begin(), touched.end());
    std::string bytes(static_cast<std::size_t>(kKalRecLen), '\0');
    for (const TKalRec& r : after) {
        FormatKalRecord(r, bytes.data());
        const auto it = before.Hash.find(r.KalId);
        // With 1 and 2 known before, and afterwards 1 unchanged, 2 altered and 3 added, the result
        // is 2 and 3; naming 1 in touched adds it too. A record missing from after is not
        // reported, since only after is walked.
        if (it == before.Hash.end() || it->second != bytes || wrote.count(r.KalId) != 0) {
            changed.push_back(r);
        }
    }
    return changed;
}

QString LocalChangeKind(const RecordSnapshot& before, const TKalRec& rec) {
    // Tested before the state, so a record that was not there before is "neu" even if its State is
    // 'L'.
    if (!before.Hash.contains(rec.KalId)) {
        return QStringLiteral("neu");
    }
    return rec.State == 'L' ? QStringLiteral("gelöscht") : QStringLiteral("geändert");
}

QString CertificateQuestionText(const QString& subject, const QString& issuer, const QByteArray& fingerprint) {
    QString grouped;
    // Splits the hex digits into pairs: "ab12cd" becomes "AB:12:CD".
    for (qsizetype i = 0; i < fingerprint.size(); i += 2) {
        if (!grouped.isEmpty()) {
            grouped += u':';
        }
        grouped += QString::fromLatin1(fingerprint.mid(i, 2)).toUpper();
    }
    return QStringLiteral("Das Zertifikat des Servers lässt sich nicht prüfen.\n\n"
                          "Inhaber: %1\nAussteller: %2\nSHA-256-Fingerabdruck:\n%3\n\n"
                          "Vertrauen Sie diesem Zertifikat nur, wenn der Fingerabdruck mit dem des Servers "
                          "übereinstimmt.")
        .arg(subject.isEmpty() ? QStringLiteral("(unbekannt)") : subject,
             issuer.isEmpty() ? QStringLiteral("(unbekannt)") : issuer, grouped);
}

} // namespace mirvalo

#include "platform/Cp1252.h"

namespace mirvalo {

QString ConflictRecordLine(const TKalRec& rec) {
    // KalId 0 marks a side of the conflict that has no record.
    if (rec.KalId == 0) {
        return QStringLiteral("(nicht mehr vorhanden)");
    }
    // Padded with zeros, so 9 March 2027 reads "09.03.2027".
    QString line = QStringLiteral("%1.%2.%3")
                       .arg(rec.Day, 2, 10, QChar(u'0'))
                       .arg(rec.Month, 2, 10, QChar(u'0'))
                       .arg(rec.Year, 4, 10, QChar(u'0'));
    const QString time = FromCp1252(rec.Time.view()).trimmed();
    // A blank time is dropped together with its space, so the text follows the date directly.
    if (!time.isEmpty()) {
        line += u' ' + time;
    }
    return line + u' ' + FromCp1252(rec.Text.view());
}

} // namespace mirvalo
