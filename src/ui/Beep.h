#pragma once
// The system beep. Many Linux desktops keep QApplication::beep() silent, so the
// window that refused the key also flashes a frame for a moment.
class QWidget;

namespace mirvalo {

void Beep(QWidget* window);
// How often Beep ran since the program started (tests).
int BeepCount();

} // namespace mirvalo
