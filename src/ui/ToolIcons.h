#pragma once
// The tool bar pictures (32 x 32), drawn by the program so they stay
// sharp and read well on a light desktop theme.
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace mirvalo {

inline constexpr int kToolImageCount = 18;

// Image 0 database, 1 statistics, 2 options, 3 password, 4 calendar, 5 generator,
// 6 text search, 7 holidays, 8 reminder, 9 overdue, 10 edit reminders,
// 11 edit overdue, 12 new appointment, 13 contacts, 14 notes, 15 close windows, 16 info,
// 17 CalDAV sync.
QPixmap ToolImage(int index);
QIcon ToolIcon(int index);
// The picture painted now, into an image (which, unlike a pixmap, may be
// painted on any thread); a pixmap made from it holds the same pixels as one
// painted in place.
QImage PaintToolImage(int index);

// Paints every picture on a thread of its own while the program starts (the
// main window needs them about 5 ms later); ToolImage waits for it.
void StartPaintingToolImages();
// Waits for that thread, if one runs.
void WaitForToolImages();

} // namespace mirvalo
