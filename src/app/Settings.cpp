/*
 * Turns the keys of the settings file into a TProgramSettings at start and writes window geometry
 * and database path back at close. Reading hands a default to the ini call for each key, so later
 * code needs no case for a missing one; paths are then resolved against the program folder. Paths
 * stay UTF-8, while the user name becomes Windows-1252. Closing stores the geometry each time but
 * fills in the database entries only where they are absent.
 */
#include "app/Settings.h"

#include "platform/Cp1252.h"
#include "platform/Paths.h"

namespace mirvalo {

namespace {
const QString kDefaults = QStringLiteral("Defaults");
}

// The defaults passed here decide, not the member initialisers of TProgramSettings, because every
// member is assigned below. Change both places together.
TProgramSettings ReadStartSettings(const TIniFile& ini) {
    TProgramSettings s;
    // A blank db_path is the program folder itself (the start sequence sees to that).
    const QString db = ini.ReadString(kDefaults, QStringLiteral("db_path"), QString::fromStdString(ProgramFolder()));
    s.DbPath = db.trimmed().isEmpty() ? db.toStdString() : InProgramFolder(db.toStdString());
    // Taken as stored, without a range check; ClampedBarWidth is what fits a width to the screen.
    s.mainwidth = ini.ReadInteger(kDefaults, QStringLiteral("mainwidth"), 1000);
    s.mainmaximized = ini.ReadBool(kDefaults, QStringLiteral("mainmaximized"), false);
    s.start_kalender = ini.ReadBool(kDefaults, QStringLiteral("start_kalender"), true);
    s.month_count_start = ini.ReadInteger(kDefaults, QStringLiteral("month_count_start"), 2);
    s.remind_vor = ini.ReadInteger(kDefaults, QStringLiteral("remind_vor"), 3);
    s.remind_nach = ini.ReadInteger(kDefaults, QStringLiteral("remind_nach"), 1);
    s.start_reminder = ini.ReadBool(kDefaults, QStringLiteral("start_reminder"), false);
    s.today_steady = ini.ReadBool(kDefaults, QStringLiteral("today_steady"), false);
    s.month_count = ini.ReadInteger(kDefaults, QStringLiteral("month_count"), 2);
    s.user_name = ToCp1252(ini.ReadString(kDefaults, QStringLiteral("user_name"), QString::fromStdString(LoginName())));
    s.desktop_notification = ini.ReadBool(kDefaults, QStringLiteral("desktop_notification"), true);

    const QString besond = QStringLiteral("BesondReminder");
    s.besondremind = ini.ReadBool(besond, QStringLiteral("besondremind"), false);
    s.besond_remind_vor = ini.ReadInteger(besond, QStringLiteral("besond_remind_vor"), 3);
    s.besond_remind_nach = ini.ReadInteger(besond, QStringLiteral("besond_remind_nach"), 1);

    const QString safety = QStringLiteral("Safety");
    s.Encrypt_Default = ini.ReadBool(safety, QStringLiteral("Encrypt_Default"), false);
    s.Save_Path = BackupFolderSetting(
        ini.ReadString(safety, QStringLiteral("Save_Path"), QString::fromStdString(DefaultBackupFolder())));

    s.PrintFileName = PrintFileSetting(ini.ReadString(QStringLiteral("Printer"), QStringLiteral("PrintFileName"),
                                                      QString::fromStdString(DefaultPrintFileName())));
    return s;
}

std::string BackupFolderSetting(const QString& stored) {
    // The options dialog lets the field be emptied: that means the default.
    if (stored.trimmed().isEmpty()) {
        return DefaultBackupFolder();
    }
    return InProgramFolder(stored.toStdString());
}

std::string PrintFileSetting(const QString& stored) {
    return InProgramFolder(stored.toStdString());
}

void WriteCloseSettings(TIniFile& ini, const TWindowGeometry& g, const std::string& dbPath) {
    ini.BeginUpdate();
    ini.WriteInteger(kDefaults, QStringLiteral("maintop"), g.top);
    ini.WriteInteger(kDefaults, QStringLiteral("mainleft"), g.left);
    ini.WriteInteger(kDefaults, QStringLiteral("mainwidth"), g.width);
    ini.WriteInteger(kDefaults, QStringLiteral("mainheight"), g.height);
    ini.WriteBool(kDefaults, QStringLiteral("mainmaximized"), g.maximized);
    const QString marker = QStringLiteral("###");
    const QString path = QString::fromStdString(dbPath);
    // A folder name with a line break cannot be written; the default stays in force.
    if (!TIniFile::Writable(kDefaults, QStringLiteral("db_path"), path)) {
        // The geometry written above is kept and only the database entries are skipped, loc1
        // included, as it would hold the same path. This exit needs its own EndUpdate to match
        // BeginUpdate.
        ini.EndUpdate();
        return;
    }
    // The marker is passed as the default, so getting it back means that no db_path is stored. A
    // path that is already there is left as it is.
    if (ini.ReadString(kDefaults, QStringLiteral("db_path"), marker) == marker) {
        ini.WriteString(kDefaults, QStringLiteral("db_path"), path);
    }
    // The test is for the whole section, so a list that already has entries stays untouched,
    // whatever their names are.
    if (!ini.SectionExists(QStringLiteral("DB_locations"))) {
        ini.WriteString(QStringLiteral("DB_locations"), QStringLiteral("loc1"), QString::fromStdString(dbPath));
    }
    ini.EndUpdate();
}

} // namespace mirvalo
