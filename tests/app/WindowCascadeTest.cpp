// New list, calendar and import windows hide no open one whole.
#include "app/WindowCascade.h"

#include <gtest/gtest.h>

using namespace mirvalo;

namespace {

const QRect kScreen(0, 0, 1280, 1024);
const QSize kList(835, 420);
const QSize kCalendar(505, 298);

TEST(WindowCascade, FirstKeepsItsPlaceUnlessItHidesOneThenEachStepsFromTheLast) {
    struct Case {
        const char* what;
        QRect wanted;
        std::vector<QRect> open;
        std::optional<QRect> lastOfKind;
        QPoint expected;
    };
    const QRect calendar(QPoint(0, 120), kCalendar);
    const QRect list1(QPoint(30, 150), kList);
    const Case cases[] = {
        {"nothing open", QRect(QPoint(0, 120), kList), {}, {}, QPoint(0, 120)},
        {"the list would hide the calendar it came from",
         QRect(QPoint(0, 120), kList),
         {calendar},
         {},
         QPoint(30, 150)},
        {"a second list steps from the first", QRect(QPoint(0, 120), kList), {calendar, list1}, list1, QPoint(60, 180)},
        {"a place that hides nothing stays",
         QRect(QPoint(0, 120), kList),
         {QRect(QPoint(700, 120), kCalendar)},
         {},
         QPoint(0, 120)},
        {"a smaller window over a larger one hides nothing",
         QRect(QPoint(0, 120), kCalendar),
         {QRect(QPoint(-10, 100), kList)},
         {},
         QPoint(0, 120)},
        {"the same top-left counts as hiding",
         QRect(QPoint(0, 120), kCalendar),
         {QRect(QPoint(0, 120), kList)},
         {},
         QPoint(30, 150)},
        {"a step that skips over a window it would hide",
         QRect(QPoint(0, 120), kCalendar),
         {calendar, QRect(QPoint(30, 150), QSize(100, 100))},
         calendar,
         QPoint(60, 180)},
        {"at the screen's bottom a new staircase starts further right",
         QRect(QPoint(0, 120), kList),
         {QRect(QPoint(300, 600), kList)},
         QRect(QPoint(300, 600), kList),
         QPoint(30, 120)},
    };
    for (const Case& c : cases) {
        CascadeRequest r;
        r.wanted = c.wanted;
        r.open = c.open;
        r.lastOfKind = c.lastOfKind;
        r.area = kScreen;
        EXPECT_EQ(CascadePlace(r), c.expected) << c.what;
    }
}

TEST(WindowCascade, AStaircaseOfListsNeverHidesOneAndStaysOnTheScreen) {
    CascadeRequest r;
    r.area = kScreen;
    r.wanted = QRect(QPoint(0, 120), kList);
    r.open = {QRect(QPoint(0, 120), kCalendar)};
    for (int n = 0; n < 40; ++n) {
        const QRect placed(CascadePlace(r), kList);
        for (const QRect& o : r.open) {
            EXPECT_FALSE(placed.contains(o)) << n;
            EXPECT_NE(placed.topLeft(), o.topLeft()) << n;
        }
        EXPECT_TRUE(kScreen.contains(placed)) << n;
        r.open.push_back(placed);
        r.lastOfKind = placed;
    }
}

TEST(WindowCascade, AWindowLargerThanTheScreenStillSteps) {
    CascadeRequest r;
    r.area = QRect(0, 0, 640, 400);
    r.wanted = QRect(QPoint(0, 120), kList);
    r.lastOfKind = QRect(QPoint(0, 120), kList);
    r.open = {*r.lastOfKind};
    EXPECT_EQ(CascadePlace(r), QPoint(30, 150));
}

} // namespace
