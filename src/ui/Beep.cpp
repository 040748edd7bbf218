/*
 * Counts and sounds a beep and, if the given window is visible, lays a red frame over it that a
 * timer removes after kFlashMs.
 */
#include "ui/Beep.h"

#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QTimer>

namespace mirvalo {

namespace {
int& Count() {
    static int count = 0;
    return count;
}
constexpr int kFlashMs = 150;
} // namespace

void Beep(QWidget* window) {
    ++Count();
    QApplication::beep();
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    auto* flash = new QFrame(window);
    flash->setObjectName(QStringLiteral("BeepFlash"));
    flash->setAttribute(Qt::WA_TransparentForMouseEvents);
    flash->setStyleSheet(
        QStringLiteral("QFrame#BeepFlash { border: 3px solid rgb(220, 0, 0); background: transparent; }"));
    flash->setGeometry(window->rect());
    flash->show();
    flash->raise();
    // The window owns the frame and may delete it first: the guard then turns null, and with the
    // window gone the timer never fires.
    QPointer<QFrame> guard(flash);
    QTimer::singleShot(kFlashMs, window, [guard] {
        if (guard) {
            guard->deleteLater();
        }
    });
}

int BeepCount() {
    return Count();
}

} // namespace mirvalo
