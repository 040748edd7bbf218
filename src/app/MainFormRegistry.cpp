// The main window's registry of open windows: change propagation, single
// windows, closing in bulk and rotation through the open windows.
#include "app/AboutBoxForm.h"
#include "app/MainForm.h"
#include "app/WindowCascade.h"
#include "calendar/KalendForm.h"
#include "ui/BusyCursor.h"

#include <QApplication>
#include <QScreen>

namespace mirvalo {

namespace {
// Keeps track of the open windows and acts on them together. Calendars and list windows are
// entered and removed through the Add and Remove methods, while single windows are held in
// QPointer slots and created by registered factories on first opening. Changes to records reach
// the windows through RefreshCalendars and NotifyListWindows. Rotation does not use these lists
// but asks Qt for all top-level windows, and MoveCascaded keeps its own order of placed windows.
int TagOf(const QWidget* w) {
    return w->property("Tag").toInt();
}
} // namespace

namespace {

// Keeps each window in the list at most once, so that one RemoveLast is enough to take it out
// completely.
template <typename T> void AppendOnce(QList<T*>& list, T* window) {
    if (!list.contains(window)) {
        list.append(window);
    }
}

// Searches from the end; a window that is not registered changes nothing.
template <typename T> void RemoveLast(QList<T*>& list, T* window) {
    const qsizetype i = list.lastIndexOf(window);
    if (i >= 0) {
        list.removeAt(i);
    }
}

} // namespace

void TMainForm::AddCalendarWindow(TKalendForm* window) {
    AppendOnce(calendarWindows_, window);
}
void TMainForm::RemoveCalendarWindow(TKalendForm* window) {
    RemoveLast(calendarWindows_, window);
}
void TMainForm::AddListWindow(IAppointmentListWindow* window) {
    AppendOnce(listWindows_, window);
}
void TMainForm::RemoveListWindow(IAppointmentListWindow* window) {
    RemoveLast(listWindows_, window);
}

void TMainForm::RefreshCalendars() {
    // Loops over a copy, so a window that registers or leaves during Reload does not disturb the
    // iteration. NotifyListWindows does the same.
    const QList<TKalendForm*> windows = calendarWindows_;
    for (TKalendForm* w : windows) {
        w->Reload();
    }
}

void TMainForm::NotifyListWindows(QObject* sender, const TKalRec& rec) {
    const QList<IAppointmentListWindow*> windows = listWindows_;
    for (IAppointmentListWindow* w : windows) {
        w->AppointmentChanged(sender, rec);
    }
}

void TMainForm::OnTerminChanged(const TKalRec& rec) {
    NotifyListWindows(this, rec);
}

void TMainForm::CloseListWindows() {
    for (qsizetype i = listWindows_.size() - 1; i >= 0; --i) {
        // Closing a window can shorten the list, hence the backward loop and this test. With five
        // windows, if closing index 4 removes two entries, index 3 is no longer valid and is
        // skipped, and the loop goes on at 2.
        if (i < listWindows_.size()) {
            listWindows_[i]->Window()->close();
        }
    }
}

void TMainForm::SetSingleWindowFactory(SingleWindow which, SingleWindowFactory factory) {
    singleFactories_[static_cast<std::size_t>(which)] = std::move(factory);
}

QWidget* TMainForm::SingleWindowRef(SingleWindow which) const {
    return singleWindows_[static_cast<std::size_t>(which)].data();
}

void TMainForm::OpenSingleWindow(SingleWindow which) {
    // A reference to the slot, so the assignment below registers the new window. The QPointer
    // becomes null by itself when the window is destroyed, and the next call then creates a new
    // one.
    QPointer<QWidget>& ref = singleWindows_[static_cast<std::size_t>(which)];
    if (ref) {
        // Also brings back a minimised window, which raise() alone would not do.
        ref->showNormal();
        ref->raise();
        ref->activateWindow();
        return;
    }
    const SingleWindowFactory& factory = singleFactories_[static_cast<std::size_t>(which)];
    if (!factory) {
        return;
    }
    ref = factory(this);
    if (ref) {
        ref->show();
    }
}

void TMainForm::CloseAllWindows() {
    // Stops at index 1, so the calendar registered first stays open.
    for (qsizetype i = calendarWindows_.size() - 1; i >= 1; --i) {
        if (i < calendarWindows_.size()) {
            calendarWindows_[i]->close();
        }
    }
    CloseListWindows();
    for (QPointer<QWidget>& ref : singleWindows_) {
        if (ref) {
            ref->close();
        }
    }
}

void TMainForm::RotateWindows() {
    const QWidgetList forms = QApplication::topLevelWidgets();
    if (forms.isEmpty()) {
        return;
    }
    // The main window's tag is 7, so a visible form with a tag is always found;
    // the bound only guards against a list without one.
    for (int guard = 0; guard < 2 * (forms.size() + 1); ++guard) {
        ++rotateIndex_;
        if (rotateIndex_ > forms.size() - 1) {
            // Wraps round: the next pass raises the index to 0. With three forms and the index at
            // 2, one pass is spent on the wrap and the following one looks at form 0.
            rotateIndex_ = -1;
            continue;
        }
        QWidget* w = forms[rotateIndex_];
        // A window without the property "Tag" yields 0 and is left out of the rotation.
        if (TagOf(w) > 0 && w->isVisible()) {
            w->raise();
            w->activateWindow();
            w->setFocus();
            return;
        }
    }
}

void TMainForm::MoveCascaded(QWidget* window, const QPoint& wanted) {
    // Compared by their client areas: the frame of a window not yet shown is
    // unknown on some window systems, so move() places its client area there.
    const QPoint frame = window->geometry().topLeft() - window->pos();
    CascadeRequest request;
    // For a wanted position of 100,100 and a frame offset of 8,31 the client area starts at
    // 108,131. The offset is taken off again in move(), so an unchanged place ends at 100,100.
    request.wanted = QRect(wanted + frame, window->size());
    const char* kind = window->metaObject()->className();
    // Drops windows destroyed since the last call, so the loop below can use its pointers without
    // a test.
    cascadeOrder_.removeAll(nullptr);
    for (const QPointer<QWidget>& w : cascadeOrder_) {
        if (w == window || !w->isVisible() || w->isMinimized()) {
            continue;
        }
        request.open.push_back(w->geometry());
        if (qstrcmp(w->metaObject()->className(), kind) == 0) {
            // Overwritten by each further match. As the list runs from the oldest to the latest
            // placed window, the last one of the same class remains.
            request.lastOfKind = w->geometry();
        }
    }
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    request.area = screen != nullptr ? screen->availableGeometry() : request.wanted;
    // Removing before appending puts a window that is placed again at the end, so it counts as the
    // latest one next time.
    cascadeOrder_.removeAll(window);
    cascadeOrder_.append(window);
    window->move(CascadePlace(request) - frame);
}

TKalendForm* TMainForm::OpenCalendar(int month, int year, int left, int top, int count) {
    return new TKalendForm(this, month, year, left, top, count);
}

void TMainForm::MenuOpenKalenderClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    OpenCalendar(startMonth_, startYear_, -99, -99, settings_.month_count);
}

void TMainForm::MenuItemRotateWindowsClick() {
    RotateWindows();
}

void TMainForm::MenuAlleSchliessenClick() {
    CloseAllWindows();
}

void TMainForm::MenuProgInfoClick() {
    TAboutBox box(this);
    box.exec();
}

} // namespace mirvalo
