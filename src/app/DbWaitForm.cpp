/*
 * Opens the database while keeping the user informed and able to stop. OpenWithWaitWindow hangs a
 * callback on the database; its first call creates the window, so an opening without a wait shows
 * none. Each call runs Tick, which handles pending events and reports whether "Abbrechen" was
 * pressed.
 */
#include "app/DbWaitForm.h"
#include "ui/Application.h"

#include "store/DataBase.h"
#include "ui/BusyCursor.h"
#include "ui/Fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace mirvalo {

TDbWaitForm::TDbWaitForm(const std::string& directory, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    TApplication::WaitForFontConfig(); // shown at start before the main window measures a text
    setObjectName(QStringLiteral("DbWaitForm"));
    setWindowTitle(QStringLiteral("Starten von Mirvalo"));
    setFont(FormFont());
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("LabelPfad"));
    // A path containing "<" or "&" is shown as it is, not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("Warte auf das Datenbank-Verzeichnis:\n%1").arg(QString::fromStdString(directory)));
    auto* button = new QPushButton(QStringLiteral("Abbrechen"), this);
    button->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    connect(button, &QPushButton::clicked, this, &TDbWaitForm::BitBtnAbbrechenClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(button, 0, Qt::AlignRight);
    // At least 360 wide: a hint of 250 gives 360, one of 500 stays.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

bool TDbWaitForm::Tick() {
    ProcessMessages();
    return !cancelled_;
}

bool OpenWithWaitWindow(TDataBase& db, int timeoutMs) {
    std::unique_ptr<TDbWaitForm> window;
    db.OnWaitForDirectory = [&window](const std::string& directory) {
        if (!window) {
            window = std::make_unique<TDbWaitForm>(directory);
            window->show();
        }
        return window->Tick();
    };
    bool opened = false;
    try {
        opened = db.Open(timeoutMs);
    } catch (...) {
        // The callback refers to the local window, so it must not outlive this function, even when
        // Open throws.
        db.OnWaitForDirectory = nullptr;
        throw;
    }
    db.OnWaitForDirectory = nullptr;
    return opened;
}

} // namespace mirvalo
