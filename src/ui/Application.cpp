#include "ui/Application.h"

#include "platform/FileError.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/ToolIcons.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>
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

// The style of the desktop, but with the arrow icon of tool and menu bars that
// are too narrow for their items read as the PNG it is. Qt's own style asks
// every image format plugin whether it reads PNG (loading each plugin and the
// libraries behind it, about 1 ms) before its first picture; the arrow is the
// only picture of the start. The pixels are the same files.
class TStartStyle : public QProxyStyle {
public:
    explicit TStartStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override {
        const bool leftToRight = widget != nullptr ? widget->layoutDirection() == Qt::LeftToRight
                                                   : QGuiApplication::layoutDirection() == Qt::LeftToRight;
        if (sp != SP_ToolBarHorizontalExtensionButton || !leftToRight) {
            return QProxyStyle::standardIcon(sp, option, widget);
        }
        if (extensionArrow_.isNull()) {
            QIcon icon;
            for (const int size : {8, 16, 32}) {
                QImageReader reader(
                    QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-%1.png").arg(size), "png");
                reader.setAutoDetectImageFormat(false);
                const QImage image = reader.read();
                if (image.isNull()) {
                    return QProxyStyle::standardIcon(sp, option, widget); // another Qt: its own way
                }
                icon.addPixmap(QPixmap::fromImage(image));
            }
            extensionArrow_ = icon;
        }
        return extensionArrow_;
    }

private:
    mutable QIcon extensionArrow_;
};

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
    // The same style as chosen (the desktop's, or -style and QT_STYLE_OVERRIDE).
    if (QStyle* base = QStyleFactory::create(style()->name())) {
        setStyle(new TStartStyle(base)); // the application owns it, and it its base
    }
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
    // Qt tries the full locale name before shorter ones, so qtbase_de_DE.qm is looked for before
    // qtbase_de.qm.
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        // Without a translation file the program still runs, with Qt's built-in English texts.
        delete translator;
    }
}

void TApplication::ShowException(const std::exception_ptr& error) {
    QString text;
    try {
        // Rethrowing recovers the exception's type for the handlers below; error must not be null.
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
        // The exception has to stop here, since Qt does not support exceptions passing through its
        // event loop.
        ShowException(std::current_exception());
        return false;
    }
}

} // namespace mirvalo
