/*
 * Turns key presses into moves of a day cursor over the grid and into list windows for the day or
 * range it covers. ViewChanged rebuilds shownDays_ from the view, and an index into that list also
 * serves as the child number in accessibility events, so the list has to match the view before an
 * index means anything. Arrow steps go from CursorKeyDown to CursorKey, and Return goes to
 * CursorReturn, which opens its list through OpenDayList or OpenRangeList.
 */
#include "calendar/KalendForm.h"

#include "app/MainForm.h"
#include "dates/Helper.h"
#include "ui/BusyCursor.h"
#include "views/ListForm.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

// The keyboard's day cursor and what assistive technology hears of the grid.
namespace mirvalo {

namespace {

const QColor kCursor(0, 0, 200); // the keyboard's day cursor and range

} // namespace

TListForm* TKalendForm::OpenDayList(int day, int month, int year, bool withSpans) {
    if (owner_ == nullptr) {
        return nullptr;
    }
    BusyCursor busy;
    TKalRecList& found =
        owner_->DataBase().SelectTermine(DayTemplate(day, month, year, withSpans, stateFilter_, periodFilter_));
    // The sort works in place on the list the database returned by reference; no local copy is
    // made here.
    found.SortByDate();
    return TListForm::CreateForCalendar(owner_, found, kListDay, DateValueFromParts(day, month, year), false, 0, 0,
                                        stateFilter_, periodFilter_);
}

TListForm* TKalendForm::OpenRangeList(const TBand& band) {
    if (owner_ == nullptr) {
        return nullptr;
    }
    TKalRecList list;
    {
        // The inner block ends the busy cursor once the appointments are collected and sorted,
        // before the list window is created.
        BusyCursor busy;
        CollectBandAppointments(owner_->DataBase(), band, stateFilter_, periodFilter_, list);
        list.SortByDate();
    }
    return TListForm::CreateForCalendar(owner_, list, kListRange, 0, band.monday && band.sunday, band.firstDayNumber,
                                        band.lastDayNumber, stateFilter_, periodFilter_);
}

bool TKalendForm::TodaySteady() const {
    return owner_ != nullptr && owner_->Settings().today_steady;
}

// A linear search by day number; -1 means that the cursor's day is not among the shown days, and
// AnnounceCursor then sends no event.
int TKalendForm::CursorCell() const {
    for (std::size_t i = 0; i < shownDays_.size(); ++i) {
        if (shownDays_[i].dayNumber == cursor_.dayNumber) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TKalendForm::CellSelected(int index) const {
    return index >= 0 && index < static_cast<int>(shownDays_.size()) &&
           cursor_.Covers(shownDays_[static_cast<std::size_t>(index)].dayNumber);
}

QString TKalendForm::DayCellText(int index) const {
    if (index < 0 || index >= static_cast<int>(shownDays_.size())) {
        return {};
    }
    const TShownDay& d = shownDays_[static_cast<std::size_t>(index)];
    // All three parts are compared, since the same day and month in another displayed year is not
    // today.
    const bool today = d.day == todayDay_ && d.month == todayMonth_ && d.year == todayYear_;
    return QString::fromStdString(
        DayCellName(d.day, d.month, d.year, marks_.Get(d.day, d.month), counts_.Get(d.day, d.month), today));
}

QString TKalendForm::GridName() const {
    return QString::fromStdString(
        CalendarGridName(stateFilter_, periodFilter_, view_.FirstMonth, view_.MonthCount, view_.DisplayYear));
}

TListForm* TKalendForm::OpenDayCell(int index) {
    if (index < 0 || index >= static_cast<int>(shownDays_.size())) {
        return nullptr;
    }
    // The whole cursor is replaced, so a range selected earlier does not carry over and
    // CursorReturn works from the day of this cell.
    cursor_ = TDayCursor{shownDays_[static_cast<std::size_t>(index)].dayNumber};
    paintBox_->update();
    return CursorReturn();
}

TListForm* TKalendForm::CursorReturn() {
    if (cursor_.HasRange()) {
        return OpenRangeList(BandOfDays(cursor_.First(), cursor_.Last()));
    }
    std::uint16_t d = 0, m = 0, y = 0;
    DayNumberToDate(cursor_.dayNumber, d, m, y);
    // The keyboard cannot aim at the corner mark: a day inside a span lists the
    // spans covering it as a click on the mark does.
    const bool span = y == view_.DisplayYear && marks_.Has(d, m, MarkSpan);
    return OpenDayList(d, m, y, span);
}

void TKalendForm::ViewChanged() {
    ShownDays(view_, shownDays_);
    // Day number 0 means that the cursor has not been placed yet; later calls keep its day and
    // only hold it within the view.
    if (cursor_.dayNumber == 0) {
        cursor_.dayNumber = CursorStart(view_, DayNumber(todayDay_, todayMonth_, todayYear_));
    }
    KeepCursorInView(cursor_, view_);
    if (!QAccessible::isActive()) {
        return;
    }
    const QString name = GridName();
    // The name is built from filters, months and year, so a call that changes none of them stays
    // silent. announcedGrid_ is not touched while accessibility is off, so the first call after it
    // becomes active compares with the last name really announced.
    if (name != announcedGrid_) {
        announcedGrid_ = name;
        QAccessibleEvent renamed(paintBox_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
        QAccessibleTableModelChangeEvent reset(paintBox_, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
}

// Repainting happens in any case; the events are sent only if the cursor's day is shown and the
// grid has the focus, so a listener is not pulled away from another control.
void TKalendForm::AnnounceCursor() {
    paintBox_->update();
    const int cell = CursorCell();
    if (!QAccessible::isActive() || cell < 0 || !paintBox_->hasFocus()) {
        return;
    }
    QAccessibleEvent focus(paintBox_, QAccessible::Focus);
    focus.setChild(cell);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(paintBox_, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&selection);
}

bool TKalendForm::CursorKeyDown(const QKeyEvent& key) {
    // Keys of the numeric keypad carry an extra modifier; without removing it, the keypad's Enter
    // and arrows would match none of the tests below.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
        CursorReturn();
        return true;
    }
    // Arrows without Ctrl are returned as not handled, which leaves them to the caller for other
    // uses.
    if (mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    const bool extend = (mods & Qt::ShiftModifier) != 0;
    // Rows are weekdays and columns are weeks, so up and down move by one day, left and right by
    // seven. The key counts as handled even when the cursor could not move.
    switch (key.key()) {
    case Qt::Key_Up:
        CursorKey(-1, extend);
        return true;
    case Qt::Key_Down:
        CursorKey(1, extend);
        return true;
    case Qt::Key_Left:
        CursorKey(-7, extend);
        return true;
    case Qt::Key_Right:
        CursorKey(7, extend);
        return true;
    default:
        return false;
    }
}

// The frame of the cursor's day and the frames of a range, outside the boxes,
// while the grid has the focus.
void TKalendForm::PaintCursor(QPainter& p) const {
    if (!paintBox_->hasFocus()) {
        return;
    }
    // Draws a hollow frame as four filled strips, gap pixels outside the box. QRect::right() is
    // the last pixel inside, hence the + 1: a box from 35 to 60 with gap 4 and width 2 gives a
    // frame over pixels 31 to 63, whose right strip covers 62 and 63.
    const auto ring = [&p](const TGridRect& box, int gap, int width, const QColor& colour) {
        const QRect r =
            QRect(box.left, box.top, box.right - box.left, box.bottom - box.top).adjusted(-gap, -gap, gap, gap);
        p.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
        p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
        p.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
        p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
    };
    for (const TShownDay& d : shownDays_) {
        if (d.dayNumber == cursor_.dayNumber) {
            ring(d.box, 4, 2, kCursor);
        } else if (cursor_.HasRange() && cursor_.Covers(d.dayNumber)) {
            ring(d.box, 2, 1, kCursor);
        }
    }
}

} // namespace mirvalo
