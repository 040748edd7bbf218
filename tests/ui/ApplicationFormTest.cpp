// The application's top-level handler: an error escaping an event handler is
// shown as a German message and the program goes on.
#include "platform/FileError.h"
#include "support/GuiScriptedDialogs.h"
#include "ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace mirvalo;

namespace {
// Throws on QEvent::User and counts the other events it gets, so one object shows both the failure
// and that delivery still works afterwards.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw FileError("/daten/kalender.db", "Schreibfehler (Kein Platz)");
        }
        ++handled;
        return QObject::event(e);
    }
};
} // namespace

TEST(TopLevelHandler, FileErrorBecomesAGermanMessageAndTheProgramGoesOn) {
    test::ScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    Thrower target;
    QEvent boom(QEvent::User);
    // The exception must not leave sendEvent: the event counts as not handled, and the queued mrOk
    // answers the message.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &boom));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().caption, "Fehler");
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Error);
    EXPECT_EQ(dialogs.Last().text, "Dateifehler bei \"/daten/kalender.db\":\nSchreibfehler (Kein Platz)");
    // User + 1 is another event type, so event() does not throw and handled goes from 0 to 1.
    QEvent later(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&target, &later);
    EXPECT_EQ(target.handled, 1);
}

// The application's style reads the arrow of tool and menu bars too narrow for
// their items itself; it must be the very picture Qt's own style gives, at every
// size, and other pictures and right-to-left bars stay the style's own.
TEST(ApplicationStyle, ExtensionArrowIsTheStylesOwnPicture) {
    QStyle* app = QApplication::style();
    const auto* proxy = qobject_cast<const QProxyStyle*>(app);
    ASSERT_NE(proxy, nullptr);
    ASSERT_FALSE(proxy->baseStyle()->name().isEmpty());
    std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
    const auto pixels = [](const QIcon& icon, int size) {
        return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QIcon mine = app->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon qts = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(mine.isNull());
    EXPECT_EQ(mine.availableSizes(), qts.availableSizes());
    for (const int size : {8, 12, 16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        const QImage a = pixels(mine, size);
        EXPECT_FALSE(a.isNull());
        EXPECT_EQ(a, pixels(qts, size));
    }
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(pixels(app->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &rightToLeft), 16),
              pixels(plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &rightToLeft), 16));
    EXPECT_EQ(pixels(app->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), 16),
              pixels(plain->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), 16));
}
