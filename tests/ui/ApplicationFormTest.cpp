// The application's top-level handler: an error escaping an event handler is
// shown as a German message and the program goes on.
#include "platform/FileError.h"
#include "support/GuiScriptedDialogs.h"
#include "ui/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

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
