/*
 * Shows a dialog of count labels and fills them one by one while the user watches. The constructor
 * lays out two tables of rows and remembers each value label by its step number; showing the
 * window starts a one-shot timer, whose handler runs all steps in one loop and lets events through
 * between them. The flags counting_ and done_ steer the rest: they keep the count from starting
 * twice and hold the dialog open until it has finished.
 */
#include "app/StatistikForm.h"

#include "app/MainForm.h"
#include "app/Statistics.h"
#include "platform/Clock.h"
#include "platform/Timing.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Placement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mirvalo {

namespace {

struct Row {
    int step; // 0: a line between groups; -1 / -2: the two remaining counts
    const char* label;
};

// The order here is the order on screen; counting goes by step number. Each step from 1 to
// kStatisticSteps needs a row in one of the two tables, because TimerTimer writes through
// values_[step] without testing for null.
const Row kLeft[] = {{1, "Gesamtzahl Termine:"},       {2, "davon aktiv:"},
                     {3, "davon quittiert:"},          {4, "davon zum Löschen markiert:"},
                     {5, "davon monatl. periodisch:"}, {6, "davon jährlich periodisch:"},
                     {7, "davon mit Memos:"},          {8, "davon mit Kontakten:"},
                     {9, "davon Zeitspannen:"},        {10, "z.Zt. im Reminder:"},
                     {11, "z.Zt. überfällig:"},        {-1, "nach Reorganisation verbleiben:"}};

const Row kRight[] = {{12, "Gesamtzahl Kontakte:"},
                      {13, "davon aktiv:"},
                      {15, "davon mit Memos:"},
                      {14, "Anzahl Kategorien:"},
                      {-2, "nach Reorganisation verbleiben:"},
                      {0, nullptr},
                      {16, "Anzahl verschlüsselter Termine:"},
                      {17, "davon mit eigenem Passwort:"},
                      {0, nullptr},
                      {18, "Termine mit Besitzer:"},
                      {19, "davon Eigene:"}};

QFrame* Line(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TStatistikForm::TStatistikForm(TMainForm* main) : QDialog(main), main_(main) {
    setObjectName(QStringLiteral("StatistikForm"));
    setWindowTitle(QStringLiteral("Statistik"));
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so the bar offers no close button during the count.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto build = [this](const auto& rows, QGridLayout* grid) {
        int r = 0;
        for (const Row& row : rows) {
            // The null label marks a separator, not the step 0. A row with step 0 and a label
            // would end up in the last branch below and replace remainRight_.
            if (row.label == nullptr) {
                grid->addWidget(Line(QFrame::HLine, this), r++, 0, 1, 2);
                continue;
            }
            auto* value = new QLabel(QStringLiteral("0"), this);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The window's size is fixed before the counts come: room for seven digits,
            // so no label is cut at a database of a million appointments.
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
            grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
            grid->addWidget(value, r++, 1);
            if (row.step > 0) {
                value->setObjectName(QStringLiteral("LabelStep%1").arg(row.step));
                // The step is the index itself, so entry 0 stays null and the array needs one
                // place more than there are steps: 20 for 19. Raising kStatisticSteps means
                // enlarging values_ too.
                values_[static_cast<std::size_t>(row.step)] = value;
            } else if (row.step == -1) {
                remainLeft_ = value;
            } else {
                remainRight_ = value;
            }
        }
    };
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    build(kLeft, left);
    build(kRight, right);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(Line(QFrame::VLine, this));
    columns->addLayout(right);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, kStatisticSteps);
    progress_->setValue(0);
    close_ = new QPushButton(QStringLiteral("&Schließen"), this);
    close_->setObjectName(QStringLiteral("BitBtnClose"));
    close_->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(progress_);
    layout->addWidget(close_, 0, Qt::AlignRight);
    setFixedSize(sizeHint());
    CentreOnScreen(this);
    timer_ = new QTimer(this);
    // One shot is enough, since a single timeout runs the complete count. The delay gives the
    // event loop a chance to draw the window first.
    timer_->setSingleShot(true);
    timer_->setInterval(Timing::Get().statisticsStartMs);
    connect(timer_, &QTimer::timeout, this, &TStatistikForm::TimerTimer);
    connect(close_, &QPushButton::clicked, this, [this] { done(mrClose); });
}

void TStatistikForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again keeps its finished numbers and does not count anew.
    if (!done_ && !counting_) {
        timer_->start();
    }
}

void TStatistikForm::TimerTimer() {
    // TimerTimer is public and may be called directly while the timer is still pending; stopping
    // it prevents a second call from the timeout.
    timer_->stop();
    if (counting_ || done_) {
        return;
    }
    // Must be set before the loop, because ProcessMessages can deliver a show event or another
    // timeout in the middle of the count.
    counting_ = true;
    {
        BusyCursor busy;
        TDataBase& db = main_->DataBase();
        const std::string& password = main_->ActivePassword();
        const std::string& user = main_->Settings().user_name;
        int counts[kStatisticSteps + 1] = {};
        for (int step = 1; step <= kStatisticSteps; ++step) {
            const int n = StatisticCount(db, step, password, user);
            // A step that returns -1 keeps its label at "0", its entry in counts at 0 and the bar
            // where it was; the next counted step moves the bar past the gap.
            if (n >= 0) {
                counts[step] = n;
                values_[static_cast<std::size_t>(step)]->setText(QString::number(n));
                progress_->setValue(step);
            }
            if (step == 11) {
                // Total less those marked for deletion: 120 appointments with 15 marked leave 105.
                // Both counts are in hand by now, as steps run in ascending order.
                remainLeft_->setText(QString::number(counts[1] - counts[4]));
            }
            if (step == 15) {
                remainRight_->setText(QString::number(counts[13]));
            }
            ProcessMessages();
        }
        // Without this pause the full bar would fall back to 0 right after the last step.
        Clock::Sleep(500);
        progress_->setValue(0);
    }
    counting_ = false;
    // Set before the button is enabled, since closeEvent and reject both refuse to close while it
    // is false.
    done_ = true;
    close_->setEnabled(true);
    close_->setFocus();
}

void TStatistikForm::closeEvent(QCloseEvent* event) {
    if (!done_) {
        event->ignore(); // the count finishes first
        return;
    }
    // For a visible dialog QDialog::closeEvent calls reject(), so closing through the window
    // system also ends with mrClose.
    QDialog::closeEvent(event);
}

void TStatistikForm::reject() {
    // Escape presses "&Schließen", which is enabled once the count is done.
    if (done_) {
        done(mrClose);
    }
}

} // namespace mirvalo
