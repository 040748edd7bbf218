// The main window's database commands of the menu "Datenbasis": change of
// directory, emptying, backups, export, import and reorganisation. The work
// itself is in app/DbMaintenance and store/ExportFormat; here are the questions,
// the messages and the windows that must close.
#include "app/ChooseDBForm.h"
#include "app/DbMaintenance.h"
#include "app/DbWaitForm.h"
#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "sync/SyncRunner.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QLabel>

namespace mirvalo {

namespace {

// Carries out the commands that replace, copy or relocate the data files. Commands that need an
// open database ask DatabaseAvailable first and then put their questions; those that move or
// rewrite records call CloseRecordWindows before the work. Emptying, import and reorganisation
// each get a RebuildResult back, then call AfterRebuild to bring connection state and calendars up
// to date, and last show a message to which RebuildNote adds the fate of the old data. The shared
// state is connectFailed_: AfterRebuild and SwitchDatabase set it, and SwitchDatabase clears it
// again.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Shared by DatabaseAvailable and SwitchDatabase, so a refused command gives the same advice as
// the failed change of directory did.
const QString kConnectFailed =
    QStringLiteral("Leider klappt der Datenbank-Connect nicht!\nBitte andere "
                   "Datenbank-Lokation wählen,\ndanach neues Kalenderfenster öffnen! (Strg K)");

void Error(const QString& caption, const QString& text, DialogIcon icon = DialogIcon::Error) {
    Dialogs::Message(caption, text, icon, Dialogs::OkButton(), mrOk);
}

// True for OK alone. Any other result counts as a refusal, so callers can return on false without
// telling the cases apart.
bool AskOkCancel(const QString& caption, const QString& text, DialogIcon icon) {
    return Dialogs::Message(caption, text, icon,
                            {{QStringLiteral("OK"), mrOk}, {QStringLiteral("Abbrechen"), mrCancel}}, mrCancel) == mrOk;
}

// "... mit Suffix\n\n_yymmddhhnnss\n\nim Pfad\n\n<folder>"
QString SuffixAndFolder(const std::string& suffix, const std::string& folder) {
    // Begins with a blank so that it can follow a sentence directly, and ends without punctuation
    // because the callers finish the sentence differently: with "gesichert" in BackupTo and for a
    // finished rebuild, with a full stop after a failed restore.
    return QStringLiteral(" mit Suffix\n\n") + Q(suffix) + QStringLiteral("\n\nim Pfad\n\n") + Q(folder);
}

// What the user learns besides the command's own message.
QString RebuildNote(const RebuildResult& r) {
    // A step without a case of its own is reported as "unverändert". A new RebuildStep that leaves
    // the data altered therefore needs its own case, or the user is told something untrue.
    switch (r.step) {
    case RebuildStep::Done:
        return QStringLiteral("\n\nDie bisherige Datenbasis wurde") + SuffixAndFolder(r.copy.suffix, r.copy.folder) +
               QStringLiteral("\n\ngesichert.");
    // Here the old data is no longer in place, so the message must say where the copy lies;
    // without suffix and folder the user could not find it.
    case RebuildStep::NotRestored:
        return QStringLiteral("\n\n") + Q(r.detail) +
               QStringLiteral("\n\nDie Datenbasis konnte nicht wiederhergestellt werden! Die bisherige Datenbasis "
                              "liegt") +
               SuffixAndFolder(r.copy.suffix, r.copy.folder) + QStringLiteral(".");
    default:
        return QStringLiteral("\n\n") + Q(r.detail) + QStringLiteral("\n\nDie Datenbasis ist unverändert.");
    }
}

} // namespace

// Connects the eight items that BuildMenus leaves disabled because its handler table has no entry
// for them. It has to run after BuildMenus, which fills menuItems_; the tool bar may be built
// before or after, as its buttons take over the state of the items either way.
void TMainForm::WireDbCommands() {
    const std::pair<const char*, void (TMainForm::*)()> commands[] = {
        {"MenuDBauswahlClick", &TMainForm::MenuDBauswahlClick},
        {"MenuDBneuClick", &TMainForm::MenuDBneuClick},
        {"MenuDBsaveClick", &TMainForm::MenuDBsaveClick},
        {"MenuDBexportClick", &TMainForm::MenuDBexportClick},
        {"MenuDBImportClick", &TMainForm::MenuDBImportClick},
        {"MenuReorganisierenClick", &TMainForm::MenuReorganisierenClick},
        {"MenuItemSaveNotesClick", &TMainForm::MenuItemSaveNotesClick},
        {"MenuSaveSettingsClick", &TMainForm::MenuSaveSettingsClick},
    };
    for (const auto& [name, slot] : commands) {
        // The lookup uses the handler name from kMenu and the result is used at once, so each name
        // in the table above must match a menu row exactly, including upper and lower case.
        QAction* a = menuItems_.value(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setProperty("wired", true);
        // Changing the state emits QAction::changed, through which a tool button already built for
        // this item is enabled as well.
        a->setEnabled(true);
    }
}

// Shows the message itself, so callers just return on false. It reads the flag and does not try to
// connect again.
bool TMainForm::DatabaseAvailable() {
    if (!connectFailed_) {
        return true;
    }
    Error(QStringLiteral("Fehler"), kConnectFailed);
    return false;
}

// The windows that show records by their place in the files, which a rebuild or
// a change of directory makes wrong.
void TMainForm::CloseRecordWindows() {
    // A sync under way holds records by their place too, and would write on.
    sync_->Stop();
    // Calendars are left open here; they are brought up to date by RefreshCalendars once the work
    // is done.
    CloseListWindows();
    // The contact window is held in the registry of single windows, not among the list windows, so
    // CloseListWindows does not reach it.
    if (QWidget* contacts = SingleWindowRef(SingleWindow::Contacts)) {
        contacts->close();
    }
}

void TMainForm::ReportRecoveries() {
    if (!db_) {
        return;
    }
    for (const RebuildRecovery& r : db_->TakeRecoveries()) {
        QString text;
        // The try stands inside the loop so that a password that cannot be saved replaces the text
        // of this one recovery and the remaining ones are still settled and reported.
        try {
            text = SettleRecovery(r);
        } catch (const FileError& e) {
            text = QStringLiteral("Ein unterbrochener Umbau der Datenbank wurde abgeschlossen, aber das Passwort "
                                  "konnte nicht gespeichert werden:\n") +
                   Q(e.GermanMessage());
        }
        Dialogs::Message(QStringLiteral("Hinweis"), text, DialogIcon::Information, Dialogs::OkButton(), mrOk);
    }
    for (const std::string& notice : db_->TakeNotices()) {
        Dialogs::Message(QStringLiteral("Hinweis"), Q(notice), DialogIcon::Information, Dialogs::OkButton(), mrOk);
    }
}

// The three rebuild commands call this before their own message, so that the connection flag, the
// status bar and the calendars are already right while that message is open.
void TMainForm::AfterRebuild() {
    ReportRecoveries();
    // Only when even the restore failed is the database not open any more.
    if (!db_->IsOpen()) {
        // From now on DatabaseAvailable refuses the commands that need data, until SwitchDatabase
        // succeeds in opening a directory.
        connectFailed_ = true;
        statusRight_->setText(QStringLiteral(" DB-Pfad: %1").arg(QStringLiteral("nicht gefunden!!!")));
    }
    RefreshCalendars();
}

// Closes the current database, points database and sync at the new directory and opens it. False
// means that nothing is open: there is no return to the previous directory, and dbPath_ keeps the
// new path, which is also where the next choice starts.
bool TMainForm::SwitchDatabase(const std::string& path) {
    // A set flag stands for a database that is not open, so there is nothing to close and the flag
    // is just cleared. Otherwise the open files must be closed before the directory changes.
    if (connectFailed_) {
        connectFailed_ = false;
    } else {
        db_->Close();
    }
    // The separator at the end is needed because file names are appended directly, as in dbPath_ +
    // "kalender.db".
    dbPath_ = IncludeTrailingSeparator(path);
    db_->SetDirectory(dbPath_);
    sync_->SetDirectory(dbPath_); // each database keeps its own sync state
    bool opened = false;
    try {
        // A folder not there yet (a network drive) shows the wait window of the
        // start, whose "Abbrechen" ends the wait.
        // A damaged data file is offered for mending, as at start.
        opened = OpenMending(5000);
    } catch (const FileError&) {
        // Brings the exception onto the same path as a plain false from OpenMending, so both
        // failures are handled once, below.
        opened = false; // a directory in which the files cannot be created, a damaged file kept
    }
    if (opened) {
        ReportRecoveries();
        statusRight_->setText(QStringLiteral(" DB-Pfad: %1").arg(Q(dbPath_)));
        RefreshCalendars();
        return true;
    }
    db_->Close();
    statusRight_->setText(QStringLiteral(" DB-Pfad: %1").arg(QStringLiteral("nicht gefunden!!!")));
    Error(QStringLiteral("Fehler"), kConnectFailed);
    connectFailed_ = true;
    // The first calendar survives this call, since the loop in CloseAllWindows stops before index
    // 0.
    CloseAllWindows();
    RefreshCalendars(); // the calendar left open shows no marks of the old directory
    return false;
}

// Does not ask DatabaseAvailable, because choosing another directory is the way out of a failed
// connection.
void TMainForm::MenuDBauswahlClick() {
    CloseRecordWindows();
    const TChooseDBForm::Result chosen = TChooseDBForm::Choose(dbPath_, this);
    // OK without a path is treated like a cancel, so SwitchDatabase always gets a non-empty path
    // from here.
    if (chosen.modalResult != mrOk || chosen.path.empty()) {
        return;
    }
    SwitchDatabase(chosen.path);
}

void TMainForm::MenuDBneuClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    // This question appears only where kalender.db exists. In a folder without that file the user
    // sees just the last warning below, which is asked in both cases.
    if (FileExists(dbPath_ + "kalender.db") &&
        !AskOkCancel(QStringLiteral("DB neu anlegen"),
                     QStringLiteral("Die Datenbasis besteht bereits!\n(") + Q(dbPath_) +
                         QStringLiteral(")\nSoll sie neu angelegt (gelöscht) werden?"),
                     DialogIcon::Warning)) {
        return;
    }
    if (!AskOkCancel(QStringLiteral("Letzte Warnung!"), QStringLiteral("Sind Sie ganz sicher, die DB zu löschen?"),
                     DialogIcon::Error)) {
        return;
    }
    // Placed after both questions, so a refusal leaves the open windows and a running sync as they
    // were.
    CloseRecordWindows();
    RebuildResult r;
    {
        // The inner block ends the life of busy with the work, before AfterRebuild and the result
        // show their messages.
        BusyCursor busy;
        r = RebuildEmpty(*db_, settings_.Save_Path, Clock::Now());
    }
    AfterRebuild();
    if (r.step == RebuildStep::Done) {
        Dialogs::Message(QStringLiteral("Hinweis"),
                         QStringLiteral("Die Datenbasis wurde neu angelegt.") + RebuildNote(r), DialogIcon::Information,
                         Dialogs::OkButton(), mrOk);
    } else {
        Error(QStringLiteral("Fehler"),
              QStringLiteral("Die Datenbasis konnte nicht neu angelegt werden!") + RebuildNote(r));
    }
}

// Common part of the three backup commands. The parameter what is the start of the German
// sentence, for example "Die Notizen wurden", which SuffixAndFolder and "gesichert!" complete. On
// false the user has already seen the reason.
bool TMainForm::BackupTo(const std::vector<BackupItem>& items, const QString& what) {
    const std::string folder = IncludeTrailingSeparator(settings_.Save_Path);
    if (!EnsureBackupFolder(settings_.Save_Path)) {
        Error(QStringLiteral("Fehler"), QStringLiteral("Der Sicherungs-Pfad\n\n") + Q(folder) +
                                            QStringLiteral("\n\nfehlt und kann nicht angelegt werden!"));
        return false;
    }
    // Taken once for the whole set, so all files of one backup carry the same suffix even if the
    // clock moves on while they are copied.
    const std::string suffix = BackupSuffix(Clock::Now());
    try {
        BackupFiles(items, folder, suffix);
    } catch (const FileError&) {
        // The error is shown here and goes no further, so callers see a failed copy as false and
        // not as an exception.
        TApplication::ShowException(std::current_exception());
        return false;
    }
    Dialogs::Message(QStringLiteral("Hinweis"),
                     what + SuffixAndFolder(suffix, folder) + QStringLiteral("\n\ngesichert!"), DialogIcon::Information,
                     Dialogs::OkButton(), mrOk);
    return true;
}

void TMainForm::MenuDBsaveClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    BusyCursor busy;
    BackupTo(DatabaseBackupItems(*db_), QStringLiteral("Die Datenbasis wurde"));
}

// Notes and settings have files of their own, so neither of these two backups depends on an open
// database.
void TMainForm::MenuItemSaveNotesClick() {
    BackupTo({{NotesFileName(), "notizen.db"}}, QStringLiteral("Die Notizen wurden"));
}

void TMainForm::MenuSaveSettingsClick() {
    BackupTo({{SettingsFileName(), "Mirvalo.ini"}}, QStringLiteral("Die Einstellungen wurden"));
}

void TMainForm::MenuDBexportClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    // Serves as the starting folder of the dialog and then receives the choice.
    QString folder = Q(dbPath_);
    if (!Dialogs::SelectDirectory(QStringLiteral("Export-Verzeichnis auswählen:"), folder) || folder.isEmpty()) {
        return;
    }
    std::string error;
    ExportCounts counts;
    {
        BusyCursor busy;
        counts = ExportDatabase(*db_, folder.toStdString(), error);
    }
    // A negative count marks the part that failed. Zero is a valid count: exporting an empty
    // database reports 0 Termine and 0 Kontakte as a success.
    if (counts.termine < 0 || counts.kontakte < 0) {
        Error(QStringLiteral("Fehler"), QStringLiteral("Beim Exportieren ist ein Fehler aufgetreten!\n\n") + Q(error));
        return;
    }
    Dialogs::ShowMessage(
        QStringLiteral("Es wurden %1 Termine und %2 Kontakte exportiert.").arg(counts.termine).arg(counts.kontakte));
}

void TMainForm::MenuDBImportClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    if (!AskOkCancel(QStringLiteral("Sicherheitsabfrage"),
                     QStringLiteral("Beim Import wird die DB gelöscht und dann mit dem Import geladen!\n\nSoll diese "
                                    "Aktion wirklich durchgeführt werden?"),
                     DialogIcon::Warning)) {
        return;
    }
    QString folder = Q(dbPath_);
    if (!Dialogs::SelectDirectory(QStringLiteral("Import-Verzeichnis auswählen:"), folder) || folder.isEmpty()) {
        return;
    }
    // Reached only after the confirmation and the choice of a folder, so cancelling either one
    // closes nothing.
    CloseRecordWindows();
    RebuildResult r;
    {
        BusyCursor busy;
        r = ImportDatabase(*db_, IncludeTrailingSeparator(folder.toStdString()), settings_.Save_Path, Clock::Now());
    }
    AfterRebuild();
    if (r.step != RebuildStep::Done) {
        Error(QStringLiteral("Fehler"),
              QStringLiteral("Beim Importieren ist ein Fehler aufgetreten!") + RebuildNote(r));
        return;
    }
    Dialogs::ShowMessage(
        QStringLiteral("Es wurden %1 Termine und %2 Kontakte importiert.").arg(r.termine).arg(r.kontakte) +
        RebuildNote(r));
}

void TMainForm::MenuReorganisierenClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    if (!AskOkCancel(QStringLiteral("Sicherheitsabfrage"), QStringLiteral("Die Reorganisation wirklich durchgeführen?"),
                     DialogIcon::Question)) {
        return;
    }
    CloseRecordWindows();
    // The folder must exist before any work starts, since both the optional backup and the rebuild
    // use Save_Path.
    if (!EnsureBackupFolder(settings_.Save_Path)) {
        Error(QStringLiteral("Achtung"), QStringLiteral("Fehlerhafte Export-Pfad!"));
        return;
    }
    // This backup is an extra one. The rebuild makes its own copy of the old files, and
    // RebuildNote names its place after a success.
    if (Dialogs::Message(QStringLiteral("Frage"), QStringLiteral("Soll die Datenbasis vorher gesichert werden?"),
                         DialogIcon::Question, {{QStringLiteral("Ja"), mrYes}, {QStringLiteral("Nein"), mrNo}},
                         mrYes) == mrYes) {
        MenuDBsaveClick();
    }
    RebuildResult r;
    {
        BusyCursor busy;
        r = ReorganiseDatabase(*db_, settings_.Save_Path, Clock::Now());
    }
    AfterRebuild();
    switch (r.step) {
    case RebuildStep::Done:
        Dialogs::Message(QStringLiteral("Info"),
                         QStringLiteral("Reorganisation ohne Fehler durchgeführt!\n\nEntfernt wurden %1 Termine und %2 "
                                        "Kontakte.")
                                 .arg(r.purgedTermine)
                                 .arg(r.purgedKontakte) +
                             RebuildNote(r),
                         DialogIcon::Information, Dialogs::OkButton(), mrOk);
        break;
    case RebuildStep::NotWritten:
        Error(QStringLiteral("Fehler"),
              QStringLiteral("Beim Exportieren ist ein Fehler aufgetreten!") + RebuildNote(r));
        break;
    // Both share the text of the default case but show a warning icon instead of the error icon.
    // RebuildNote adds that the database is unchanged.
    case RebuildStep::Mismatch:
    case RebuildStep::NoCopy:
        Error(QStringLiteral("Fehler"),
              QStringLiteral("Bei der Reorganisation ist ein Fehler aufgetreten!") + RebuildNote(r),
              DialogIcon::Warning);
        break;
    // This also takes in NotRestored, for which RebuildNote says where the old data lies instead
    // of calling the database unchanged.
    default:
        // Reading back the temporary files or rebuilding failed: a failure of the
        // reorganisation, not of an import the user did not ask for.
        Error(QStringLiteral("Fehler"),
              QStringLiteral("Bei der Reorganisation ist ein Fehler aufgetreten!") + RebuildNote(r));
        break;
    }
}

} // namespace mirvalo
