// The main window's CalDAV sync: the menu command and its tool button, the
// account dialog, the sync at start and every few minutes, the status panel
// and the report window it opens. A background sync never opens a message box
// (only the password is asked, once per run, where no secret store keeps it);
// a sync the user started tells its outcome.
#include "app/MainForm.h"
#include "app/Settings.h"
#include "platform/Paths.h"
#include "sync/CalDavKontoForm.h"
#include "sync/SyncReportForm.h"
#include "sync/SyncRunner.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QStatusBar>
#include <QToolButton>

namespace mirvalo {

// The runner, its panel button and its handlers are set up before SyncSettingsChanged is called,
// because that method uses both sync_ and statusSync_. After a failed start the call is left out:
// the menu item stays disabled and the panel hidden.
void TMainForm::BuildSync() {
    if (!db_) {
        db_ = std::make_unique<TDataBase>(); // the start failed before the database was made
    }
    sync_ = new SyncRunner(*db_, dbPath_, this);
    sync_->setObjectName(QStringLiteral("SyncRunner"));
    statusSync_ = new QToolButton(this);
    statusSync_->setObjectName(QStringLiteral("StatusPanelSync"));
    statusSync_->setAutoRaise(true);
    statusSync_->setToolTip(QStringLiteral("Bericht der CalDAV-Synchronisation"));
    statusSync_->setAccessibleName(QStringLiteral("CalDAV-Synchronisation"));
    statusSync_->setVisible(false);
    statusBar()->addPermanentWidget(statusSync_);
    connect(statusSync_, &QToolButton::clicked, this, &TMainForm::StatusSyncPanelClick);

    // Both prompts carry %1, which is filled with the account's key on each question, so a changed
    // account shows up without wiring the handler again.
    sync_->AskPassword = [this](QString& password, bool noService) {
        const QString prompt =
            noService ? QStringLiteral("Passwort für das CalDAV-Konto %1:\n(Es läuft kein Schlüsselbund des "
                                       "Desktops: das Passwort wird nur bis zum Programmende behalten.)")
                      : QStringLiteral("Passwort für das CalDAV-Konto %1:");
        return Dialogs::PasswordQuery(QStringLiteral("CalDAV-Synchronisation"),
                                      prompt.arg(sync_->Settings().KeyringKey()), password);
    };
    // Only mrYes counts as consent; any other result refuses the sync.
    sync_->Confirm = [](const SyncQuestion& q) {
        return Dialogs::Message(QStringLiteral("CalDAV-Synchronisation"), SyncQuestionText(q), DialogIcon::Question,
                                {{QStringLiteral("Synchronisieren"), mrYes}, {QStringLiteral("Abbrechen"), mrCancel}},
                                mrCancel) == mrYes;
    };
    // Evaluated at each call rather than now, so a database opened or closed later is taken into
    // account.
    sync_->MayRun = [this] { return !connectFailed_ && db_->IsOpen(); };
    connect(sync_, &SyncRunner::Started, this, &TMainForm::OnSyncStarted);
    connect(sync_, &SyncRunner::Finished, this, &TMainForm::OnSyncFinished);
    MenuItem(QStringLiteral("MenuCalDavSyncClick"))->setEnabled(false);
    if (!connectFailed_) {
        SyncSettingsChanged();
    }
}

// Reads the settings file afresh, so callers must have written it before. The panel stays visible
// without an account as long as there is a result to look at.
void TMainForm::SyncSettingsChanged() {
    const TIniFile ini(QString::fromStdString(SettingsFileName()));
    sync_->SetSettings(ReadSyncSettings(ini));
    sync_->SetDirectory(dbPath_);
    const bool configured = sync_->Configured();
    MenuItem(QStringLiteral("MenuCalDavSyncClick"))->setEnabled(configured);
    statusSync_->setVisible(configured || sync_->HasResult());
    // Before the window is shown the timer is left alone even with an account, since
    // StartSyncAtShow starts it after the first sync. Losing the account stops it in either case.
    if (configured && shown_) {
        sync_->StartTimer();
    } else if (!configured) {
        sync_->StopTimer();
    }
}

// AtStart decides only about the immediate run; the timer is started for every configured account.
void TMainForm::StartSyncAtShow() {
    if (!sync_->Configured()) {
        return;
    }
    if (sync_->Settings().AtStart) {
        sync_->Run(false);
    }
    sync_->StartTimer();
}

// A false from Run(true) is told to the user as a sync already under way.
void TMainForm::MenuCalDavSyncClick() {
    if (!sync_->Configured() || !DatabaseAvailable()) {
        return;
    }
    if (!sync_->Run(true)) {
        Dialogs::Message(QStringLiteral("CalDAV-Synchronisation"),
                         QStringLiteral("Eine Synchronisation läuft bereits."), DialogIcon::Information,
                         Dialogs::OkButton(), mrOk);
    }
}

void TMainForm::MenuCalDavKontoClick() {
    TCalDavKontoForm form(this, *sync_, QString::fromStdString(SettingsFileName()));
    if (form.exec() == mrOk) {
        // Must come before the sync command, which returns at once while the runner does not know
        // the new account.
        SyncSettingsChanged();
        MenuCalDavSyncClick(); // the first sync asks before it changes anything
    }
}

void TMainForm::StatusSyncPanelClick() {
    if (!sync_->HasResult()) {
        return;
    }
    // The report window is made at the first click and filled again at later ones.
    if (syncReport_ == nullptr) {
        syncReport_ = new TSyncReportForm(this);
    }
    syncReport_->Show(sync_->LastReport(), sync_->LastSuccess(), *db_, syncChangesHere_);
}

void TMainForm::OnSyncStarted(bool) {
    // The records as they are before the sync, kept for OnSyncFinished. Both sides select with the
    // same template, so the comparison sees the same kind of list.
    syncBefore_ = std::make_unique<RecordSnapshot>(TakeSnapshot(db_->SelectTermine(TKalRec::Template())));
    statusSync_->setVisible(true);
    statusSync_->setText(sync_->StatusText());
}

// Brings the panel up to date, works out what the sync changed here, passes that to the open
// windows and, for a manual run, tells the outcome last, when the windows already show the new
// state.
void TMainForm::OnSyncFinished(const SyncReport& report, bool manual) {
    statusSync_->setVisible(true);
    statusSync_->setText(sync_->StatusText());
    statusSync_->setToolTip(report.Message);
    if (syncBefore_) {
        const std::vector<TKalRec> changed =
            ChangedSince(*syncBefore_, db_->SelectTermine(TKalRec::Template()), report.TouchedHere);
        syncChangesHere_.clear();
        for (const TKalRec& rec : changed) {
            // One line per changed record: the kind of change, a tab, then the record's text. The
            // kind is looked up in the snapshot, so this loop has to run before the reset below.
            syncChangesHere_ << LocalChangeKind(*syncBefore_, rec) + u'\t' + ConflictRecordLine(rec);
        }
        syncBefore_.reset();
        // List windows are told of each record singly, while the calendars are refreshed once for
        // all of them and not at all when nothing changed.
        for (const TKalRec& rec : changed) {
            NotifyListWindows(this, rec);
        }
        if (!changed.empty()) {
            RefreshCalendars();
        }
    }
    // A report window that is closed is not opened by a finished sync; a click on the panel fills
    // it with the latest result.
    if (syncReport_ != nullptr && syncReport_->isVisible()) {
        syncReport_->Show(report, sync_->LastSuccess(), *db_, syncChangesHere_);
    }
    if (manual) {
        Dialogs::Message(QStringLiteral("CalDAV-Synchronisation"), SyncSummaryText(report),
                         report.Ok ? DialogIcon::Information : DialogIcon::Error, Dialogs::OkButton(), mrOk);
    }
}

} // namespace mirvalo
