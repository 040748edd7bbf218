#pragma once
// The hourglass while a long operation runs; the default cursor returns when
// the scope ends, also when an error escapes.
#include <QApplication>
#include <QCursor>

namespace mirvalo {

class BusyCursor {
public:
    // shown = false: the operation is known to end at once, and no cursor
    // changes (the first hourglass loads the cursor theme's animation).
    explicit BusyCursor(bool shown = true) : shown_(shown) {
        if (shown_) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
    }
    ~BusyCursor() {
        if (shown_) {
            QApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_;
};

// Lets the user interface process pending events.
void ProcessMessages();

} // namespace mirvalo
