/*
 * Registers itself as the password store while it lives and serves requests from a public map that
 * tests fill and inspect directly. Each method settles its result during the call and passes it to
 * Later, which runs the callback from the event loop. NoService turns reads and writes into
 * failures.
 */
#pragma once
// The secret store's test double: a map in memory, or no service at all. Each
// answer comes later on the event loop, as the desktop's does.
#include "sync/Keyring.h"

#include <QTimer>
#include <map>

namespace mirvalo::test {

class FakeKeyring : public PasswordStore {
public:
    FakeKeyring() { Keyring::Install(this); }
    ~FakeKeyring() override { Keyring::Install(nullptr); }

    bool NoService = false;
    std::map<QString, QString> Entries;
    // Counts each read request, including those that find nothing or no service.
    int Reads = 0;

    void Read(const QString& key, std::function<void(const KeyringResult&)> done) override {
        ++Reads;
        KeyringResult r;
        if (NoService) {
            r.Result = KeyringResult::Status::NoService;
            r.Error = QStringLiteral("kein Dienst");
        } else if (const auto it = Entries.find(key); it != Entries.end()) {
            r.Result = KeyringResult::Status::Ok;
            r.Password = it->second;
        } else {
            r.Result = KeyringResult::Status::NotFound;
        }
        Later(std::move(done), r);
    }
    void Write(const QString& key, const QString& password, std::function<void(const KeyringResult&)> done) override {
        KeyringResult r;
        if (NoService) {
            r.Result = KeyringResult::Status::NoService;
            r.Error = QStringLiteral("kein Dienst");
        } else {
            // The map changes at once, before the callback runs, so a Read issued right after this
            // already sees the new password.
            Entries[key] = password;
            r.Result = KeyringResult::Status::Ok;
        }
        Later(std::move(done), r);
    }
    void Remove(const QString& key, std::function<void(const KeyringResult&)> done) override {
        // Erasing a key that is not there does nothing, and the answer is still Ok.
        Entries.erase(key);
        KeyringResult r;
        r.Result = KeyringResult::Status::Ok;
        Later(std::move(done), r);
    }

private:
    static void Later(std::function<void(const KeyringResult&)> done, KeyringResult r) {
        // The lambda owns its callback and result and does not use the object, so an answer under
        // way does not depend on the fake's lifetime.
        QTimer::singleShot(0, [done = std::move(done), r] { done(r); });
    }
};

} // namespace mirvalo::test
