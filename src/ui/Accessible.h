#pragma once
// What assistive technology hears of the program's controls and windows.
#include <QString>

class QAbstractItemView;
class QLabel;
class QWidget;

namespace mirvalo {

// Names a control for speech ("Datum von"). Where a label stands before it, the
// label also becomes its buddy, so the label's mnemonic moves the focus there.
void NameControl(QWidget* control, const QString& name, QLabel* label = nullptr);

// Names a table after its window and keeps the name when the caption changes.
void NameAfterWindow(QAbstractItemView* table, QWidget* window);

// Plain widgets that are windows of their own (list windows, the iCalendar
// import) report the role of a window with their caption, as main windows and
// dialogs do. Installed once, at the start of the application.
void InstallWindowAccessibility();

} // namespace mirvalo
