#pragma once
// The main window: a thin bar at the top of the screen with menu, tool bar and a
// two-panel status bar. It owns the database and the settings of the running
// program, which every other window reads from it.
#include "app/DayWatch.h"
#include "app/DbMaintenance.h"
#include "app/Settings.h"
#include "store/DataBase.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace mirvalo {

class TApplication;
class TDesktopNotifier;
class TKalendForm;
class TListForm;
class TTextSuchForm;
class TPWDForm;
class SyncRunner;
class TSyncReportForm;
struct SyncReport;

// What the registry needs of an appointment list window.
class IAppointmentListWindow {
public:
    virtual ~IAppointmentListWindow() = default;
    virtual QWidget* Window() = 0;
    // A record was added, changed or moved by sender; the list decides whether it
    // still belongs to it (and ignores it when it is itself the sender).
    virtual void AppointmentChanged(QObject* sender, const TKalRec& rec) = 0;
};

// The windows of which at most one is open, in the order they are closed.
enum class SingleWindow { Generator, Holidays, Contacts, Notes, ICalImport };
inline constexpr int kSingleWindowCount = 5;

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
    // Also hands the password to the database's selections.
    void SetActivePassword(const std::string& password);

    QLabel* StatusDatePanel() const { return statusLeft_; }
    QLabel* StatusDbPanel() const { return statusRight_; }
    QToolBar* ToolBar() const { return toolBar_; }
    // The CalDAV sync (MainFormSync.cpp): the runner, the status panel that
    // opens the report, the report window once opened.
    SyncRunner& Sync() { return *sync_; }
    QToolButton* StatusSyncPanel() const { return statusSync_; }
    TSyncReportForm* SyncReportWindow() const { return syncReport_; }
    // Reads the account from the settings file and sets the menu item's state.
    void SyncSettingsChanged();

    // The close sequence's pieces, callable from tests.
    bool FormCloseQuery();
    void FormClose();

    // ---- window registry ----
    const QList<TKalendForm*>& CalendarWindows() const { return calendarWindows_; }
    const QList<IAppointmentListWindow*>& ListWindows() const { return listWindows_; }
    void AddCalendarWindow(TKalendForm* window);
    void RemoveCalendarWindow(TKalendForm* window);
    void AddListWindow(IAppointmentListWindow* window);
    void RemoveListWindow(IAppointmentListWindow* window);
    void RefreshCalendars();
    void NotifyListWindows(QObject* sender, const TKalRec& rec);
    void CloseListWindows();
    // Brings the window to the front, or creates it through its factory.
    void OpenSingleWindow(SingleWindow which);
    QWidget* SingleWindowRef(SingleWindow which) const;
    // How a single window is made; the windows register themselves here.
    using SingleWindowFactory = std::function<QWidget*(TMainForm*)>;
    void SetSingleWindowFactory(SingleWindow which, SingleWindowFactory factory);
    void CloseAllWindows();
    void RotateWindows();
    // Moves a new list, calendar or import window: wanted is the place its own
    // rules give (as move() takes it); a window of a kind already open steps from
    // the last of its kind, and none hides an open one of these windows whole.
    // The window joins the windows later ones step from.
    void MoveCascaded(QWidget* window, const QPoint& wanted);
    int RotateIndex() const { return rotateIndex_; }

    // Menu items and tool buttons by their handler name ("MenuOpenKalenderClick").
    QAction* MenuItem(const QString& name) const { return menuItems_.value(name); }
    QAction* ToolButtonAction(const QString& handler) const { return toolActions_.value(handler); }

    // Selects, sorts by date and opens a list window of the given kind.
    TListForm* OpenSearchList(const TKalRec& selection, int kind, const std::string& searchText);
    TTextSuchForm* TextSuchForm() const { return textSuchForm_; }
    // Closes the database and opens the one in path; on failure the connect
    // message, ConnectFailed and only the first calendar left open.
    bool SwitchDatabase(const std::string& path);
    // True while a database is open. After a failed change of directory every
    // command that needs the database asks here first: the connect message, and
    // nothing is opened.
    bool DatabaseAvailable();

    // Creates a month calendar window.
    TKalendForm* OpenCalendar(int month, int year, int left, int top, int count);

    // ---- start, password, reminder (MainFormStart.cpp) ----
    // The password dialog, made once and reused.
    TPWDForm& PwdForm();
    // Asks for the stored password, up to three times, and makes it active when
    // entered correctly; without a stored password nothing is asked.
    void StartPasswordCheck();
    // The run with "/reminder": password check and reminder, the main window
    // never shown and nothing written to the settings. Returns the exit code.
    int RunReminderMode();
    QTimer* StartReminderTimer() const { return startReminderTimer_; }

    // ---- the date while the program runs (MainFormDay.cpp) ----
    // Looks whether the date has changed: on the day timer, when a window of the
    // program is activated (a laptop woken from suspend), and by tests. A new day
    // rewrites the date line and today's marks; with start_reminder its special
    // days and due appointments follow, once per day.
    void CheckDay();
    QTimer* DayTimer() const { return dayTimer_; }
    const TDayWatch& DayWatch() const { return dayWatch_; }
    // The notices of due appointments on the desktop; made when first needed.
    TDesktopNotifier& Notifier();

public slots:
    void MenuProgrammendeClick();
    void MenuOpenKalenderClick();
    void MenuItemRotateWindowsClick();
    void MenuAlleSchliessenClick();
    void MenuProgInfoClick();
    void MenuNeuerTerminClick();
    void MenuKontListClick();
    void MenuNotizenClick();
    void MenuOpenTermingeneratorClick();
    void MenuImportiCalClick();
    void MenuZeitspannenClick();
    void MenuFeiertageClick();
    void MenuStatistikClick();
    void MenuOptionenClick();
    void MenuZeichenkettenClick();
    void MenuAllEncodedClick();
    void MenuMyEncodedClick();
    void MenuReminderBearbeitenClick();
    void MenuReminderOverBearbeitenClick();

    // The database commands (MainFormDb.cpp).
    void MenuDBauswahlClick();
    void MenuDBneuClick();
    void MenuDBsaveClick();
    void MenuDBexportClick();
    void MenuDBImportClick();
    void MenuReorganisierenClick();
    void MenuItemSaveNotesClick();
    void MenuSaveSettingsClick();
    void MenuStartReminderClick();
    void MenuOverClick();
    void MenuDatenbankClick();
    void MenuSucheClick();
    void MenuPWDeingebenClick();
    void MenuPWDentfernenClick();
    void StartReminderTimerTimer();
    void MenuCalDavSyncClick();
    void MenuCalDavKontoClick();
    void StatusSyncPanelClick();

    // The status bar's date line: " Heute ist Dienstag, 15. Dezember 2026 " and
    // today's holidays in round brackets.
    static QString DateLine(const QDate& today);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the settings and opens the database (no window work); false when the
    // start failed and the program ends.
    bool FormCreate();
    // The main window's part of the start once the database is open.
    void FormCreateWindow();
    void FormShow();
    void BuildStatusBar();
    // Makes the window's native window, cursor and painter threads ahead of the
    // first show (no text is measured).
    void PrepareWindow();
    void BuildMenus();
    void BuildToolBar();
    void RegisterEditingWindows();
    void RegisterListWindows();
    void PlaceWindow();
    void OnTerminChanged(const TKalRec& rec);
    void WireDbCommands();
    void CloseRecordWindows();
    void AfterRebuild();
    // Tells the user of interrupted rebuilds the database finished or rolled back.
    void ReportRecoveries();
    // Opens db_ (the wait window up while its directory is missing); a data
    // file the open refuses is offered for mending (the newest copy back, or
    // a repair) until it opens or the user declines, then the refusal is thrown.
    bool OpenMending(int timeoutMs);
    // The offer for one refused file; true when a mending was tried.
    bool OfferMend(const class DamagedFileError& e);
    bool BackupTo(const std::vector<BackupItem>& items, const QString& what);
    void WireStartMenus();
    // Tells the user why the start cannot go on and lets the program end.
    void StartFailed(const QString& text);
    void StartDayWatch();
    void BuildSync();
    void StartSyncAtShow();
    void OnSyncStarted(bool manual);
    void OnSyncFinished(const SyncReport& report, bool manual);
    void NewDay(const QDate& today);
    void RunDayReminder();
    // The reminder window a new day or a notice asked for, opened once no other
    // modal window is up.
    enum class PendingReminder { None, Selected, Fresh };
    void OpenReminderWhenFree(PendingReminder kind);
    void OpenPendingReminder();

    std::unique_ptr<TDataBase> db_;
    TProgramSettings settings_;
    std::string dbPath_;
    std::string activePassword_;
    bool connectFailed_ = false;
    QString startDbText_; // the status bar's database text at start
    bool closeConfirmed_ = false;
    bool followReportQueued_ = false; // a report of another program's mended rebuild is on its way
    bool shown_ = false;
    int startMonth_ = 0;
    int startYear_ = 0;
    QLabel* statusLeft_ = nullptr;
    QLabel* statusRight_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolButton* statusSync_ = nullptr;
    SyncRunner* sync_ = nullptr;
    TSyncReportForm* syncReport_ = nullptr;
    std::unique_ptr<struct RecordSnapshot> syncBefore_;
    QStringList syncChangesHere_; // the last sync's changes on this side: "kind\tline"
    TTextSuchForm* textSuchForm_ = nullptr;
    TPWDForm* pwdForm_ = nullptr;
    QTimer* startReminderTimer_ = nullptr;
    QTimer* dayTimer_ = nullptr;
    TDayWatch dayWatch_;
    TDesktopNotifier* notifier_ = nullptr;
    TKalRecList dueEntries_; // the new day's due appointments, until shown or notified
    PendingReminder pendingReminder_ = PendingReminder::None;

    QList<TKalendForm*> calendarWindows_;
    QList<IAppointmentListWindow*> listWindows_;
    int rotateIndex_ = 0;
    QList<QPointer<QWidget>> cascadeOrder_; // placed list, calendar and import windows, in opening order
    std::array<QPointer<QWidget>, kSingleWindowCount> singleWindows_;
    std::array<SingleWindowFactory, kSingleWindowCount> singleFactories_;
    QHash<QString, QAction*> menuItems_;
    QHash<QString, QAction*> toolActions_;
};

// Creates the main window and runs the program; returns the exit code.
int RunProgram(TApplication& app);

} // namespace mirvalo
