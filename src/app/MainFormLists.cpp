// The main window's windows that only show: the holiday list and the statistics.
#include "app/MainForm.h"
#include "app/StatistikForm.h"
#include "dates/FeiertageForm.h"

namespace mirvalo {

void TMainForm::RegisterListWindows() {
    SetSingleWindowFactory(SingleWindow::Holidays, [](TMainForm* main) { return new TFeiertageForm(main); });
}

void TMainForm::MenuStatistikClick() {
    if (!DatabaseAvailable()) {
        return;
    }
    TStatistikForm form(this);
    form.exec();
}

void TMainForm::MenuFeiertageClick() {
    OpenSingleWindow(SingleWindow::Holidays);
}

} // namespace mirvalo
