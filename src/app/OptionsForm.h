#pragma once
// "Programm-Optionen": six pages of settings, read from the settings file when the
// dialog shows and written back on "OK". Made by the main window for each use.
#include "app/Options.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace mirvalo {

class TMainForm;
class TMaskEdit;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(TMainForm* main);

    // The handlers, callable from tests without exec().
    void FormShow();
    void BitBtnOKClick();
    void OptionsChange();
    void BitBtnDBStartClick();
    void BitBtnSavePathClick();
    void BitBtnPrintFileClick();
    void BitBtnCalDavKontoClick();

    // The values the controls hold now.
    OptionValues Values() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill(const OptionValues& v);
    void CryptDefaultChange();
    void ShowSyncAccount();

    TMainForm* main_;
    bool loading_ = false;
    bool shownOnce_ = false;
    OptionValues opened_;
    std::string oldPassword_; // Windows-1252

    QTabWidget* pageControl_ = nullptr;
    QLineEdit* editDbStart_ = nullptr;
    QToolButton* bitBtnDbStart_ = nullptr;
    QCheckBox* checkStartKalender_ = nullptr;
    TMaskEdit* maskMonthCountStart_ = nullptr;
    QCheckBox* checkStartReminder_ = nullptr;
    TMaskEdit* maskRemindVor_ = nullptr;
    TMaskEdit* maskRemindNach_ = nullptr;
    QCheckBox* checkBesond_ = nullptr;
    TMaskEdit* maskBesondVor_ = nullptr;
    TMaskEdit* maskBesondNach_ = nullptr;
    QCheckBox* checkLoginReminder_ = nullptr;
    QCheckBox* checkNotification_ = nullptr;
    bool loginReminderOpened_ = false;
    QLineEdit* editPasswd_ = nullptr;
    QCheckBox* checkEncryptDefault_ = nullptr;
    QLineEdit* editSavePath_ = nullptr;
    QToolButton* bitBtnSavePath_ = nullptr;
    QLineEdit* editPrintFile_ = nullptr;
    QToolButton* bitBtnPrintFile_ = nullptr;
    TMaskEdit* maskMonthCount_ = nullptr;
    QLineEdit* editUserName_ = nullptr;
    QCheckBox* checkTodaySteady_ = nullptr;
    QCheckBox* checkSyncStart_ = nullptr;
    TMaskEdit* maskSyncInterval_ = nullptr;
    QLabel* labelKonto_ = nullptr;
    QPushButton* bitBtnCalDavKonto_ = nullptr;
    QPushButton* bitBtnOK_ = nullptr;
    QPushButton* bitBtnCancel_ = nullptr;
};

} // namespace mirvalo
