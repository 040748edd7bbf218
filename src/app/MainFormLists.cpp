// The main window's single windows that only show: the holiday list.
#include "app/MainForm.h"
#include "dates/FeiertageForm.h"

namespace mirvalo {

void TMainForm::RegisterListWindows() {
    SetSingleWindowFactory(SingleWindow::Holidays, [](TMainForm* main) { return new TFeiertageForm(main); });
}

void TMainForm::MenuFeiertageClick() {
    OpenSingleWindow(SingleWindow::Holidays);
}

} // namespace mirvalo
