/*
 * Watches one field's focus-out events and runs the check unless the focus is moving somewhere
 * exempt. eventFilter sorts out the exemptions and then calls Leave, which can also be called
 * directly. A failed check does not block the focus change; it queues the focus to come back
 * afterwards.
 */
#include "ui/ExitGuard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace mirvalo {

// The field is the QObject parent, so the guard is deleted along with it.
ExitGuard::ExitGuard(QWidget* field, std::function<bool()> check, QList<QWidget*> escapes)
    : QObject(field), field_(field), check_(std::move(check)) {
    for (QWidget* w : escapes) {
        escapes_.append(w);
    }
    field->installEventFilter(this);
}

bool ExitGuard::Leave() {
    if (check_()) {
        return true;
    }
    // Give the focus back once the focus change in progress has finished.
    QTimer::singleShot(0, field_, [f = QPointer<QWidget>(field_)] {
        if (f != nullptr && f->isVisible()) {
            f->setFocus(Qt::OtherFocusReason);
        }
    });
    return false;
}

bool ExitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            return false; // another window, a menu: not a move within the dialog
        }
        // Qt has already recorded the widget gaining the focus. Null means that no widget has it,
        // and then the check still runs.
        QWidget* next = QApplication::focusWidget();
        for (const QPointer<QWidget>& escape : escapes_) {
            if (escape != nullptr && escape == next) {
                return false;
            }
        }
        if (next != nullptr && next->window() != field_->window()) {
            return false;
        }
        Leave();
    }
    return false;
}

} // namespace mirvalo
