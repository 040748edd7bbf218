#pragma once
// A month calendar window: one to twelve months of a year side by side, painted
// by the program, with holidays, appointment days, span marks and today's
// blinking day number.
#include "calendar/DayCursor.h"
#include "calendar/DayNames.h"
#include "calendar/KalendFormTexts.h"
#include "calendar/MonthGrid.h"
#include "dates/Holidays.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QRubberBand;
class QPainter;
class QScrollBar;
class QTimer;

namespace mirvalo {

class TMainForm;
class TKalendForm;
class TListForm;
class TStatusText;

// The paint box filling the window's client area above the scroll bar.
class TKalendPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TKalendPaintBox(TKalendForm* form);
    TKalendForm* Form() const { return form_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TKalendForm* form_;
};

class TKalendForm : public QMainWindow {
    Q_OBJECT
public:
    // Creates and shows the window. left/top = -99 leaves the place to the window system.
    TKalendForm(TMainForm* owner, int month, int year, int left, int top, int count);
    ~TKalendForm() override;

    void Reload();
    // The date moved on while the window is open (midnight, a wake from suspend):
    // today's mark and blink go to the new day; the months shown stay.
    void TodayChanged();
    int TodayDay() const { return todayDay_; }
    int TodayMonth() const { return todayMonth_; }
    int TodayYear() const { return todayYear_; }
    void LoadYear();
    void UpdateCaption();
    void PaintCalendar();
    // Draws the whole grid; the paint box's paint handler.
    void PaintBoxPaint(QPainter& canvas);
    void BlinkTimerTimer();

    int DisplayYear() const { return view_.DisplayYear; }
    int FirstMonth() const { return view_.FirstMonth; }
    int MonthCount() const { return view_.MonthCount; }
    char StateFilter() const { return stateFilter_; }
    char PeriodFilter() const { return periodFilter_; }
    const TDayMarks& DayMarks() const { return marks_; }
    int BlinkX() const { return blinkX_; }
    int BlinkY() const { return blinkY_; }
    QColor BlinkColor() const { return blinkColor_; }
    QScrollBar* ScrollBar() const { return scrollBar_; }
    TKalendPaintBox* PaintBox() const { return paintBox_; }
    TStatusText* StatusPanel() const { return statusPanel_; }
    QTimer* BlinkTimer() const { return blinkTimer_; }

    // Without a preset top the window goes 120 pixels below the place the window
    // system chose; true until that place is known.
    bool PlacementPending() const { return placePending_; }
    void WindowSystemPlaced();

    // Hit test at a point of the paint box; the strip beyond the shown months hits nothing.
    THitResult HitTest(int x, int y) const;
    const TCalendarView& View() const { return view_; }

    // The mouse on the paint box: a plain left press starts a band, a short one is
    // a click on a day. They return the list window they opened, if any.
    void PaintBoxMouseDown(int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void PaintBoxMouseMove(int x, int y);
    TListForm* PaintBoxMouseUp(int x, int y);
    bool Rubber() const { return rubber_; }
    // An appointment dragged from a list window.
    bool PaintBoxDragOver(const TListForm* source, int x, int y) const;
    bool PaintBoxDragDrop(TListForm* source, int x, int y, bool copy);

    // The day cursor of the keyboard (Ctrl with the arrow keys; the plain arrows
    // stay the month and year keys): a day, or with Shift a range from an anchor.
    const TDayCursor& Cursor() const { return cursor_; }
    // Moves the cursor by delta days (Ctrl+Up/Down one day, Ctrl+Left/Right a
    // week, as the grid's rows and columns run); false when it cannot move.
    bool CursorKey(int delta, bool extend);
    // Return: lists the cursor's day, as a click on it does, or the range, as a band does.
    TListForm* CursorReturn();
    // The days the grid shows, and what is said of each.
    const std::vector<TShownDay>& ShownDayCells() const { return shownDays_; }
    QString DayCellText(int index) const;
    QString GridName() const;
    int CursorCell() const; // index of the cursor's day among ShownDayCells, -1 none
    bool CellSelected(int index) const;
    TListForm* OpenDayCell(int index);
    int DayAppointments(int day, int month) const { return counts_.Get(day, month); }
    // Today marked steadily instead of blinking (an option).
    bool TodaySteady() const;

public slots:
    void MenuPeriodClick(QAction* item);
    void MenuZustandClick(QAction* item);
    void MenuMonatPlus1Click();
    void MenuMonatMinus1Click();
    void MenuJahrPlus1Click();
    void MenuJahrMinus1Click();
    void MenuHeuteClick();
    void ScrollBarChange(int position);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void FormResize();
    // True when the key was one of the window's and is consumed.
    bool FormKeyDown(int key);
    void BuildMenu();
    // After every change of the months shown: the cells, the cursor kept in view,
    // and the news for assistive technology.
    void ViewChanged();
    void AnnounceCursor();
    TListForm* OpenDayList(int day, int month, int year, bool withSpans);
    TListForm* OpenRangeList(const TBand& band);
    bool CursorKeyDown(const class QKeyEvent& key);
    void PaintCursor(QPainter& p) const;
    void Navigate(const std::function<void(TCalendarView&)>& step);
    static char CheckFilterItem(const QList<QAction*>& group, QAction* item, const char* filters);

    TMainForm* owner_;
    int presetLeft_;
    int presetTop_;
    TCalendarView view_;
    int todayDay_ = 0, todayMonth_ = 0, todayYear_ = 0;
    int blinkX_ = 0, blinkY_ = 0;
    int blinkNumber_ = 0; // today's day number, drawn by the blink
    TGridRect todayBox_;
    bool paintedSteady_ = false; // whether the last painting marked today steadily
    QColor blinkColorA_, blinkColorB_, blinkColor_;
    std::optional<QColor> blinkDrawn_; // the colour the last tick drew today's number in
    TCalendarTexts texts_;
    // The last few captions and status texts, so a step back and forth between
    // two years makes no new strings.
    template <typename Key> struct TextMemo {
        std::array<std::pair<Key, QString>, 4> entries{};
        std::size_t next = 0;
        template <typename Make> const QString& Get(const Key& key, Make&& make) {
            for (const auto& slot : entries) {
                if (!slot.second.isNull() && slot.first == key) {
                    return slot.second;
                }
            }
            auto& slot = entries[next];
            next = (next + 1) % entries.size();
            slot = {key, make()};
            return slot.second;
        }
    };
    TextMemo<std::array<int, 5>> captions_;
    TextMemo<std::pair<int, int>> statuses_;
    TDayMarks marks_;
    TDayCounts counts_;
    TDayCursor cursor_;
    std::vector<TShownDay> shownDays_;
    QString announcedGrid_;
    char stateFilter_ = 'A';
    char periodFilter_ = '*';
    bool rubber_ = false;
    int downX_ = 0, downY_ = 0, curX_ = 0, curY_ = 0;
    QRubberBand* band_ = nullptr;
    bool shown_ = false;
    bool resizeAttached_ = false;
    bool placePending_ = false;

    TKalendPaintBox* paintBox_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    TStatusText* statusPanel_ = nullptr;
    QTimer* blinkTimer_ = nullptr;
    QList<QAction*> periodItems_;
    QList<QAction*> stateItems_;
};

} // namespace mirvalo
