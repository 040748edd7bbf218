// The mouse on the calendar: a click opens the day's list, a band over days
// the list of their appointments, and an appointment dragged from a list onto a
// day moves or copies it there.
#include "app/MainForm.h"
#include "calendar/Band.h"
#include "calendar/KalendForm.h"
#include "ui/Dialogs.h"
#include "views/ListForm.h"

#include <QRubberBand>
#include <cstdlib>

namespace mirvalo {

// Only a left press with no other button and no modifier starts a click or band. Until then
// rubber_ stays false, and moves and releases are ignored.
void TKalendForm::PaintBoxMouseDown(int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    if (buttons != Qt::LeftButton || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return;
    }
    downX_ = curX_ = x;
    downY_ = curY_ = y;
    rubber_ = true;
}

void TKalendForm::PaintBoxMouseMove(int x, int y) {
    if (!rubber_) {
        return;
    }
    // A band grows to the right and down, with 5 pixels of tolerance: after a press at (100, 100),
    // reaching x = 94 cancels it. With rubber_ cleared, the later release opens nothing.
    if (x < downX_ - 5 || y < downY_ - 5) {
        // Back past the press point: the band is given up.
        rubber_ = false;
        if (band_ != nullptr) {
            band_->hide();
        }
        paintBox_->unsetCursor();
        return;
    }
    paintBox_->setCursor(Qt::PointingHandCursor);
    curX_ = x;
    curY_ = y;
    // Created at the first move and reused afterwards; the paint box is its parent and deletes it.
    if (band_ == nullptr) {
        band_ = new QRubberBand(QRubberBand::Rectangle, paintBox_);
    }
    // Within the tolerance the pointer may lie left of or above the press point, so the corners
    // are put in order first.
    band_->setGeometry(QRect(QPoint(downX_, downY_), QPoint(curX_, curY_)).normalized());
    band_->show();
}

TListForm* TKalendForm::PaintBoxMouseUp(int x, int y) {
    if (!rubber_) {
        return nullptr;
    }
    rubber_ = false;
    if (band_ != nullptr) {
        band_->hide();
    }
    paintBox_->unsetCursor();
    curX_ = x;
    curY_ = y;
    if (owner_ == nullptr) {
        return nullptr;
    }
    // Less than 5 pixels on both axes is a click, and the press point decides the day, so a slight
    // slip over a cell's edge does not change it. Five pixels on either axis make a band.
    if (std::abs(curX_ - downX_) < 5 && std::abs(curY_ - downY_) < 5) {
        const THitResult h = HitTest(downX_, downY_);
        if (!h.hit || !owner_->DatabaseAvailable()) {
            return nullptr;
        }
        return OpenDayList(h.day, h.month, h.year, h.onSpanMark);
    }
    const TBand band = SampleBand(downX_, downY_, curX_, curY_, view_, marks_);
    if (band.days.empty() || !owner_->DatabaseAvailable()) {
        return nullptr; // a band over no day opens nothing
    }
    return OpenRangeList(band);
}

bool TKalendForm::PaintBoxDragOver(const TListForm* source, int x, int y) const {
    if (source == nullptr) {
        return false;
    }
    const THitResult h = HitTest(x, y);
    if (!h.hit) {
        return false;
    }
    const TKalRec& r = source->CurrentRec();
    // Dropping an appointment on its own date would change nothing, so it is refused.
    if (r.Day == h.day && r.Month == h.month && r.Year == h.year) {
        return false;
    }
    // A day accepts the appointment only if it passes both filters of this calendar; otherwise it
    // would vanish from view after the drop.
    if (stateFilter_ != '*' && stateFilter_ != r.State) {
        return false;
    }
    return periodFilter_ == '*' || periodFilter_ == r.Period;
}

bool TKalendForm::PaintBoxDragDrop(TListForm* source, int x, int y, bool copy) {
    if (owner_ == nullptr || !PaintBoxDragOver(source, x, y)) {
        return false;
    }
    const THitResult h = HitTest(x, y);
    TKalRec rec = source->CurrentRec();
    // The working copy is read again before anything is written; if that fails, the drop ends with
    // a message and the database is left as it is.
    if (!source->RereadDragged(rec)) {
        Dialogs::Message(QStringLiteral("Kalender"),
                         QStringLiteral("Der Termin wurde inzwischen geändert und wird nicht verschoben."),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        return false;
    }
    rec.Day = static_cast<std::uint16_t>(h.day);
    // The shown month and year follow the new date, so the record does not keep those of its old
    // place.
    rec.Month = rec.ShowMonth = static_cast<std::uint16_t>(h.month);
    rec.Year = rec.ShowYear = static_cast<std::uint16_t>(h.year);
    TDataBase& db = owner_->DataBase();
    const std::string& user = owner_->Settings().user_name;
    // A copy becomes a new appointment of the current user, without acknowledgement date or
    // modifier. A move keeps the owner and records the user as modifier.
    if (copy) {
        rec.Owner = user;
        rec.AckDate = "";
        rec.Modifier = "";
        db.AddTermin(rec);
    } else {
        rec.Modifier = user;
        // A failed update returns here, so no list window or calendar is told of a move that did
        // not happen.
        if (!db.UpdateTermin(rec)) {
            Dialogs::Message(QStringLiteral("Kalender"), QStringLiteral("Der Termin konnte nicht verschoben werden."),
                             DialogIcon::Error, Dialogs::OkButton(), mrOk);
            return false;
        }
    }
    // Emptied only after the write, so this affects the record handed to the list windows.
    rec.Memo.clear();
    owner_->NotifyListWindows(source, rec);
    owner_->RefreshCalendars();
    return true;
}

} // namespace mirvalo
