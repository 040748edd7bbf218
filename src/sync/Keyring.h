#pragma once
// The CalDAV password lives in the desktop's secret store (Secret Service,
// KWallet) through QtKeychain, never in a file of ours. The store is a seam:
// tests install a double. Where no secret service runs, the password is asked
// once per run and kept in memory only (see SyncRunner).
#include <QString>
#include <functional>

namespace mirvalo {

struct KeyringResult {
    enum class Status { Ok, NotFound, NoService, Failed };
    Status Result = Status::Failed;
    QString Password; // on Ok from a read
    QString Error;    // what the store said, for the status line
};

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // Each calls done once, later, on the event loop.
    virtual void Read(const QString& key, std::function<void(const KeyringResult&)> done) = 0;
    virtual void Write(const QString& key, const QString& password, std::function<void(const KeyringResult&)> done) = 0;
    virtual void Remove(const QString& key, std::function<void(const KeyringResult&)> done) = 0;
};

// The secret store through QtKeychain, under the service name "Mirvalo". It
// never falls back to a file.
class KeychainPasswordStore : public PasswordStore {
public:
    void Read(const QString& key, std::function<void(const KeyringResult&)> done) override;
    void Write(const QString& key, const QString& password, std::function<void(const KeyringResult&)> done) override;
    void Remove(const QString& key, std::function<void(const KeyringResult&)> done) override;
};

class Keyring {
public:
    // Installs a store (tests); nullptr restores the desktop's.
    static void Install(PasswordStore* store);
    static PasswordStore& Store();
};

inline const QString kKeyringService = QStringLiteral("Mirvalo");

} // namespace mirvalo
