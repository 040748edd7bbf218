// The main window's options command.
#include "app/MainForm.h"
#include "app/OptionsForm.h"

namespace mirvalo {

void TMainForm::MenuOptionenClick() {
    TOptionsForm form(this);
    form.exec();
}

} // namespace mirvalo
