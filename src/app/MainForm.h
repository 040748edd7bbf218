#pragma once
// The main window: a thin bar at the top of the screen with menu, tool bar and a
// two-panel status bar. It owns the database and the settings of the running
// program, which every other window reads from it.
#include "app/Settings.h"
#include "store/DataBase.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QToolBar;

namespace mirvalo {

class TApplication;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The program's single main window while it exists.
    static TMainForm* Instance();

    TDataBase& DataBase() { return *db_; }
    const TProgramSettings& Settings() const { return settings_; }
    TProgramSettings& Settings() { return settings_; }
    const std::string& DbPath() const { return dbPath_; }
    bool ConnectFailed() const { return connectFailed_; }
    bool CloseConfirmed() const { return closeConfirmed_; }
    int StartMonth() const { return startMonth_; }
    int StartYear() const { return startYear_; }
    const std::string& ActivePassword() const { return activePassword_; } // Windows-1252
    void SetActivePassword(const std::string& password) { activePassword_ = password; }

    QLabel* StatusDatePanel() const { return statusLeft_; }
    QLabel* StatusDbPanel() const { return statusRight_; }
    QToolBar* ToolBar() const { return toolBar_; }

    // The close sequence's pieces, callable from tests.
    bool FormCloseQuery();
    void FormClose();

public slots:
    void MenuProgrammendeClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildStatusBar();
    void PlaceWindow();

    std::unique_ptr<TDataBase> db_;
    TProgramSettings settings_;
    std::string dbPath_;
    std::string activePassword_;
    bool connectFailed_ = false;
    bool closeConfirmed_ = false;
    int startMonth_ = 0;
    int startYear_ = 0;
    QLabel* statusLeft_ = nullptr;
    QLabel* statusRight_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};

// Creates the main window and runs the program; returns the exit code.
int RunProgram(TApplication& app);

} // namespace mirvalo
