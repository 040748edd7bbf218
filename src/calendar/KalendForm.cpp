/*
 * Shows a run of months of one year as painted day boxes that follow the window's width, the keys
 * and the date. The paint box forwards its events to the form, which holds the state and does the
 * drawing. LoadYear turns the year's appointments into marks and counts, UpdateCaption renews the
 * title, and PaintCalendar schedules a painting that reads the marks, so loading comes before
 * repainting. The painting records where today lies, and the blink timer works from that record.
 * The first show event finishes the set-up; resizing changes the number of months only after that.
 */
#include "calendar/KalendForm.h"

#include "calendar/KalendFormAccessible.h"
#include "views/ListForm.h"

#include <QMimeData>
#include <QMouseEvent>

#include "app/MainForm.h"
#include "dates/Helper.h"
#include "platform/Clock.h"
#include "platform/Timing.h"
#include "ui/BusyCursor.h"
#include "ui/Fonts.h"
#include "ui/StatusText.h"

#include <QAccessible>
#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mirvalo {

namespace {

constexpr int kQuickYearRecords = 20000; // appointments (4.3 MB of kalender.db)
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kTodayRing(176, 0, 0); // today, when it does not blink
// Pens made once: a pen made from a colour allocates every time it is set.
const QPen& BlackPen() {
    static const QPen pen(kBlack);
    return pen;
}
const QPen& WhitePen() {
    static const QPen pen(kWhite);
    return pen;
}
const QPen& RedPen() {
    static const QPen pen(kRed);
    return pen;
}

// The right and bottom edges of a TGridRect are exclusive: left 10 and right 30 give a width of
// 20, pixels 10 to 29.
QRect ToQRect(const TGridRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// An outlined box of the given pen width, filled white inside; the outline lies
// within the rectangle, so weekday and weekend boxes cover the same pixels.
void Box(QPainter& p, const TGridRect& r, int penWidth) {
    // Black first, then white inset on all four sides: a box 20 wide with a pen of 2 keeps 16
    // white pixels across. Whatever was drawn inside before is covered, so the day number has to
    // come after the box.
    const QRect q = ToQRect(r);
    p.fillRect(q, kBlack);
    p.fillRect(q.adjusted(penWidth, penWidth, -penWidth, -penWidth), kWhite);
}

} // namespace

TKalendPaintBox::TKalendPaintBox(TKalendForm* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("PaintBox"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background for an opaque widget. PaintBoxPaint therefore has to fill
    // the whole rectangle itself, or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    InstallCalendarAccessibility();
}

void TKalendPaintBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update(); // the cursor's frame shows while the grid has the focus
    // A step of zero days; extend is set when a range exists, so the call asks for that range to
    // be kept and not for a new single day.
    form_->CursorKey(0, form_->Cursor().HasRange());
}

void TKalendPaintBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TKalendPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    form_->PaintBoxPaint(p);
}

void TKalendPaintBox::mousePressEvent(QMouseEvent* event) {
    form_->PaintBoxMouseDown(event->pos().x(), event->pos().y(), event->buttons(), event->modifiers());
}

void TKalendPaintBox::mouseMoveEvent(QMouseEvent* event) {
    form_->PaintBoxMouseMove(event->pos().x(), event->pos().y());
}

void TKalendPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    form_->PaintBoxMouseUp(event->pos().x(), event->pos().y());
}

void TKalendPaintBox::dragEnterEvent(QDragEnterEvent* event) {
    TakeOwnDragEnter(event);
}

void TKalendPaintBox::dragMoveEvent(QDragMoveEvent* event) {
    const TListForm* source = DragSourceList(event->source(), event->mimeData());
    const QPoint p = event->position().toPoint();
    if (source != nullptr && form_->PaintBoxDragOver(source, p.x(), p.y())) {
        // Ctrl held means copy, otherwise move. The choice is made on each move event, so pressing
        // or releasing Ctrl during the drag changes the pointer. accept() keeps the action set
        // here, whereas acceptProposedAction() would put the proposed one back.
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TKalendPaintBox::dropEvent(QDropEvent* event) {
    TListForm* source = DragSourceList(event->source(), event->mimeData());
    const QPoint p = event->position().toPoint();
    // Ctrl is read again at the drop, since its state then decides, not the state during the last
    // move. The action reported back matches what the form was asked to do.
    const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
    if (source != nullptr && form_->PaintBoxDragDrop(source, p.x(), p.y(), copy)) {
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// The order matters: show() at the end runs showEvent and with it FormShow before the constructor
// returns, so the widgets, the menu and the timer must exist by then.
TKalendForm::TKalendForm(TMainForm* owner, int month, int year, int left, int top, int count)
    : QMainWindow(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint),
      owner_(owner), presetLeft_(left), presetTop_(top),
      texts_(MakePointFont(QStringLiteral("MS Sans Serif"), 11, true)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("KalendForm"));
    setProperty("Tag", 6);
    setFont(FormFont());
    view_.FirstMonth = month;
    view_.DisplayYear = year;
    // A count outside the year is limited: 0 becomes 1 and 15 becomes 12.
    view_.MonthCount = std::clamp(count, 1, 12);
    const QDate today = Clock::Today();
    todayDay_ = today.day();
    todayMonth_ = today.month();
    todayYear_ = today.year();
    blinkColorA_ = kBlack;
    blinkColorB_ = kWhite;
    blinkColor_ = blinkColorA_;
    rubber_ = false;

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    paintBox_ = new TKalendPaintBox(this);
    // The paint box is constructed as a child of the form, which it also keeps as its event
    // target; here it moves under the central widget so the layout can place it.
    paintBox_->setParent(central);
    layout->addWidget(paintBox_, 1);
    scrollBar_ = new QScrollBar(Qt::Horizontal, central);
    scrollBar_->setObjectName(QStringLiteral("ScrollBar"));
    scrollBar_->setFixedHeight(grid::kScrollBarHeight);
    scrollBar_->setRange(1, 12);
    scrollBar_->setPageStep(3);
    scrollBar_->setSingleStep(1);
    scrollBar_->setValue(1);
    layout->addWidget(scrollBar_);
    auto* status = new QStatusBar(central);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    statusPanel_ = new TStatusText(250, status);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    status->addWidget(statusPanel_);
    layout->addWidget(status);
    setCentralWidget(central);
    BuildMenu();

    paintBox_->installEventFilter(this);
    scrollBar_->installEventFilter(this);
    // Connected only after the range and value are set, so the set-up above does not run the
    // change handler on a half-built window.
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TKalendForm::ScrollBarChange);

    blinkTimer_ = new QTimer(this);
    blinkTimer_->setObjectName(QStringLiteral("BlinkTimer"));
    blinkTimer_->setInterval(Timing::Get().blinkMs);
    connect(blinkTimer_, &QTimer::timeout, this, &TKalendForm::BlinkTimerTimer);
    // Ticks that come before a painting has found today do nothing, because blinkX_ is still 0.
    blinkTimer_->start();

    show();
}

TKalendForm::~TKalendForm() {
    if (owner_ != nullptr) {
        owner_->RemoveCalendarWindow(this);
    }
}

void TKalendForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window can be shown more than once, for instance after being hidden. The placing and the
    // default filters belong to the first time only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TKalendForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Only a move reported by the window system tells its choice of place; moves made by the
    // program itself are not spontaneous.
    if (placePending_ && event->spontaneous()) {
        WindowSystemPlaced();
    }
}

void TKalendForm::WindowSystemPlaced() {
    // Cleared before moving, since the move brings move events of its own and a flag still set
    // could shift the window down another 120 pixels each time. A window placed at 200, 150 goes
    // to 200, 270 once.
    placePending_ = false;
    if (owner_ != nullptr) {
        owner_->MoveCascaded(this, QPoint(x(), y() + 120));
    } else {
        move(x(), y() + 120);
    }
}

void TKalendForm::FormShow() {
    if (owner_ != nullptr) {
        owner_->AddCalendarWindow(this);
    }
    const int menuHeight = menuBar()->sizeHint().height();
    const int height = grid::kClientHeight + menuHeight;
    // Equal minimum and maximum fix the height, so only the width can be dragged, and the width
    // decides how many months show.
    setMinimumHeight(height);
    setMaximumHeight(height);
    resize(ClientWidthFor(view_.MonthCount), height);
    // This window is already in the owner's list and must be left out of the search, or it would
    // find itself and take the branch for a second calendar.
    const bool calendarOpen =
        owner_ != nullptr && std::any_of(owner_->CalendarWindows().begin(), owner_->CalendarWindows().end(),
                                         [this](const TKalendForm* w) { return w != this && w->isVisible(); });
    // -99 stands for "not given", separately for each coordinate: left 40 without a top, in a
    // window now at y 100, asks for 40, 220.
    if (presetLeft_ != -99 || presetTop_ != -99 || calendarOpen) {
        // A preset place, or one beside the calendar opened last.
        const QPoint wanted(presetLeft_ != -99 ? presetLeft_ : x(), presetTop_ != -99 ? presetTop_ : y() + 120);
        if (owner_ != nullptr) {
            owner_->MoveCascaded(this, wanted);
        } else {
            move(wanted);
        }
    } else {
        // Moving now would fix the place before the window system has chosen one,
        // and every new calendar would land on the same spot: wait for its choice.
        placePending_ = true;
        // Not every window system reports a move, so after the wait the present place is taken as
        // its choice. Whichever comes first, the event or the timer, clears placePending_ and the
        // other does nothing. With this as context the call is dropped if the window is gone by
        // then.
        QTimer::singleShot(Timing::Get().placementWaitMs, this, [this] {
            if (placePending_) {
                WindowSystemPlaced();
            }
        });
    }

    // Limiting the position moves FirstMonth: a December start with two months
    // shows November and December. The change handler stays quiet here, so the
    // year is selected once, below.
    {
        const QSignalBlocker block(scrollBar_);
        scrollBar_->setMaximum(view_.MaxFirstMonth());
        scrollBar_->setValue(view_.FirstMonth);
    }
    view_.FirstMonth = scrollBar_->value();
    scrollBar_->setPageStep(view_.MonthCount);

    // The check marks and the filter letters are set separately and have to agree: the first
    // period item goes with '*', the second state item with 'A'.
    periodItems_[0]->setChecked(true);
    stateItems_[1]->setChecked(true);
    periodFilter_ = '*';
    stateFilter_ = 'A';
    LoadYear();
    UpdateCaption();
    // The first painting starts the blink with white, whatever month the window
    // opens on (January needs no scroll bar change that would repaint it).
    PaintCalendar();
    // Set last: until now resize events, including those from the resize above, must not reach
    // FormResize, which would replace the requested MonthCount with one worked out from the width.
    resizeAttached_ = true;
}

void TKalendForm::Reload() {
    LoadYear();
    PaintCalendar();
}

// The marks do not depend on today's date, so no new selection is needed, only a repaint.
void TKalendForm::TodayChanged() {
    const QDate today = Clock::Today();
    todayDay_ = today.day();
    todayMonth_ = today.month();
    todayYear_ = today.year();
    blinkX_ = 0; // until the painting finds the new day on screen
    PaintCalendar();
}

void TKalendForm::LoadYear() {
    // The marks come straight from the database's list, which keeps its records for
    // the next selection to reuse: a step through the years allocates nothing.
    // Without a database (a failed change of directory) the calendar shows no marks.
    static const TKalRecList none;
    const bool open = owner_ != nullptr && owner_->DataBase().IsOpen();
    // A year of a database of some thousand appointments is read in well under a
    // millisecond: the hourglass would only flicker, so it shows for large ones.
    const BusyCursor busy(open && owner_->DataBase().KalRecordCount() > kQuickYearRecords);
    // The list belongs to the database and is overwritten by the next selection. Marks, counts and
    // the status text are therefore all taken from it here, and no reference to it is kept.
    const TKalRecList& year =
        open ? owner_->DataBase().SelectTermine(YearTemplate(view_.DisplayYear, stateFilter_, periodFilter_)) : none;
    ComputeDayMarks(marks_, year, view_.DisplayYear);
    CountDayAppointments(counts_, year, view_.DisplayYear);
    // The key holds both values the text is made from; the text is built only when neither of them
    // matches a remembered pair.
    statusPanel_->setText(statuses_.Get({view_.DisplayYear, year.Count()}, [&] {
        return QString::fromStdString(CalendarStatus(view_.DisplayYear, year.Count()));
    }));
}

void TKalendForm::UpdateCaption() {
    ViewChanged();
    // The key must contain every value that goes into the caption. One left out would let the memo
    // return the title of another view.
    const std::array<int, 5> key = {stateFilter_, periodFilter_, view_.FirstMonth, view_.MonthCount, view_.DisplayYear};
    setWindowTitle(captions_.Get(key, [this] {
        return QString::fromStdString(
            CalendarCaption(stateFilter_, periodFilter_, view_.FirstMonth, view_.MonthCount, view_.DisplayYear));
    }));
}

void TKalendForm::PaintCalendar() {
    // Puts the blink back to its start: the number appears as the painting draws it, and the next
    // tick uses blinkColorB_, white. update() only schedules the painting, so several calls in a
    // row cost one.
    blinkDrawn_.reset();
    blinkColor_ = blinkColorB_;
    paintBox_->update();
}

void TKalendForm::PaintBoxPaint(QPainter& p) {
    // 0 means today is not on screen. It is found anew in each painting, so paging to another
    // month stops the blink by itself.
    blinkX_ = 0;
    p.fillRect(paintBox_->rect(), kWhite);
    p.setPen(BlackPen());
    if (p.font() != texts_.Font()) {
        p.setFont(texts_.Font()); // resolving a font allocates, even the same one again
    }
    texts_.WeekLabel(p, 15, 30);
    const int year = view_.DisplayYear;
    for (int m = view_.FirstMonth; m < view_.FirstMonth + view_.MonthCount && m <= 12; ++m) {
        const int k = m - view_.FirstMonth;
        const int x0 = BlockX0(k);
        const int y0 = grid::kBlockTop;
        texts_.Title(p, x0 + 70, y0, m, year);
        const int wd1 = WeekdayOf(DayNumber(1, m, year));
        const int dim = DaysInMonth(m, year);
        const int rows = WeekColumns(m, year);
        const int w1 = FirstWeekNumber(m, year);
        for (int i = 0; i < rows; ++i) {
            // A column numbered 0 stays without a label while the later ones count on: a first
            // week of 0 gives a blank, then 1, 2 and so on.
            if (const int w = w1 + i; w != 0) {
                texts_.Number(p, x0 + 40 + 35 * i, y0 + 20, w);
            }
        }
        for (int j = 0; j < 7; ++j) {
            texts_.Weekday(p, x0 + 5, y0 + 50 + 25 * j, j);
            // Six columns are needed at most: 31 days starting on a Saturday take up 36 places,
            // one more than five columns of seven.
            for (int i = 0; i <= 5; ++i) {
                // Days run down the rows, weeks across the columns. With the 1st on a Friday wd1
                // is 4: row 4 of column 0 gives 0 + 4 + 1 - 4 = 1, and row 0 of column 1 gives 7 +
                // 0 + 1 - 4 = 4, a Monday. Results below 1 or above the month's length are places
                // without a day.
                const int d = 7 * i + j + 1 - wd1;
                if (d < 1 || d > dim) {
                    continue;
                }
                const bool holiday = marks_.Has(d, m, MarkHoliday);
                const int tx = DayTextX(x0, i);
                const int ty = DayTextY(j);
                if (d == todayDay_ && m == todayMonth_ && year == todayYear_) {
                    blinkX_ = tx;
                    blinkY_ = ty;
                    blinkNumber_ = d;
                    // The blink alternates between this colour and white. On a plain day white
                    // hides the number; on an appointment day the box is black, so there white
                    // shows it and black hides it. On a holiday with an appointment it changes
                    // between red and white and stays visible.
                    blinkColorA_ = holiday ? kRed : kBlack;
                    blinkColorB_ = kWhite;
                    todayBox_ = DayBox(x0, i, j);
                }
                const TGridRect box = DayBox(x0, i, j);
                // Saturday and Sunday, rows 5 and 6, get the thicker outline.
                Box(p, box, j >= 5 ? 2 : 1);
                p.setPen(holiday ? RedPen() : BlackPen());
                texts_.Number(p, tx, ty, d);
                p.setPen(BlackPen());
                if (marks_.Has(d, m, MarkAppointment)) {
                    // The black fill covers the number just drawn, so it is drawn again in a
                    // colour that shows on black.
                    p.fillRect(ToQRect(box), kBlack);
                    p.setPen(holiday ? RedPen() : WhitePen());
                    texts_.Number(p, tx, ty, d);
                    p.setPen(BlackPen());
                }
                if (marks_.Has(d, m, MarkSpan)) {
                    const TGridRect corner = SpanCorner(x0, i, j);
                    p.fillRect(ToQRect(corner), kBlack);
                    // On a black appointment box a black corner would not be seen, so a white area
                    // set in by one pixel at the left and top makes it visible.
                    if (marks_.Has(d, m, MarkAppointment)) {
                        p.fillRect(ToQRect({corner.left + 1, corner.top + 1, corner.right, box.top + 5}), kWhite);
                    }
                }
            }
        }
    }
    const bool steady = TodaySteady();
    // Kept for the timer, which compares it with the option to notice a change since this
    // painting.
    paintedSteady_ = steady;
    if (blinkX_ != 0 && steady) {
        // Instead of the blink a ring round today's box, which does not flash.
        const QRect r = ToQRect(todayBox_).adjusted(-2, -2, 2, 2);
        p.setPen(QPen(kTodayRing, 2));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(BlackPen());
    }
    PaintCursor(p);
    // The blink is part of the painting, so a repaint for another reason, such as a window moved
    // away from above, shows the same phase. It comes last because the box and its number were
    // drawn afresh above.
    if (blinkX_ != 0 && blinkDrawn_ && !steady) {
        p.setPen(*blinkDrawn_);
        texts_.Number(p, blinkX_, blinkY_, blinkNumber_);
        p.setPen(BlackPen());
    }
}

void TKalendForm::BlinkTimerTimer() {
    if (blinkX_ == 0) {
        return;
    }
    const bool steady = TodaySteady();
    // Only a painting updates paintedSteady_, so a tick after the option changed asks for a full
    // repaint, which adds or removes the ring.
    if (steady != paintedSteady_) {
        // The option just changed: today's number back as painted, with or without its ring.
        blinkDrawn_.reset();
        paintBox_->update();
        return;
    }
    if (steady) {
        return;
    }
    // The colour to show now is stored for the painting, then the other one is made ready. After
    // PaintCalendar the first tick on an ordinary day draws white, the second black, the third
    // white.
    blinkDrawn_ = blinkColor_;
    blinkColor_ = blinkColor_ == blinkColorA_ ? blinkColorB_ : blinkColorA_;
    // Only the number's own area is repainted; PaintBoxPaint runs in full, but its drawing is
    // clipped to this rectangle.
    paintBox_->update(QRect(blinkX_, blinkY_, 30, 20));
}

THitResult TKalendForm::HitTest(int x, int y) const {
    return HitTestShown(x, y, view_, marks_);
}

bool TKalendForm::FormKeyDown(int key) {
    switch (key) {
    case Qt::Key_Right:
        MenuMonatPlus1Click();
        return true;
    case Qt::Key_Left:
        MenuMonatMinus1Click();
        return true;
    case Qt::Key_Up:
        MenuJahrPlus1Click();
        return true;
    case Qt::Key_Down:
        MenuJahrMinus1Click();
        return true;
    case Qt::Key_Home:
        MenuHeuteClick();
        return true;
    // End has no action but counts as handled, so it does not go on to the scroll bar, which would
    // jump to its last position.
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Sees the keys of the paint box and the scroll bar before they do. The cursor keys are tried
// first and only for the paint box; the window's own keys follow, and only without Ctrl, Shift or
// Alt, so Ctrl with an arrow never changes the month. The keypad modifier is let through because
// it merely tells where the key sits.
bool TKalendForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == paintBox_ && CursorKeyDown(*key)) {
            return true;
        }
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (FormKeyDown(key->key())) {
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// For keys that reach the window without having been used by the filter, under the same rule for
// modifiers. A key the filter has handled does not arrive here, so no step is made twice.
void TKalendForm::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) &&
        FormKeyDown(event->key())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TKalendForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (resizeAttached_) {
        FormResize();
    }
}

void TKalendForm::FormResize() {
    scrollBar_->setEnabled(false);
    scrollBar_->setEnabled(true);
    // The width sets the month count, then the count sets the last possible first month, and the
    // caption follows once both are settled. Widening from October to December to five months
    // moves the start back to August.
    view_.MonthCount = MonthCountForWidth(centralWidget()->width());
    scrollBar_->setMaximum(view_.MaxFirstMonth()); // may move FirstMonth through ScrollBarChange
    scrollBar_->setPageStep(view_.MonthCount);
    UpdateCaption();
    paintBox_->update();
}

void TKalendForm::closeEvent(QCloseEvent* event) {
    // FormClose: leave the registry; the window frees itself.
    if (owner_ != nullptr) {
        // Taken off the list at once, because the deletion after a close is deferred. The
        // destructor does it again for a window deleted without a close, so removing a window
        // twice has to stay harmless.
        owner_->RemoveCalendarWindow(this);
    }
    event->accept();
}

} // namespace mirvalo
