// What speech says of the fields of the small dialogs and the iCalendar import,
// read through their accessible interfaces.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "app/PwdForm.h"
#include "app/TextSuchForm.h"
#include "exchange/ICalendarForm.h"
#include "views/PrintForm.h"

#include <QAccessible>
#include <QTableWidget>
#include <functional>
#include <memory>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Finds the widget by its object name and asks its accessible interface for the name. A missing
// widget or interface gives a text in angle brackets, so the comparison fails with a readable
// reason instead of a null pointer being used.
QString SpokenName(QWidget* window, const QString& objectName) {
    auto* w = window->findChild<QWidget*>(objectName);
    if (w == nullptr) {
        return QStringLiteral("<no %1>").arg(objectName);
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface != nullptr ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// An empty subclass, so that the test runs under a suite name of its own with the main window's
// fixture.
class AccessibleNamesTest : public MainWindowTest {};

} // namespace

TEST_F(AccessibleNamesTest, FieldsOfTheSmallDialogsAndTheImportHaveGermanNames) {
    TPWDForm pwd;
    TTextSuchForm search(nullptr);
    TPrintForm print(nullptr);
    main->MenuItem(QStringLiteral("MenuImportiCalClick"))->trigger();
    // The import window is fetched after its menu item was triggered; the assertion ends the test
    // before a null window gets into the table below.
    auto* ical = qobject_cast<TiCalendarForm*>(main->SingleWindowRef(SingleWindow::ICalImport));
    ASSERT_NE(ical, nullptr);
    struct Case {
        QWidget* window;
        const char* objectName;
        const char* name;
    };
    // A null name stands for the window's own title, which is read at run time.
    for (const Case& c : {
             Case{&pwd, "MaskEdit1", "Password"}, Case{&pwd, "MaskEdit2", "Wiederholung"},
             Case{&search, "EditSuche", "Suchbegriff"},
             Case{&print, "EditDispoCount", "Dispositions-Freiraum, Leerzeilen"},
             Case{ical, "MaskEditVor", "Erinnern, Tage vorher"}, Case{ical, "MaskEditNach", "Erinnern, Tage nachher"},
             Case{ical, "EditFile", "iCalendar-Datei"}, Case{ical, "ListViewImport", nullptr}, // the window's caption
         }) {
        const QString expected = c.name != nullptr ? QString::fromUtf8(c.name) : c.window->windowTitle();
        EXPECT_EQ(SpokenName(c.window, QString::fromLatin1(c.objectName)), expected) << c.objectName;
    }
}
