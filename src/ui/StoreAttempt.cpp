/*
 * Runs a store action once and turns a false result or a FileError into an error message, leaving
 * any retry to the caller.
 */
#include "ui/StoreAttempt.h"

#include "platform/FileError.h"
#include "ui/Dialogs.h"

namespace mirvalo {

bool StoreFromDialog(const std::function<bool()>& store, const QString& failureText) {
    QString detail;
    try {
        if (store()) {
            return true;
        }
    } catch (const FileError& e) {
        // Only FileError is handled; other exceptions pass through to the caller. When store just
        // returns false, detail stays empty.
        detail = QStringLiteral("\n\n") + QString::fromStdString(e.GermanMessage());
    }
    Dialogs::Message(QStringLiteral("Fehler"),
                     failureText + detail +
                         QStringLiteral("\n\nDie Eingaben bleiben im Fenster erhalten: noch einmal speichern "
                                        "oder abbrechen."),
                     DialogIcon::Error, Dialogs::OkButton(), mrOk);
    return false;
}

} // namespace mirvalo
