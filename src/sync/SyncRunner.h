#pragma once
// The running program's side of the sync: the account, the password (from the
// secret store, or asked once per run and kept in memory), one sync at a time,
// the timer of the periodic sync and the outcome of the last one. GUI-free: the
// questions go through the callbacks the main window sets.
#include "sync/Keyring.h"
#include "sync/SyncEngine.h"
#include "sync/SyncSettings.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace mirvalo {

struct SyncTiming {
    // The periodic sync's interval is the user's minutes times this; tests
    // shorten it (MIRVALO_SYNC_MINUTE_MS in the environment does the same for
    // the real program under test).
    int minuteMs = 60000;
    static SyncTiming& Get();
};

class SyncRunner : public QObject {
    Q_OBJECT
public:
    SyncRunner(TDataBase& db, std::string dbDirectory, QObject* parent = nullptr);
    ~SyncRunner() override;

    void SetSettings(const SyncSettings& s);
    // The database folder (its state file) after a change of database.
    void SetDirectory(std::string dbDirectory) { dir_ = std::move(dbDirectory); }
    const SyncSettings& Settings() const { return settings_; }
    bool Configured() const { return settings_.Configured(); }

    // Asks the user for the password (manual or not); false: cancelled.
    std::function<bool(QString& password, bool noService)> AskPassword;
    // Answers the engine's question; called only for a manual sync. A
    // background sync that would have to ask stops and says so.
    std::function<bool(const SyncQuestion&)> Confirm;

    // Whether the database may be synced now (open, not being rebuilt); a sync
    // that may not run does not start.
    std::function<bool()> MayRun;

    // Starts a sync; a sync under way takes no second one (false then).
    bool Run(bool manual);
    // Ends a sync under way before the database changes under it (a rebuild,
    // another folder): its requests are dropped and nothing more is written.
    void Stop();
    bool Running() const { return running_; }
    // The periodic sync from the settings (AtStart is the caller's business).
    void StartTimer();
    void StopTimer();
    QTimer& Timer() { return timer_; }

    // The password once known: kept for this run; stored in the secret store
    // when it is one.
    void SetPassword(const QString& password) { password_ = password; }
    const QString& MemoryPassword() const { return password_; }
    // True once the secret store was found missing this run.
    bool NoSecretService() const { return noService_; }

    bool HasResult() const { return hasResult_; }
    const SyncReport& LastReport() const { return last_; }
    bool LastManual() const { return lastManual_; }
    const QDateTime& LastSuccess() const { return lastSuccess_; }
    QString StatusText() const;

signals:
    void Started(bool manual);
    // The sync ended (also when it could not start: no password, ...).
    void Finished(const mirvalo::SyncReport& report, bool manual);

private:
    void WithPassword(bool manual);
    void StartEngine(bool manual);
    void End(const SyncReport& report, bool manual);

    TDataBase& db_;
    std::string dir_;
    SyncSettings settings_;
    std::unique_ptr<QNetworkAccessManager> nam_;
    std::unique_ptr<SyncEngine> engine_;
    QTimer timer_;
    QString password_;
    bool asked_ = false; // the user was asked this run and cancelled
    bool noService_ = false;
    bool running_ = false;
    int generation_ = 0; // a stopped sync's late answers are dropped
    bool hasResult_ = false;
    bool lastManual_ = false;
    SyncReport last_;
    QDateTime lastSuccess_;
};

} // namespace mirvalo
