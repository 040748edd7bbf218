#include "ui/Application.h"

#include "platform/FileError.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/ToolIcons.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <fontconfig/fontconfig.h>
#include <system_error>
#include <thread>

namespace mirvalo {

namespace {

// Fontconfig reads its configuration and font caches (about 5 ms) the first
// time the program measures a text. Begun on a thread of its own as soon as the
// application exists, it is done while the main window builds its menus and
// tool bar, which mostly waits for the session bus (the first menu bar and the
// first accessibility event connect to it). Fontconfig initialises once however
// many threads ask.
std::thread& FontConfigLoader() {
    static std::thread loader;
    return loader;
}

} // namespace

void TApplication::WaitForFontConfig() {
    if (FontConfigLoader().joinable()) {
        FontConfigLoader().join();
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    try {
        FontConfigLoader() = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: Qt loads it when it first needs it, as without this.
    }
    StartPaintingToolImages();
    setApplicationName(QStringLiteral("Mirvalo"));
    // The desktop finds the installed entry and icon by this name.
    setDesktopFileName(QStringLiteral(MIRVALO_APP_ID));
    // No display name: the window system would append it to every caption.
    InstallGermanTranslations(*this);
    InstallFontSubstitutions();
    setFont(FormFont());
    InstallWindowAccessibility();
}

TApplication::~TApplication() {
    WaitForFontConfig();
    WaitForToolImages();
}

void TApplication::InstallGermanTranslations(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void TApplication::ShowException(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const FileError& e) {
        text = QString::fromStdString(e.GermanMessage());
    } catch (const std::exception& e) {
        text = QStringLiteral("Ein Fehler ist aufgetreten:\n") + QString::fromStdString(e.what());
    } catch (...) {
        text = QStringLiteral("Ein unbekannter Fehler ist aufgetreten.");
    }
    Dialogs::Message(QStringLiteral("Fehler"), text, DialogIcon::Error, Dialogs::OkButton(), mrOk);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

} // namespace mirvalo
