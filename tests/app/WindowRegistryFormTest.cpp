#include "app/AboutBoxForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "support/GuiFind.h"
#include "views/ListForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Stands in for an appointment list. It registers itself on construction and leaves on
// destruction, so closing it is enough to clear its entry, and it logs each notification instead
// of showing anything.
class FakeListWindow : public QWidget, public IAppointmentListWindow {
public:
    FakeListWindow(TMainForm* main, QStringList* log) : QWidget(main, Qt::Window), main_(main), log_(log) {
        // close() must lead to the destructor, since only that takes the window out of the
        // registry.
        setAttribute(Qt::WA_DeleteOnClose);
        setProperty("Tag", 4);
        main_->AddListWindow(this);
    }
    ~FakeListWindow() override { main_->RemoveListWindow(this); }
    QWidget* Window() override { return this; }
    // Writes name, whether the sender is the main window, and the record's id: "a:1:42" is window
    // a, told by the main window about KalId 42.
    void AppointmentChanged(QObject* sender, const TKalRec& rec) override {
        *log_ << QStringLiteral("%1:%2:%3").arg(objectName()).arg(sender == main_).arg(rec.KalId);
    }

private:
    // Neither pointer is owned; the fixture holds both the form and the log.
    TMainForm* main_;
    QStringList* log_;
};

class RegistryTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Ini().WriteBool("Defaults", "start_kalender", false);
        main = std::make_unique<TMainForm>();
        main->show();
    }
    // The form goes first, while the folder and settings of the base fixture still exist. It also
    // has to go before log, which is declared after main and would otherwise be destroyed ahead of
    // it, leaving the list windows with a dangling pointer.
    void TearDown() override {
        main.reset();
        ProgramTest::TearDown();
    }
    std::unique_ptr<TMainForm> main;
    QStringList log;
};

} // namespace

TEST_F(RegistryTest, CloseAllWindowsKeepsTheFirstCalendarOnly) {
    // A QPointer becomes null when its widget is destroyed, so the test can ask about closed
    // windows without touching freed memory.
    QPointer<TKalendForm> c1 = main->OpenCalendar(1, 2026, -99, -99, 1);
    QPointer<TKalendForm> c2 = main->OpenCalendar(2, 2026, -99, -99, 1);
    QPointer<TKalendForm> c3 = main->OpenCalendar(3, 2026, -99, -99, 1);
    QPointer<QWidget> l1 = new FakeListWindow(main.get(), &log);
    QPointer<QWidget> l2 = new FakeListWindow(main.get(), &log);
    main->SetSingleWindowFactory(SingleWindow::Notes, [](TMainForm* owner) {
        auto* w = new QWidget(owner, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("Tag", 1);
        return w;
    });
    main->OpenSingleWindow(SingleWindow::Notes);
    QPointer<QWidget> notes = main->SingleWindowRef(SingleWindow::Notes);
    ASSERT_TRUE(notes);
    EXPECT_EQ(main->ListWindows().size(), 2);

    main->MenuAlleSchliessenClick();
    // WA_DeleteOnClose posts the deletion as an event. No event loop runs here, so without this
    // call the closed windows would still exist and the checks below would fail.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c1);
    EXPECT_FALSE(c2);
    EXPECT_FALSE(c3);
    EXPECT_FALSE(l1);
    EXPECT_FALSE(l2);
    EXPECT_FALSE(notes);
    // The registries are checked apart from the widgets: a destroyed window still listed would be
    // a dangling pointer.
    EXPECT_EQ(main->CalendarWindows(), QList<TKalendForm*>({c1.data()}));
    EXPECT_TRUE(main->ListWindows().isEmpty());
    EXPECT_EQ(main->SingleWindowRef(SingleWindow::Notes), nullptr);

    main->CloseAllWindows(); // with a single calendar nothing happens to it
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c1);
}

TEST_F(RegistryTest, SingleWindowIsBroughtToTheFrontAndReopenedAfterClosing) {
    // Counts the factory calls, which tells a window brought to the front from one newly made.
    int created = 0;
    main->SetSingleWindowFactory(SingleWindow::Generator, [&created](TMainForm* owner) {
        ++created;
        auto* w = new QWidget(owner, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("Tag", 2);
        return w;
    });
    main->OpenSingleWindow(SingleWindow::Generator);
    main->OpenSingleWindow(SingleWindow::Generator);
    EXPECT_EQ(created, 1);
    main->SingleWindowRef(SingleWindow::Generator)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The reference must be empty by now; otherwise the next opening would reach for the destroyed
    // window instead of calling the factory.
    EXPECT_EQ(main->SingleWindowRef(SingleWindow::Generator), nullptr);
    main->OpenSingleWindow(SingleWindow::Generator);
    EXPECT_EQ(created, 2);
}

TEST_F(RegistryTest, NotifyAndRefreshReachEveryWindowInOrder) {
    auto* a = new FakeListWindow(main.get(), &log);
    a->setObjectName("a");
    auto* b = new FakeListWindow(main.get(), &log);
    b->setObjectName("b");
    TKalRec r;
    r.KalId = 42;
    main->NotifyListWindows(main.get(), r);
    // The order is that of registration, which here is the order of construction.
    EXPECT_EQ(log, QStringList({"a:1:42", "b:1:42"}));

    // A change of the reminder selection reaches the lists through the main window.
    log.clear();
    TDataBase& db = main->DataBase();
    // The main window has to have hooked itself into the database, as the call below relies on it.
    // The 1 in the log shows that it names itself as the sender.
    ASSERT_TRUE(db.OnTerminChanged);
    db.OnTerminChanged(r);
    EXPECT_EQ(log, QStringList({"a:1:42", "b:1:42"}));

    TKalendForm* cal = main->OpenCalendar(3, 2026, -99, -99, 1);
    TKalRec t;
    t.Day = 3;
    t.Month = 3;
    t.Year = 2026;
    t.State = 'A';
    db.AddTermin(t);
    // Adding a record directly to the database does not update an open calendar; its marks change
    // only with RefreshCalendars().
    EXPECT_FALSE(cal->DayMarks().Has(3, 3, MarkAppointment));
    main->RefreshCalendars();
    EXPECT_TRUE(cal->DayMarks().Has(3, 3, MarkAppointment));

    main->RemoveCalendarWindow(nullptr); // absent: nothing changes
    EXPECT_EQ(main->CalendarWindows().size(), 1);
}

TEST_F(RegistryTest, RotateAlternatesBetweenTheMainWindowAndACalendar) {
    TKalendForm* cal = main->OpenCalendar(3, 2026, -99, -99, 1);
    QWidget hiddenDialog; // tag 0, never activated
    QList<QWidget*> visited;
    for (int i = 0; i < 4; ++i) {
        main->RotateWindows();
        // RotateIndex() is a position in Qt's list of top-level widgets, so it is resolved right
        // after each step, before that list can change. value() gives null for a position out of
        // range.
        visited << QApplication::topLevelWidgets().value(main->RotateIndex());
    }
    EXPECT_TRUE(visited.contains(cal));
    EXPECT_TRUE(visited.contains(main.get()));
    EXPECT_FALSE(visited.contains(&hiddenDialog));
    // Which window comes first is left open. Only the alternation counts: the second differs from
    // the first, and the third is the first again.
    EXPECT_NE(visited[0], visited[1]);
    EXPECT_EQ(visited[0], visited[2]);
}

TEST_F(RegistryTest, RotateReachesTheGenerator) {
    main->MenuItem(QStringLiteral("MenuOpenTermingeneratorClick"))->trigger();
    QWidget* generator = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"GeneratorForm" && w->isVisible()) {
            generator = w;
        }
    }
    ASSERT_NE(generator, nullptr);
    QList<QWidget*> visited;
    for (int i = 0; i < 3; ++i) {
        main->RotateWindows();
        visited << QApplication::topLevelWidgets().value(main->RotateIndex());
    }
    EXPECT_TRUE(visited.contains(generator));
    EXPECT_TRUE(visited.contains(main.get()));
    generator->close();
}

TEST_F(RegistryTest, MenusAndToolBarAreComplete) {
    QStringList tops;
    for (QAction* a : main->menuBar()->actions()) {
        tops << a->text();
    }
    EXPECT_EQ(tops, QStringList({"&Datenbasis", "&Bearbeiten", "&Suche", "&REMINDER", "&Kontakte", "&Notizen",
                                 "&Fenster", "&Über"}));
    struct Item {
        const char* handler;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    };
    for (const Item& i : {
             Item{"MenuProgrammendeClick", "&Programmende", QKeySequence("Ctrl+Q"), true},
             Item{"MenuOpenKalenderClick", "neuer &Kalender", QKeySequence("Ctrl+K"), true},
             Item{"MenuItemRotateWindowsClick", "Wechseln", QKeySequence("Ctrl+Tab"), true},
             Item{"MenuAlleSchliessenClick", "&Alle Fenster schließen", {}, true},
             Item{"MenuProgInfoClick", "dieses &Programm", {}, true},
             Item{"MenuNeuerTerminClick", "neuer Termin...", QKeySequence("Ctrl+N"), true},
             Item{"MenuZeichenkettenClick", "&Text / Memo...", QKeySequence("Ctrl+T"), true},
             Item{"MenuStartReminderClick", "REMINDER-Termine zeigen", QKeySequence("Ctrl+R"), true},
             Item{"MenuMyEncodedClick", "Eigene &Verschlüsselte Termine", {}, false},
         }) {
        QAction* a = main->MenuItem(i.handler);
        ASSERT_NE(a, nullptr) << i.handler;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(a->shortcut(), i.shortcut) << i.handler;
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.handler;
    }
    QStringList hints;
    QList<bool> visible;
    for (QAction* a : main->ToolBar()->actions()) {
        hints << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
        visible << a->isVisible();
    }
    // The CalDAV sync's button joins the database buttons.
    EXPECT_EQ(hints.size(), 26);
    EXPECT_EQ(hints.mid(0, 7), QStringList({"|", "Datenbasis wechseln", "Statistik", "Optionen", "Password eingeben",
                                            "CalDAV-Synchronisation", "|"}));
    EXPECT_EQ(hints.mid(16, 3),
              QStringList({"|", "REMINDER: überfällige Termine", "REMINDER: überfällige Termine bearbeiten"}));
    EXPECT_FALSE(visible[4]);
    EXPECT_TRUE(visible[5]);
    EXPECT_FALSE(visible[16]);
    EXPECT_FALSE(visible[17]);
    EXPECT_TRUE(visible[18]);
    QToolButton* b =
        qobject_cast<QToolButton*>(main->ToolBar()->widgetForAction(main->ToolButtonAction("MenuOpenKalenderClick")));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size(), QSize(40, 32));
    EXPECT_EQ(main->ToolBar()->iconSize(), QSize(32, 32));

    const int before = main->CalendarWindows().size();
    main->ToolButtonAction("MenuOpenKalenderClick")->trigger();
    ASSERT_EQ(main->CalendarWindows().size(), before + 1);
    TKalendForm* cal = main->CalendarWindows().last();
    EXPECT_EQ(cal->FirstMonth(), 11); // December start, two months
    EXPECT_EQ(cal->MonthCount(), 2);
}

TEST_F(RegistryTest, AboutBoxShowsTheProgramAndKeepsItsLinkTargetsInTheHints) {
    TAboutBox box(main.get());
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(Find<QLabel>(&box, "ProductName")->text(), "Mirvalo");
    EXPECT_EQ(Find<QLabel>(&box, "Version")->text(), "Version 2.0");
    EXPECT_EQ(Find<QLabel>(&box, "Copyright")->text(), "20.10. 2022");
    EXPECT_EQ(Find<QLabel>(&box, "MailLink")->toolTip(), "mailto:mirvalo@example.org?subject=Mirvalo");
    EXPECT_TRUE(Find<QLabel>(&box, "WebLink")->toolTip().startsWith("https://"));
    auto* ok = Find<QPushButton>(&box, "OKButton");
    EXPECT_EQ(ok->text(), "OK!");
    EXPECT_TRUE(ok->isDefault());
}

TEST_F(RegistryTest, ListCalendarAndImportWindowsStepOffTheOnesOpenBefore) {
    // The start calendar's place; a list from it would open on the same spot.
    TKalendForm* start = main->OpenCalendar(12, 2026, 0, 120, 2);
    EXPECT_EQ(start->pos(), QPoint(0, 120));
    TListForm* first = main->OpenSearchList(TKalRec::Template(), 3, "a");
    TListForm* second = main->OpenSearchList(TKalRec::Template(), 3, "b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto at = [](QWidget* w) { return w->pos(); };
    EXPECT_EQ(at(first), QPoint(30, 150));  // off the calendar
    EXPECT_EQ(at(second), QPoint(60, 180)); // off the first list
    TKalendForm* next = main->OpenCalendar(12, 2026, -99, -99, 2);
    EXPECT_EQ(at(next), QPoint(90, 210)); // steps from the last calendar, past the lists' places
    main->MenuImportiCalClick();
    QWidget* import = main->SingleWindowRef(SingleWindow::ICalImport);
    ASSERT_NE(import, nullptr);
    EXPECT_NE(at(import), QPoint(0, 120)); // it would have hidden the start calendar
    // No window hides one opened before it.
    const std::vector<QWidget*> order = {start, first, second, next, import};
    for (std::size_t later = 1; later < order.size(); ++later) {
        for (std::size_t before = 0; before < later; ++before) {
            EXPECT_FALSE(order[later]->geometry().contains(order[before]->geometry()))
                << order[later]->windowTitle().toStdString() << " hides " << order[before]->windowTitle().toStdString();
        }
    }
    // A window closed meanwhile is no longer stepped from.
    second->close();
    first->close();
    TListForm* third = main->OpenSearchList(TKalRec::Template(), 3, "c");
    EXPECT_NE(at(third), QPoint(90, 210));
    main->CloseAllWindows();
}
