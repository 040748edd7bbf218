#pragma once
// Where the program's dialogs place themselves.
class QWidget;

namespace mirvalo {

// Centres window over owner: left at least 0, top at least minTop. Without an
// owner the window stays where it is.
void CentreOver(QWidget* window, const QWidget* owner, int minTop = 100);

// Centres window on the primary screen's free area, also when no window of the
// program is shown (the reminder run).
void CentreOnScreen(QWidget* window);

} // namespace mirvalo
