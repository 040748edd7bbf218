// The main window while the program stays open for days: the date line, today's
// marks and the reminder move on to a new day, and the due appointments of a new
// day reach the desktop's notifications (or the reminder window without them).
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "platform/Clock.h"
#include "platform/Timing.h"
#include "ui/BusyCursor.h"
#include "ui/DesktopNotifier.h"
#include "views/ReminderForm.h"
#include "views/ReminderNotice.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace mirvalo {

void TMainForm::StartDayWatch() {
    dayWatch_.Start(Clock::Today());
    if (dayTimer_ == nullptr) {
        dayTimer_ = new QTimer(this);
        dayTimer_->setObjectName(QStringLiteral("DayTimer"));
        connect(dayTimer_, &QTimer::timeout, this, &TMainForm::CheckDay);
        // A suspended machine's timers wake late; the first window the user
        // activates looks at the clock at once.
        qApp->installEventFilter(this);
    }
    dayTimer_->start(Timing::Get().dayCheckMs);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && dayTimer_ != nullptr && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        // Not inside the activation: the check may open a modal window.
        QTimer::singleShot(0, this, &TMainForm::CheckDay);
    }
    return QMainWindow::eventFilter(watched, event);
}

TDesktopNotifier& TMainForm::Notifier() {
    if (notifier_ == nullptr) {
        notifier_ = new TDesktopNotifier(this);
        // Without a notification service the window opens, as at start.
        connect(notifier_, &TDesktopNotifier::Failed, this,
                [this] { OpenReminderWhenFree(PendingReminder::Selected); });
        connect(notifier_, &TDesktopNotifier::Sent, this, [this] { dueEntries_.Clear(); });
        connect(notifier_, &TDesktopNotifier::Activated, this,
                [this] { OpenReminderWhenFree(PendingReminder::Fresh); });
    }
    return *notifier_;
}

void TMainForm::CheckDay() {
    const DayStep step = dayWatch_.Look(Clock::Today(), settings_.start_reminder);
    if (step.newDay) {
        NewDay(dayWatch_.Shown());
    }
    if (step.runReminder) {
        RunDayReminder();
    }
    OpenPendingReminder();
}

void TMainForm::NewDay(const QDate& today) {
    statusLeft_->setText(DateLine(today));
    // New calendars open on the month of today, not of the day the program started.
    startMonth_ = today.month();
    startYear_ = today.year();
    const QList<TKalendForm*> calendars = calendarWindows_;
    for (TKalendForm* w : calendars) {
        w->TodayChanged();
    }
}

void TMainForm::RunDayReminder() {
    if (connectFailed_ || !db_ || !db_->IsOpen()) {
        return;
    }
    RunSpecialDayStep(*this, this);
    {
        const BusyCursor busy;
        SelectReminderEntries(*db_, kReminderDue, dueEntries_);
    }
    if (dueEntries_.Count() == 0) {
        return; // nothing became due: no notice and no window in the night
    }
    if (!settings_.desktop_notification) {
        OpenReminderWhenFree(PendingReminder::Selected);
        return;
    }
    const TReminderNotice notice = ReminderNotice(dueEntries_);
    Notifier().Notify(notice.summary, notice.lines);
}

void TMainForm::OpenReminderWhenFree(PendingReminder kind) {
    if (kind == PendingReminder::Selected && dueEntries_.Count() == 0) {
        return;
    }
    // A fresh reminder covers what the selected one would show.
    if (pendingReminder_ != PendingReminder::Fresh) {
        pendingReminder_ = kind;
    }
    QTimer::singleShot(0, this, &TMainForm::OpenPendingReminder);
}

void TMainForm::OpenPendingReminder() {
    // Over another modal window the reminder waits: the next look at the day, or
    // the next activation of a window, opens it.
    if (pendingReminder_ == PendingReminder::None || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    const PendingReminder kind = pendingReminder_;
    pendingReminder_ = PendingReminder::None;
    if (kind == PendingReminder::Fresh) {
        dueEntries_.Clear();
        MenuStartReminderClick();
        return;
    }
    TReminderForm form(this, kReminderDue);
    form.UseEntries(dueEntries_);
    dueEntries_.Clear();
    form.exec();
}

} // namespace mirvalo
