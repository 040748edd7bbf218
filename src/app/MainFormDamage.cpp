// The main window's answer to a data file the database refused to open (its
// records out of place, or its last record torn): the user may take back the
// newest automatic copy of the whole database or have the file repaired,
// keeping every whole record. Nothing is written into the file without a choice.
#include "app/DbMaintenance.h"
#include "app/DbWaitForm.h"
#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "store/DamagedFile.h"
#include "store/RecordCheck.h"
#include "ui/Dialogs.h"

namespace mirvalo {

namespace {

std::string DirectoryOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/') + 1);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

void Tell(const QString& text, DialogIcon icon) {
    Dialogs::Message(icon == DialogIcon::Error ? QStringLiteral("Fehler") : QStringLiteral("Hinweis"), text, icon,
                     Dialogs::OkButton(), mrOk);
}

} // namespace

bool TMainForm::OpenMending(int timeoutMs) {
    for (;;) {
        try {
            return OpenWithWaitWindow(*db_, timeoutMs);
        } catch (const DamagedFileError& e) {
            // Each choice mends one file; another may be damaged too.
            if (!OfferMend(e)) {
                throw;
            }
        }
    }
}

bool TMainForm::OfferMend(const DamagedFileError& e) {
    const std::string folder = IncludeTrailingSeparator(settings_.Save_Path);
    const std::optional<DatabaseCopy> copy = NewestWholeCopy(folder);
    QString text = Q(e.osMessage()) + QStringLiteral("\n\n");
    std::vector<DialogButton> buttons;
    if (copy) {
        // The copies carry no trace of the directory they were made of: the
        // user is told when this one was made and where it lies.
        text += QStringLiteral("„Sicherung zurückholen“ ersetzt die ganze Datenbasis durch die neueste Sicherung im "
                               "Sicherungs-Pfad\n%2\nvom %1 (die automatische vor Import, Reorganisation und "
                               "Neuanlage oder die von „Datenbasis sichern“). Was seitdem gespeichert wurde, fehlt "
                               "dann.\n\n")
                    .arg(Q(copy->When()), Q(folder));
        buttons.push_back({QStringLiteral("Sicherung zurückholen"), mrYes});
    } else {
        text += QStringLiteral("Im Sicherungs-Pfad\n%1\nliegt keine vollständige Sicherung der Datenbasis.\n\n")
                    .arg(Q(folder));
    }
    text +=
        QStringLiteral("„Reparieren“ schreibt die Datei neu, mit jedem vollständigen Datensatz, den sie enthält.\n\n"
                       "Die jetzigen Dateien werden in beiden Fällen im Sicherungs-Pfad aufbewahrt.");
    buttons.push_back({QStringLiteral("Reparieren"), mrRetry});
    buttons.push_back({QStringLiteral("Abbrechen"), mrCancel});
    const int answer =
        Dialogs::Message(QStringLiteral("Datenbank beschädigt"), text, DialogIcon::Warning, buttons, mrCancel);
    if (answer != mrYes && answer != mrRetry) {
        return false;
    }
    if (!EnsureBackupFolder(settings_.Save_Path)) {
        Tell(QStringLiteral("Der Sicherungs-Pfad\n\n") + Q(folder) +
                 QStringLiteral("\n\nfehlt und kann nicht angelegt werden! Es wurde nichts geändert."),
             DialogIcon::Error);
        return false;
    }
    const std::string suffix = BackupSuffix(Clock::Now());
    const std::string name = e.path().substr(e.path().find_last_of('/') + 1);
    try {
        if (answer == mrYes) {
            RestoreCopy(DirectoryOf(e.path()), *copy, suffix);
            Tell(QStringLiteral("Die Datenbasis wurde aus der Sicherung vom %1 zurückgeholt.\n\nDie bisherigen "
                                "Dateien liegen mit Suffix\n\n_vor_Wiederherstellung%2\n\nim Pfad\n\n%3")
                     .arg(Q(copy->When()), Q(suffix), Q(folder)),
                 DialogIcon::Information);
        } else {
            const std::int64_t kept = RepairDamagedFile(e.path(), e.RecLen(), folder + name + "_beschaedigt" + suffix);
            Tell(QStringLiteral("Die Datei %1 wurde repariert: %2 vollständige Datensätze wurden übernommen.\n\nDie "
                                "beschädigte Datei liegt als\n\n%1_beschaedigt%3\n\nim Pfad\n\n%4")
                     .arg(Q(name))
                     .arg(kept)
                     .arg(Q(suffix), Q(folder)),
                 DialogIcon::Information);
        }
    } catch (const FileError& failed) {
        Tell((answer == mrYes ? QStringLiteral("Die Sicherung konnte nicht zurückgeholt werden:\n")
                              : QStringLiteral("Die Datei %1 konnte nicht repariert werden:\n").arg(Q(name))) +
                 Q(failed.GermanMessage()) + QStringLiteral("\n\nDie Datenbasis ist unverändert."),
             DialogIcon::Error);
    }
    return true; // the open is tried again: it offers the choice again while the file is refused
}

} // namespace mirvalo
