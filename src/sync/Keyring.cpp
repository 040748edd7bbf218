/*
 * Reads, writes and deletes passwords through QtKeychain jobs and turns their outcome into a
 * KeyringResult. MakeJob prepares a job, the caller connects its finished signal before starting
 * it, and ResultOf translates the error once the signal arrives. The store in use is one
 * process-wide pointer, with the desktop's store standing in while it is null.
 */
#include "sync/Keyring.h"

#include <qt6keychain/keychain.h>

namespace mirvalo {

namespace {

PasswordStore*& Installed() {
    static PasswordStore* store = nullptr;
    return store;
}

KeyringResult ResultOf(const QKeychain::Job& job) {
    KeyringResult r;
    switch (job.error()) {
    case QKeychain::NoError:
        r.Result = KeyringResult::Status::Ok;
        break;
    case QKeychain::EntryNotFound:
        r.Result = KeyringResult::Status::NotFound;
        break;
    // A missing backend and an unsupported platform both become NoService, which keeps "no store
    // here" apart from a store that refused (Failed).
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        r.Result = KeyringResult::Status::NoService;
        break;
    default:
        r.Result = KeyringResult::Status::Failed;
        break;
    }
    if (r.Result != KeyringResult::Status::Ok) {
        r.Error = job.errorString();
    }
    return r;
}

template <typename JobT> JobT* MakeJob(const QString& key) {
    auto* job = new JobT(kKeyringService);
    job->setKey(key);
    // The job deletes itself after finishing, so nobody frees it or keeps the pointer.
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // a password in a plain file is what this avoids
    return job;
}

} // namespace

void KeychainPasswordStore::Read(const QString& key, std::function<void(const KeyringResult&)> done) {
    auto* job = MakeJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        KeyringResult r = ResultOf(*j);
        if (r.Result == KeyringResult::Status::Ok) {
            // The cast holds because MakeJob created this very type; the text is copied out before
            // the job goes away.
            r.Password = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
        }
        done(r);
    });
    job->start();
}

void KeychainPasswordStore::Write(const QString& key, const QString& password,
                                  std::function<void(const KeyringResult&)> done) {
    auto* job = MakeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished,
                     [done = std::move(done)](QKeychain::Job* j) { done(ResultOf(*j)); });
    job->start();
}

void KeychainPasswordStore::Remove(const QString& key, std::function<void(const KeyringResult&)> done) {
    auto* job = MakeJob<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished,
                     [done = std::move(done)](QKeychain::Job* j) { done(ResultOf(*j)); });
    job->start();
}

// The pointer is not owned: an installed store must outlive its use.
void Keyring::Install(PasswordStore* store) {
    Installed() = store;
}

PasswordStore& Keyring::Store() {
    static KeychainPasswordStore desktop;
    return Installed() != nullptr ? *Installed() : desktop;
}

} // namespace mirvalo
