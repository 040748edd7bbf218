#pragma once
// "CalDAV-Konto": server address, user name and password; "Kalender suchen"
// runs the discovery and lists the server's calendars by name. Nothing is
// stored before the connection was checked: OK takes only a calendar found
// with the address, name and password as they stand.
#include "sync/CalDavClient.h"
#include "sync/SyncSettings.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;

namespace mirvalo {

class SyncRunner;

// The address as typed, with "https://" where no scheme was given; invalid
// when it is no address.
QUrl ServerUrlFromText(const QString& text);

class TCalDavKontoForm : public QDialog {
    Q_OBJECT
public:
    TCalDavKontoForm(QWidget* parent, SyncRunner& runner, QString settingsFile);
    ~TCalDavKontoForm() override;

    // The handlers, callable from tests without exec().
    void BitBtnSuchenClick();
    void BitBtnOKClick();
    bool Searching() const { return searching_; }
    // The status line under the list (the last error, or what was found).
    QString StatusLine() const;

private:
    void OnDiscovered(const DiscoveryResult& result);
    void InputChanged();
    void Store();

    SyncRunner& runner_;
    QString settingsFile_;
    SyncSettings settings_;
    std::unique_ptr<QNetworkAccessManager> nam_;
    std::unique_ptr<CalDavClient> client_;
    bool searching_ = false;
    bool storing_ = false;
    QByteArray fingerprint_; // the certificate trusted in this dialog or before

    QLineEdit* editServer_ = nullptr;
    QLineEdit* editUser_ = nullptr;
    QLineEdit* editPassword_ = nullptr;
    QPushButton* bitBtnSuchen_ = nullptr;
    QListWidget* listKalender_ = nullptr;
    QLabel* labelStatus_ = nullptr;
    QPushButton* bitBtnOK_ = nullptr;
    QPushButton* bitBtnCancel_ = nullptr;
};

} // namespace mirvalo
