#include "app/MainForm.h"

#include "app/DbMaintenance.h"
#include "app/DbWaitForm.h"
#include "app/Startup.h"
#include "store/RecordCheck.h"
#include "ui/Autopilot.h"

#include "calendar/KalendForm.h"
#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "sync/SyncRunner.h"
#include "sync/SyncSettings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/WindowPlace.h"

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

namespace mirvalo {

namespace {
TMainForm*& TheInstance() {
    static TMainForm* instance = nullptr;
    return instance;
}
} // namespace

TMainForm* TMainForm::Instance() {
    return TheInstance();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    TheInstance() = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Mirvalo"));
    setProperty("Tag", 7);
    toolBar_ = addToolBar(QStringLiteral("ToolBar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(32, 32));
    menuBar()->setNativeMenuBar(false);
    BuildMenus();
    BuildToolBar();
    WireDbCommands();
    // The settings file and the database need no fonts: they are read while
    // fontconfig's thread may still be loading. A message on the way waits for
    // it (the dialogs and the wait window do).
    // An unreadable settings file, a database folder that cannot be written:
    // the user learns why, and the program ends without writing anything.
    const auto startFailed = [this](const FileError& e) {
        StartFailed(QStringLiteral("Mirvalo kann nicht starten:\n") + QString::fromStdString(e.GermanMessage()));
    };
    bool opened = false;
    try {
        opened = FormCreate();
    } catch (const FileError& e) {
        startFailed(e);
    }
    if (opened && !IsReminderSwitch(QCoreApplication::arguments().mid(1))) {
        PrepareWindow(); // the run with "/reminder" shows no main window
    }
    // The status bar's labels are the first texts measured.
    TApplication::WaitForFontConfig();
    BuildStatusBar();
    RegisterEditingWindows();
    RegisterListWindows();
    WireStartMenus();
    if (opened) {
        try {
            FormCreateWindow();
        } catch (const FileError& e) {
            startFailed(e);
        }
    }
    BuildSync();
}

TMainForm::~TMainForm() {
    // A sync under way ends before the database it writes to.
    delete sync_;
    sync_ = nullptr;
    // Windows that are still open are destroyed while the main window is whole:
    // they unregister themselves, which must not reach a half-destroyed object.
    const QList<TKalendForm*> calendars = calendarWindows_;
    for (TKalendForm* w : calendars) {
        delete w;
    }
    // Calendars closed a moment ago wait for their deferred deletion, no longer
    // registered: they go now too, not from QWidget's destructor.
    for (TKalendForm* w : findChildren<TKalendForm*>(Qt::FindDirectChildrenOnly)) {
        delete w;
    }
    const QList<IAppointmentListWindow*> lists = listWindows_;
    for (IAppointmentListWindow* w : lists) {
        delete w->Window();
    }
    for (QPointer<QWidget>& ref : singleWindows_) {
        delete ref.data();
    }
    calendarWindows_.clear();
    listWindows_.clear();
    // FormDestroy: the database is closed unless the connect failed.
    if (!connectFailed_ && db_) {
        db_->Close();
    }
    db_.reset();
    if (TheInstance() == this) {
        TheInstance() = nullptr;
    }
}

void TMainForm::PrepareWindow() {
    // What the first show and paint would do, done while fontconfig's thread
    // still loads (none of it measures a text): the window on the display, its
    // arrow cursor (the first one reads the cursor theme) and the painter's
    // threads (Qt hands long translucent lines to a pool of threads, which it
    // starts at the first of them; the tool bar draws such lines).
    create();
    if (QWindow* window = windowHandle()) {
        window->setCursor(cursor());
    }
    QImage lines(4, 256, QImage::Format_ARGB32_Premultiplied);
    lines.fill(Qt::white);
    QPainter painter(&lines);
    painter.setPen(QColor(0, 0, 0, 40));
    painter.drawLine(1, 0, 1, lines.height() - 1);
}

void TMainForm::BuildStatusBar() {
    statusLeft_ = new QLabel(this);
    statusLeft_->setObjectName(QStringLiteral("StatusPanelDate"));
    statusLeft_->setFixedWidth(350);
    statusRight_ = new QLabel(this);
    statusRight_->setObjectName(QStringLiteral("StatusPanelDb"));
    // 250 pixels wide when there is room; on a narrow window it gives way rather
    // than lie under the date panel.
    statusRight_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRight_->setMinimumWidth(1);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(statusLeft_);
    statusBar()->addWidget(statusRight_, 1);
    statusBar()->setSizeGripEnabled(false);
}

bool TMainForm::FormCreate() {
    closeConfirmed_ = false;
    {
        const TIniFile ini(QString::fromStdString(SettingsFileName()));
        settings_ = ReadStartSettings(ini);
    }
    dbPath_ = settings_.DbPath;
    if (QString::fromStdString(dbPath_).trimmed().isEmpty()) {
        dbPath_ = StartDatabaseFolder(dbPath_); // never the root of the file system
    }
    startDbText_ = QStringLiteral(" DB-Pfad: %1").arg(QString::fromStdString(dbPath_)); // as the settings name it
    const QDate today = Clock::Today();
    startMonth_ = today.month();
    startYear_ = today.year();

    dbPath_ = IncludeTrailingSeparator(dbPath_);
    db_ = std::make_unique<TDataBase>();
    db_->SetDirectory(dbPath_);
    // A damaged data file is offered for mending; refused, the program ends with its message.
    if (!OpenMending(60000)) {
        StartFailed(QStringLiteral("Leider klappt der Datenbank-Connect nicht!"));
        return false;
    }
    connectFailed_ = false;
    return true;
}

void TMainForm::FormCreateWindow() {
    statusRight_->setText(startDbText_);
    ReportRecoveries();
    db_->SetSession(activePassword_, settings_.user_name);
    db_->OnTerminChanged = [this](const TKalRec& rec) { OnTerminChanged(rec); };
    // Another program's interrupted rebuild mended while this one writes or scans
    // is told at once, after the call that noticed it (each message once: the
    // database hands each over only once).
    db_->OnFollowNotice = [this] {
        if (!followReportQueued_) {
            followReportQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                followReportQueued_ = false;
                ReportRecoveries();
            });
        }
    };
    PlaceWindow();
}

void TMainForm::PlaceWindow() {
    // The bar is as high as one menu line, the tool bar and the status bar; it
    // cannot be resized vertically.
    const int height =
        menuBar()->sizeHint().height() + toolBar_->sizeHint().height() + statusBar()->sizeHint().height();
    // A stored width the screen cannot hold (an edited settings file, a smaller
    // monitor) would put the menu off the screen and be written back at close:
    // the bar stays within the screen's available area.
    const QRect area = screen()->availableGeometry();
    move(area.topLeft()); // the frame's width is known once shown (FormShow)
    resize(ClampedBarWidth(settings_.mainwidth, area.width(), minimumSizeHint().width()), height);
    setMinimumHeight(height);
    setMaximumHeight(height);
    if (settings_.mainmaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    if (const int left = screen()->availableGeometry().left() + ScreenEdgeLeft(this); left != x() && !isMaximized()) {
        move(left, y());
    }
    StartPasswordCheck();
    statusLeft_->setText(DateLine(Clock::Today()));
    StartDayWatch();
    if (settings_.start_kalender) {
        OpenCalendar(startMonth_, startYear_, x(), 120, settings_.month_count_start);
    }
    if (settings_.start_reminder) {
        startReminderTimer_->start(Timing::Get().startReminderMs);
    }
    // Only a shown main window syncs: the run with "/reminder" never does.
    StartSyncAtShow();
}

QString TMainForm::DateLine(const QDate& today) {
    const std::string names = HolidayNames(DateValueFromParts(today.day(), today.month(), today.year()));
    const QString date = FormatDateTime(QStringLiteral(" \"Heute ist \"dddd, d. mmmm yyyy"), today);
    return QStringLiteral("%1 %2").arg(date, names.empty() ? QString() : u'(' + FromCp1252(names) + u')');
}

bool TMainForm::FormCloseQuery() {
    if (closeConfirmed_) {
        return true;
    }
    return Dialogs::Message(QStringLiteral("Beenden?"), QStringLiteral("Soll das Programm wirklich beendet werden?"),
                            DialogIcon::Question,
                            {{QStringLiteral("OK: Beenden"), mrOk}, {QStringLiteral("Abbruch"), mrCancel}},
                            mrCancel) == mrOk;
}

void TMainForm::FormClose() {
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    TWindowGeometry g;
    g.top = y();
    g.left = x();
    g.width = width();
    g.height = height();
    g.maximized = isMaximized();
    WriteCloseSettings(ini, g, dbPath_);
    CloseAllWindows();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The notes window may hold unsaved text: it is asked before anything else
    // closes, and when it stays open the program does too.
    if (QWidget* notes = SingleWindowRef(SingleWindow::Notes); notes != nullptr && !notes->close()) {
        closeConfirmed_ = false;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::SetActivePassword(const std::string& password) {
    activePassword_ = password;
    db_->SetSession(activePassword_, settings_.user_name);
    // The own enciphered appointments are a search only while a password is active.
    if (QAction* own = MenuItem(QStringLiteral("MenuMyEncodedClick"))) {
        own->setEnabled(!activePassword_.empty());
    }
}

void TMainForm::MenuProgrammendeClick() {
    closeConfirmed_ = true;
    close();
}

int RunProgram(TApplication& app) {
    autopilot::InstallFromEnvironment();
    auto* form = new TMainForm();
    if (form->ConnectFailed()) {
        delete form;
        return 1;
    }
    if (IsReminderSwitch(app.arguments().mid(1))) {
        const int rc = form->RunReminderMode();
        delete form;
        return rc;
    }
    form->show();
    autopilot::Start([form](const QString& name) { return form->MenuItem(name); },
                     [form] { form->MenuProgrammendeClick(); });
    const int rc = TApplication::exec();
    delete form;
    return rc;
}

} // namespace mirvalo
