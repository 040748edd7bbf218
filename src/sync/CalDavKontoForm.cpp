/*
 * Lets the user enter a CalDAV account, checks it against the server and saves it. A search builds
 * a new client from the typed fields, runs the discovery and ends in OnDiscovered, which fills the
 * calendar list or shows the error. OK accepts only a selectable row of that list and passes it to
 * Store, which writes the password to the keyring first and, in the callback, the ini file and the
 * runner. The flags searching_ and storing_ keep a second click from starting these steps again
 * while one is pending.
 */
#include "sync/CalDavKontoForm.h"

#include "sync/Keyring.h"
#include "sync/SyncRunner.h"
#include "ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvalo {

// Returns an empty, invalid QUrl for blank or unusable input, which is what BitBtnSuchenClick
// tests for. Store calls it again on the same field, so the saved address carries the added
// scheme.
QUrl ServerUrlFromText(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    if (!t.contains(QStringLiteral("://"))) {
        t.prepend(QStringLiteral("https://"));
    }
    QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))) {
        return {};
    }
    return url;
}

TCalDavKontoForm::TCalDavKontoForm(QWidget* parent, SyncRunner& runner, QString settingsFile)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      runner_(runner), settingsFile_(std::move(settingsFile)), settings_(runner.Settings()),
      nam_(std::make_unique<QNetworkAccessManager>()) {
    setObjectName(QStringLiteral("CalDavKontoForm"));
    setWindowTitle(QStringLiteral("CalDAV-Konto"));
    setModal(true);
    fingerprint_ = settings_.Fingerprint;

    editServer_ = new QLineEdit(settings_.Server, this);
    editServer_->setObjectName(QStringLiteral("EditServer"));
    editServer_->setMinimumWidth(360);
    editServer_->setPlaceholderText(QStringLiteral("https://server.example.org/"));
    editUser_ = new QLineEdit(settings_.User, this);
    editUser_->setObjectName(QStringLiteral("EditUser"));
    editPassword_ = new QLineEdit(runner.MemoryPassword(), this);
    editPassword_->setObjectName(QStringLiteral("EditPassword"));
    editPassword_->setEchoMode(QLineEdit::Password);
    bitBtnSuchen_ = new QPushButton(QStringLiteral("Kalender suchen"), this);
    bitBtnSuchen_->setObjectName(QStringLiteral("BitBtnSuchen"));
    // Push buttons in a QDialog are auto-default and would become the Enter button on focus.
    // Switching that off on all three leaves the choice to the setDefault calls: search at first
    // and after an edit, OK once calendars were found.
    bitBtnSuchen_->setAutoDefault(false);
    listKalender_ = new QListWidget(this);
    listKalender_->setObjectName(QStringLiteral("ListBoxKalender"));
    listKalender_->setAccessibleName(QStringLiteral("Kalender auf dem Server"));
    if (settings_.Configured()) {
        // The calendar chosen before; it counts as checked only after a search.
        auto* item =
            new QListWidgetItem(settings_.CalendarName.isEmpty() ? settings_.Calendar : settings_.CalendarName);
        item->setData(Qt::UserRole, settings_.Calendar);
        // Leaving out Qt::ItemIsSelectable marks the row as unchecked: BitBtnOKClick looks for
        // that flag and refuses the row. Rows added by OnDiscovered keep the default flags, which
        // include it.
        item->setFlags(Qt::ItemIsEnabled);
        listKalender_->addItem(item);
    }
    labelStatus_ = new QLabel(this);
    labelStatus_->setObjectName(QStringLiteral("LabelStatus"));
    labelStatus_->setTextFormat(Qt::PlainText);
    labelStatus_->setWordWrap(true);
    labelStatus_->setMinimumWidth(360);

    auto* form = new QFormLayout;
    auto* lServer = new QLabel(QStringLiteral("&Server-Adresse:"), this);
    lServer->setBuddy(editServer_);
    auto* lUser = new QLabel(QStringLiteral("&Benutzername:"), this);
    lUser->setBuddy(editUser_);
    auto* lPassword = new QLabel(QStringLiteral("&Passwort:"), this);
    lPassword->setBuddy(editPassword_);
    form->addRow(lServer, editServer_);
    form->addRow(lUser, editUser_);
    form->addRow(lPassword, editPassword_);
    auto* lList = new QLabel(QStringLiteral("&Kalender:"), this);
    lList->setBuddy(listKalender_);

    bitBtnCancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    bitBtnCancel_->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    bitBtnCancel_->setAutoDefault(false);
    bitBtnOK_ = new QPushButton(QStringLiteral("OK"), this);
    bitBtnOK_->setObjectName(QStringLiteral("BitBtnOK"));
    bitBtnOK_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitBtnCancel_);
    buttons->addWidget(bitBtnOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bitBtnSuchen_, 0, Qt::AlignLeft);
    layout->addWidget(lList);
    layout->addWidget(listKalender_);
    layout->addWidget(labelStatus_);
    layout->addLayout(buttons);

    // The fields already hold their initial text here, so filling them does not run InputChanged,
    // which would remove the row of the calendar chosen before.
    for (QLineEdit* e : {editServer_, editUser_, editPassword_}) {
        connect(e, &QLineEdit::textChanged, this, [this] { InputChanged(); });
    }
    connect(bitBtnSuchen_, &QPushButton::clicked, this, [this] { BitBtnSuchenClick(); });
    connect(bitBtnOK_, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    connect(bitBtnCancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(listKalender_, &QListWidget::itemDoubleClicked, this, [this] { BitBtnOKClick(); });
    bitBtnSuchen_->setDefault(true);
}

// The discovery callback captures this, so a running search is aborted while the members still
// exist. client_ is declared after nam_ and is therefore destroyed before the network manager
// whose raw pointer it was given.
TCalDavKontoForm::~TCalDavKontoForm() {
    if (client_) {
        client_->AbortAll();
    }
}

QString TCalDavKontoForm::StatusLine() const {
    return labelStatus_->text();
}

void TCalDavKontoForm::InputChanged() {
    // A list found with other inputs proves nothing about these.
    listKalender_->clear();
    bitBtnSuchen_->setDefault(true);
    bitBtnOK_->setDefault(false);
}

void TCalDavKontoForm::BitBtnSuchenClick() {
    if (searching_) {
        return;
    }
    const QUrl server = ServerUrlFromText(editServer_->text());
    if (!server.isValid()) {
        labelStatus_->setText(QStringLiteral("Bitte die Adresse des Servers eingeben (https://...)."));
        editServer_->setFocus();
        return;
    }
    if (editUser_->text().trimmed().isEmpty()) {
        labelStatus_->setText(QStringLiteral("Bitte den Benutzernamen eingeben."));
        editUser_->setFocus();
        return;
    }
    client_ = std::make_unique<CalDavClient>(nam_.get());
    client_->SetCredentials(editUser_->text().trimmed(), editPassword_->text());
    client_->SetAcceptedFingerprint(fingerprint_);
    if (const QString why = client_->CheckUrl(server); !why.isEmpty()) {
        labelStatus_->setText(why);
        return;
    }
    listKalender_->clear();
    // Set before the discovery starts, since OnDiscovered is what resets it. Set afterwards, a
    // callback that came at once would leave the flag on and block further searches and OK.
    searching_ = true;
    bitBtnSuchen_->setEnabled(false);
    labelStatus_->setText(QStringLiteral("Kalender werden gesucht ..."));
    DiscoverCalendars(*client_, server, [this](const DiscoveryResult& r) { OnDiscovered(r); });
}

void TCalDavKontoForm::OnDiscovered(const DiscoveryResult& r) {
    // Reset before anything else: the retry after an accepted certificate calls BitBtnSuchenClick
    // from here, and that returns at once while searching_ is true.
    searching_ = false;
    bitBtnSuchen_->setEnabled(true);
    if (!r.Error.isEmpty()) {
        // The question comes only for a certificate that differs from the one already accepted. If
        // the same fingerprint is rejected again, the error is shown instead of asking in a loop.
        if (r.CertificateRejected && !r.PeerFingerprint.isEmpty() && r.PeerFingerprint != fingerprint_) {
            const int answer = Dialogs::Message(
                QStringLiteral("Zertifikat des Servers"),
                CertificateQuestionText(r.PeerSubject, r.PeerIssuer, r.PeerFingerprint), DialogIcon::Warning,
                {{QStringLiteral("Diesem Zertifikat vertrauen"), mrYes}, {QStringLiteral("Abbrechen"), mrCancel}},
                mrCancel);
            if (answer == mrYes) {
                fingerprint_ = r.PeerFingerprint;
                BitBtnSuchenClick();
                return;
            }
        }
        labelStatus_->setText(r.Error);
        return;
    }
    if (r.Calendars.empty()) {
        labelStatus_->setText(QStringLiteral("Auf dem Server gibt es keinen Kalender für Termine."));
        return;
    }
    // Row 0 is the choice unless the calendar the dialog was opened with turns up again.
    // Constructing an item with the list as parent appends it, so its row is count() - 1: a match
    // on the third calendar gives 2.
    int current = 0;
    for (const CalendarInfo& c : r.Calendars) {
        const QString name = c.DisplayName.isEmpty() ? c.Url.path() : c.DisplayName;
        auto* item = new QListWidgetItem(name, listKalender_);
        item->setData(Qt::UserRole, c.Url.toString());
        if (c.Url.toString() == settings_.Calendar) {
            current = listKalender_->count() - 1;
        }
    }
    listKalender_->setCurrentRow(current);
    listKalender_->setFocus();
    labelStatus_->setText(QStringLiteral("Verbindung geprüft: %1 Kalender gefunden.").arg(r.Calendars.size()));
    bitBtnSuchen_->setDefault(false);
    bitBtnOK_->setDefault(true);
}

void TCalDavKontoForm::BitBtnOKClick() {
    if (searching_ || storing_) {
        return;
    }
    QListWidgetItem* item = listKalender_->currentItem();
    if (item == nullptr || !(item->flags() & Qt::ItemIsSelectable)) {
        // Nothing checked yet: the search comes first, then the user picks.
        labelStatus_->setText(QStringLiteral("Bitte zuerst „Kalender suchen“ und einen Kalender wählen."));
        bitBtnSuchen_->setFocus();
        return;
    }
    Store();
}

void TCalDavKontoForm::Store() {
    QListWidgetItem* item = listKalender_->currentItem();
    // Starts from the runner's settings so that fields this dialog does not edit keep their
    // values.
    SyncSettings s = runner_.Settings();
    s.Server = ServerUrlFromText(editServer_->text()).toString();
    s.User = editUser_->text().trimmed();
    s.Calendar = item->data(Qt::UserRole).toString();
    s.CalendarName = item->text();
    s.Fingerprint = fingerprint_;
    const QString password = editPassword_->text();
    const SyncSettings old = runner_.Settings();
    storing_ = true;
    // The keyring answers through a callback that may come after the dialog is destroyed. self is
    // then null, and the callback returns without touching this, the ini file or the runner.
    QPointer<TCalDavKontoForm> self(this);
    Keyring::Store().Write(s.KeyringKey(), password, [this, self, s, old, password](const KeyringResult& w) {
        if (!self) {
            return;
        }
        storing_ = false;
        {
            TIniFile ini(settingsFile_);
            WriteSyncAccount(ini, s);
        }
        // The account the settings named before is no longer used: its password
        // leaves the secret store once the new account is stored.
        if (!old.User.isEmpty() && !old.Server.isEmpty() && old.KeyringKey() != s.KeyringKey()) {
            Keyring::Store().Remove(old.KeyringKey(), [](const KeyringResult&) {});
        }
        // This runs whether or not the keyring took the password. On a failure the runner still
        // gets it, the message tells the user, and the dialog closes with mrOk all the same.
        runner_.SetSettings(s);
        runner_.SetPassword(password);
        if (w.Result != KeyringResult::Status::Ok) {
            Dialogs::Message(QStringLiteral("Schlüsselbund"),
                             QStringLiteral("Es läuft kein Schlüsselbund des Desktops (%1).\n\nDas Passwort wird "
                                            "nur bis zum Programmende behalten und bei jedem Start erneut erfragt.")
                                 .arg(w.Error),
                             DialogIcon::Information, Dialogs::OkButton(), mrOk);
        }
        done(mrOk);
    });
}

} // namespace mirvalo
