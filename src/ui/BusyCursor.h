#pragma once
// The hourglass while a long operation runs; the default cursor returns when
// the scope ends, also when an error escapes.
#include <QApplication>
#include <QCursor>

namespace mirvalo {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Lets the user interface process pending events.
void ProcessMessages();

} // namespace mirvalo
