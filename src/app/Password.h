#pragma once
// The password without a screen: the stored form in the settings file, the check
// with three tries, and the re-enciphering of the appointments after a change.
// Passwords are Windows-1252 bytes, as they go into the cipher.
#include "store/DataBase.h"

#include <QString>
#include <functional>
#include <string>

namespace mirvalo {

// The stored password from Safety/Passwd, deciphered; empty when none is stored
// or the stored value is damaged (not 33 characters).
std::string ReadStoredPassword();
// Writes Safety/Passwd: the enciphered form, or empty for no password.
void WriteStoredPassword(const std::string& password);

// Asks for the password: returns true and the entry for OK, false for "Kein
// Paßwort", Escape or the close box.
using PasswordAsker = std::function<bool(std::string& entered)>;

inline constexpr int kPasswordTries = 3;

// Up to three tries against expected. The result is the password to make active:
// the entry when it matched byte for byte, else empty. Nothing is asked when
// expected is empty.
std::string RunPasswordCheck(const std::string& expected, const PasswordAsker& ask);

// Which password items of the menu "&Datenbasis" can be used.
struct PasswordMenuState {
    bool enterEnabled = false;
    bool removeEnabled = false;
};
PasswordMenuState PasswordMenuStateFor(const std::string& activePassword, const std::string& storedPassword);

struct ReencipherResult {
    int selected = 0;      // appointments enciphered with the old password
    int changed = 0;       // rewritten
    int failed = 0;        // could not be read or written
    bool restored = false; // the files were put back as they were before
    QString error;         // what went wrong, for the user; empty on success
    bool Ok() const { return error.isEmpty(); }
};

// Re-enciphers every appointment enciphered with oldPassword under newPassword,
// or deciphers it when newPassword is empty. Appointments of any other password
// stay as they are. Every record is read and checked before anything changes;
// then the changed database is built from a copy in the staging folder and
// switched to as a whole, and the stored password is set to newPassword with
// it, so the appointments are either all changed or none, and the stored
// password is the one they carry. An interrupted run is finished or rolled back
// at the next open (see PasswordOfRecovery).
ReencipherResult ReencipherAppointments(TDataBase& db, const std::string& oldPassword, const std::string& newPassword);
// The same with the write of one record given; the one above uses UpdateTermin.
using TerminWriter = std::function<bool(TDataBase& staged, TKalRec&)>;

// The intent lines of a re-enciphering: the stored forms of both passwords.
inline constexpr const char* kIntentOldPassword = "passwd_alt";
inline constexpr const char* kIntentNewPassword = "passwd_neu";
// The password an intent line holds.
std::string StoredPasswordOfIntent(const std::string& value);
ReencipherResult ReencipherAppointments(TDataBase& db, const std::string& oldPassword, const std::string& newPassword,
                                        const TerminWriter& write);

// Re-enciphers one record read in full: Secret, Text (cut to 80) and Memo.
void ReencipherRecord(TKalRec& rec, const std::string& oldPassword, const std::string& newPassword);

} // namespace mirvalo
