// Makes the databases the fault tests start from, through the store (the
// checker that judges them afterwards reads the files by their layout alone).
//   fault_fixture make-db DIR COUNT SEED [PASSWORD]   a database in DIR
//   fault_fixture export DIR OUT                     Kalender.exp and Kontakte.exp of DIR in OUT
//   fault_fixture stored-password PASSWORD           the settings' form of PASSWORD
//   fault_fixture check-value PASSWORD               what enciphered appointments carry in GEHEIM
//   fault_fixture read-password INI                  the password the settings file stores
#include "app/DbMaintenance.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Timing.h"
#include "store/Cipher.h"
#include "store/DataBase.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace mirvalo;

namespace {

// The generator is seeded once and read in a fixed order, so the same count and seed give the same
// plain records. An added, dropped or moved rng() call changes everything drawn after it. An empty
// password leaves all appointments plain.
int MakeDb(const std::string& dir, int count, unsigned seed, const std::string& password) {
    Timing::Get().openPauseMs = 0;
    TDataBase db;
    db.SetDirectory(dir);
    if (!db.Open(1000)) {
        std::fprintf(stderr, "cannot open %s\n", dir.c_str());
        return 1;
    }
    std::mt19937 rng(seed);
    std::vector<TKontakteRec> kontakte;
    // One contact for ten appointments, but at least one, since the contact number drawn below is
    // taken modulo this count: 25 appointments give 2 contacts, 5 give 1.
    const int contacts = std::max(1, count / 10);
    for (int i = 0; i < contacts; ++i) {
        TKontakteRec k;
        k.Name = "Name" + std::to_string(seed) + "-" + std::to_string(i);
        k.Vorname = "Vorname" + std::to_string(i);
        k.Ort = "Ort";
        // The first 'L' falls on index 3, so a database needs at least 40 appointments to hold
        // such a contact.
        k.State = i % 4 == 3 ? 'L' : 'A';
        k.KontId = i + 1;
        if (i % 3 == 0) {
            k.Memo = "Kontaktnotiz " + std::to_string(i) + std::string(rng() % 150, 'k');
        }
        kontakte.push_back(k);
    }
    std::vector<TKalRec> termine;
    for (int i = 0; i < count; ++i) {
        TKalRec r;
        // Days end at 28, so each drawn date exists in any month, February included.
        r.Day = static_cast<std::uint16_t>(1 + rng() % 28);
        r.Month = static_cast<std::uint16_t>(1 + rng() % 12);
        r.Year = static_cast<std::uint16_t>(2026 + rng() % 3);
        r.Time = "10:00";
        r.EndTime = "     ";
        r.RemindBefore = 3;
        r.RemindAfter = 1;
        r.State = i % 7 == 6 ? 'L' : 'A';
        r.Owner = "anna";
        std::string text = "Termin " + std::to_string(seed) + "/" + std::to_string(i);
        std::string memo;
        const int chunks = static_cast<int>(rng() % 4);
        for (int c = 0; c < chunks; ++c) {
            // The line break goes before each line but the first, so a memo never ends in one.
            // With no chunks it stays empty.
            memo += (c ? "\r\n" : "") + std::string("Zeile ") + std::to_string(c) + " " + std::string(rng() % 90, 'm');
        }
        // Contact numbers run from 1 to contacts, matching KontId above; 0 means that the
        // appointment has no contact.
        r.KontId = i % 5 == 0 ? 1 + static_cast<int>(rng() % static_cast<unsigned>(contacts)) : 0;
        // Indices 1, 6, 11 and so on are enciphered. Those with a contact are 0, 5, 10, so no
        // record is both.
        if (!password.empty() && i % 5 == 1) {
            r.Secret = CheckValue(password);
            r.Text = EncipherText(text.substr(0, 50), password);
            // An empty memo stays empty instead of becoming enciphered text.
            r.Memo = memo.empty() ? "" : EncipherText(memo, password);
        } else {
            r.Text = text;
            r.Memo = memo;
        }
        termine.push_back(r);
    }
    {
        // The block ends the Bulk object before Close. Inside it the contacts go in ahead of the
        // appointments that refer to them, and the hold on the id file is released after the
        // repair.
        TDataBase::Bulk bulk(db);
        db.HoldIdFile(true);
        db.AddKontakte(kontakte);
        db.AddTermine(termine);
        db.RepairKontId();
        db.HoldIdFile(false);
    }
    db.Close();
    return 0;
}

} // namespace

// Returns 0 when done, 1 when a database cannot be opened or exported, and 2 for an unknown verb
// or a wrong number of arguments.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "make-db" && argc >= 5) {
        // atoi turns text that is no number into 0, and a COUNT of 0 still makes one contact and
        // no appointment.
        return MakeDb(argv[2], std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])), argc > 5 ? argv[5] : "");
    }
    if (verb == "export" && argc == 4) {
        Timing::Get().openPauseMs = 0;
        TDataBase db;
        db.SetDirectory(argv[2]);
        if (!db.Open(1000)) {
            return 1;
        }
        std::string error;
        const ExportCounts c = ExportDatabase(db, argv[3], error);
        // A negative count marks a failed export; the reason is then in error.
        if (c.termine < 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (verb == "stored-password" && argc == 3) {
        std::printf("%s\n", EncipherPassword(argv[2], kBuiltInSettingsKey, kCipherSteps).c_str());
        return 0;
    }
    if (verb == "check-value" && argc == 3) {
        std::printf("%s\n", CheckValue(argv[2]).c_str());
        return 0;
    }
    if (verb == "read-password" && argc == 3) {
        const TIniFile ini(QString::fromLocal8Bit(argv[2]));
        const std::string stored = ini.ReadString(QStringLiteral("Safety"), QStringLiteral("Passwd"), {}).toStdString();
        // Key and step count must be the ones stored-password uses, or the two verbs no longer
        // undo each other.
        std::printf("%s\n", DecipherPassword(stored, kBuiltInSettingsKey, kCipherSteps).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: see the top of FaultFixture.cpp\n");
    return 2;
}
