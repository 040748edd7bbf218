/*
 * Runs one calendar sync at a time, from a timer tick or a direct call, and keeps its outcome. Run
 * settles the password first: from memory, then the keyring, then the AskPassword callback.
 * StartEngine then builds a new engine for that run, and End clears running_, stores the report
 * and emits Finished, also when no password was found or Stop cut the run short. running_ bars a
 * second run, and generation_ exposes keyring answers that belong to a stopped one.
 */
#include "sync/SyncRunner.h"

#include "platform/Clock.h"

#include <QNetworkAccessManager>

namespace mirvalo {

SyncTiming& SyncTiming::Get() {
    static SyncTiming timing = [] {
        SyncTiming t;
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("MIRVALO_SYNC_MINUTE_MS", &ok);
        if (ok && ms > 0) {
            t.minuteMs = ms;
        }
        return t;
    }();
    return timing;
}

SyncRunner::SyncRunner(TDataBase& db, std::string dbDirectory, QObject* parent)
    : QObject(parent), db_(db), dir_(std::move(dbDirectory)) {
    timer_.setObjectName(QStringLiteral("SyncTimer"));
    connect(&timer_, &QTimer::timeout, this, [this] { Run(false); });
}

SyncRunner::~SyncRunner() = default;

void SyncRunner::SetSettings(const SyncSettings& s) {
    if (s.KeyringKey() != settings_.KeyringKey()) {
        // Another account: the password known for the old one is not its.
        password_.clear();
        asked_ = false;
    }
    settings_ = s;
    // A timer that is not ticking stays off; a ticking one restarts with the new interval, or
    // stops if that is 0 or the account is incomplete.
    if (timer_.isActive()) {
        StartTimer();
    }
}

void SyncRunner::StartTimer() {
    if (settings_.IntervalMinutes <= 0 || !settings_.Configured()) {
        timer_.stop();
        return;
    }
    // With 15 minutes and the default 60000 ms this gives 900000 ms.
    timer_.start(settings_.IntervalMinutes * SyncTiming::Get().minuteMs);
}

void SyncRunner::StopTimer() {
    timer_.stop();
}

bool SyncRunner::Run(bool manual) {
    // An unset MayRun counts as permission. A refused timer tick is not queued; the next tick
    // tries again.
    if (running_ || !settings_.Configured() || (MayRun && !MayRun())) {
        return false;
    }
    running_ = true;
    const int generation = ++generation_;
    emit Started(manual);
    if (!password_.isEmpty()) {
        StartEngine(manual);
        return true;
    }
    Keyring::Store().Read(settings_.KeyringKey(), [this, manual, generation](const KeyringResult& r) {
        // Stop raises generation_, say from 4 to 5, so an answer that captured 4 must not start an
        // engine.
        if (generation != generation_) {
            return; // stopped meanwhile
        }
        if (r.Result == KeyringResult::Status::Ok && !r.Password.isEmpty()) {
            password_ = r.Password;
            StartEngine(manual);
            return;
        }
        if (r.Result == KeyringResult::Status::NoService || r.Result == KeyringResult::Status::Failed) {
            noService_ = true;
        }
        WithPassword(manual);
    });
    return true;
}

void SyncRunner::Stop() {
    if (!running_) {
        return;
    }
    ++generation_;
    if (engine_) {
        // Disconnected first so that the engine cannot report an end as well; the End below is
        // this run's only one.
        engine_->disconnect(this);
        engine_.reset(); // drops its requests
    }
    SyncReport r;
    r.Message = QStringLiteral("Die Synchronisation wurde abgebrochen, weil die Datenbasis geändert wird.");
    End(r, false);
}

void SyncRunner::WithPassword(bool manual) {
    // Without a secret store the user is asked once per run; after a cancel a
    // background sync does not ask again, the menu command does.
    QString entered;
    // The order matters: the user is asked only if the tests before it pass. After a cancel a
    // timer run ends here unasked, while a manual run asks again. An empty entry counts as a
    // cancel.
    if (!AskPassword || (asked_ && !manual) || !AskPassword(entered, noService_) || entered.isEmpty()) {
        asked_ = true;
        SyncReport r;
        r.Message = QStringLiteral("Kein Passwort für die CalDAV-Synchronisation.");
        End(r, manual);
        return;
    }
    password_ = entered;
    if (!noService_) {
        Keyring::Store().Write(settings_.KeyringKey(), entered, [this](const KeyringResult& w) {
            if (w.Result != KeyringResult::Status::Ok) {
                noService_ = true; // kept in memory for this run only
            }
        });
    }
    StartEngine(manual);
}

void SyncRunner::StartEngine(bool manual) {
    if (!nam_) {
        // Made at the first sync, not at the start of every program run.
        nam_ = std::make_unique<QNetworkAccessManager>();
    }
    engine_ = std::make_unique<SyncEngine>(db_, dir_, AccountFor(settings_, password_), nam_.get());
    // Shared by both callbacks below, so that the end of the run can tell a cancel caused by an
    // unanswered question from other ends.
    auto asked = std::make_shared<bool>(false);
    engine_->Confirm = [this, manual, asked](const SyncQuestion& q) {
        *asked = true;
        return manual && Confirm ? Confirm(q) : false;
    };
    connect(engine_.get(), &SyncEngine::Finished, this, [this, manual, asked](const SyncReport& report) {
        SyncReport r = report;
        if (r.Cancelled && !manual && *asked) {
            r.Message = QStringLiteral("Die Synchronisation wartet auf Ihre Bestätigung: bitte "
                                       "„CalDAV-Synchronisation“ im Menü „Datenbasis“ aufrufen.");
        }
        if (!r.Ok && r.Message.contains(QStringLiteral("Anmeldung"))) {
            password_.clear(); // a wrong password is asked again
            asked_ = false;
        }
        // The engine is still emitting Finished here, so it is deleted later from the event loop.
        // Releasing it before End leaves engine_ free for a new run started by a Finished handler.
        engine_.release()->deleteLater();
        End(r, manual);
    });
    engine_->Start();
}

void SyncRunner::End(const SyncReport& report, bool manual) {
    // All state is set before the signal, so a handler may read the result or call Run at once.
    running_ = false;
    hasResult_ = true;
    last_ = report;
    lastManual_ = manual;
    if (report.Ok) {
        lastSuccess_ = Clock::Now();
    }
    emit Finished(report, manual);
}

QString SyncRunner::StatusText() const {
    if (running_) {
        return QStringLiteral(" Synchronisiert gerade ...");
    }
    if (!hasResult_) {
        return {};
    }
    return SyncStatusText(last_.Ok, lastSuccess_, last_.Message);
}

} // namespace mirvalo
