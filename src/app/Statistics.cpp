/*
 * Turns a step number into a search template and returns how many records match. An appointment
 * step sets at most one field of the template and ends at the shared CountTermine, while the
 * contact and category steps return from within the switch.
 */
#include "app/Statistics.h"

#include "contacts/ContactRules.h"
#include "store/Cipher.h"

namespace mirvalo {

int StatisticCount(TDataBase& db, int step, const std::string& password, const std::string& userName) {
    TKalRec t = TKalRec::Template();
    switch (step) {
    case 1:
        break;
    case 2:
        t.State = 'A';
        break;
    case 3:
        t.State = 'Q';
        break;
    case 4:
        t.State = 'L';
        break;
    case 5:
        t.Period = 'M';
        break;
    case 6:
        t.Period = 'J';
        break;
    case 7:
        t.Memo = "# #";
        break;
    case 8:
        t.KontId = -1;
        break;
    case 9:
        t.EndDay = 1;
        break;
    case 10:
        t.DaysAway = 1;
        break;
    case 11:
        t.RemindAfter = 1;
        break;
    case 12:
    case 13:
    case 15: {
        TKontakteRec k;
        if (step == 12) {
            k.Name = "# #";
        } else if (step == 13) {
            k.Name = "*";
        } else {
            k.Memo = "# #";
        }
        return db.CountKontakte(k);
    }
    case 14:
        return static_cast<int>(CategoryList(db).size());
    case 16:
        t.Secret = "*";
        break;
    case 17:
        // -1 keeps "no password active" apart from a real count of 0.
        if (password.empty()) {
            return -1;
        }
        // Records are matched by the check value, not by the password itself.
        t.Secret = CheckValue(password);
        break;
    case 18:
        t.Owner = "*";
        break;
    default:
        // Step 19, and also a number outside 1..19; only the first 20 bytes of the name are
        // compared.
        t.Owner = userName.substr(0, 20);
        break;
    }
    return db.CountTermine(t);
}

} // namespace mirvalo
