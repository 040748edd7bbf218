/*
 * Drives the holiday window through its own buttons and fields and reads the outcome back from its
 * list and ShownYear. The steps of the first test build on each other: a list left by one click is
 * the starting point of the next. The second test goes through the main menu and checks that a
 * repeated command yields the window already open.
 */
#include "dates/FeiertageForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "support/GuiFind.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace mirvalo;
using namespace mirvalo::test;

TEST(FeiertageForm, OneYearStepsAndRanges) {
    // The clock is pinned before the form is built, because the form starts with the current year,
    // here 2024.
    FixedClock clock(QDate(2024, 6, 1));
    TFeiertageForm form(nullptr);
    form.show();
    QTreeWidget* list = form.ListView();
    ASSERT_EQ(list->topLevelItemCount(), kHolidayCount);
    int easter = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == u"Ostersonntag") {
            easter = i;
        }
    }
    // Above 0 rather than merely found, since the next line reads the row before it.
    ASSERT_GT(easter, 0);
    EXPECT_EQ(list->topLevelItem(easter - 1)->text(0), QStringLiteral("Anfang Sommerzeit"));
    EXPECT_EQ(list->topLevelItem(easter)->text(1), QStringLiteral("So"));
    EXPECT_EQ(list->topLevelItem(easter)->text(2), QStringLiteral("31.03.2024"));
    EXPECT_EQ(list->topLevelItem(easter)->text(3), QStringLiteral("F"));

    Find<QPushButton>(&form, "BitBtnJahrVor")->click(); // the upper button: back
    EXPECT_EQ(form.ShownYear(), 2023);
    Find<QPushButton>(&form, "BitBtnJahrZurueck")->click();
    EXPECT_EQ(form.ShownYear(), 2024);

    auto* box = Find<QCheckBox>(&form, "CheckBoxAppend");
    auto* years = Find<QLineEdit>(&form, "EditJahr");
    years->setText(QStringLiteral("99-03"));
    box->click();
    EXPECT_EQ(list->topLevelItemCount(), 5 * kHolidayCount);
    for (const char* bad : {"03-99", "ab-cd", "2024", "1-9999"}) {
        years->setText(QString::fromLatin1(bad));
        // A click toggles the box, so it must be off first for the click to ask for the range
        // again.
        box->setChecked(false);
        box->click();
        EXPECT_EQ(list->topLevelItemCount(), 5 * kHolidayCount) << bad; // unchanged, no message
    }
    // The appended range leaves the shown year at 2024, so the step forward gives 2025 and
    // replaces the five years with one.
    Find<QPushButton>(&form, "BitBtnJahrZurueck")->click();
    EXPECT_EQ(list->topLevelItemCount(), kHolidayCount);
    EXPECT_EQ(form.ShownYear(), 2025);
}

using FeiertageMenu = ProgramTest;

TEST_F(FeiertageMenu, TheMenuOpensOneWindow) {
    TMainForm main;
    main.MenuItem(QStringLiteral("MenuFeiertageClick"))->trigger();
    QWidget* first = main.SingleWindowRef(SingleWindow::Holidays);
    ASSERT_NE(first, nullptr);
    main.MenuItem(QStringLiteral("MenuFeiertageClick"))->trigger();
    EXPECT_EQ(main.SingleWindowRef(SingleWindow::Holidays), first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Feiertage und besondere Tage"));
    first->close();
}
