/*
 * Drives the calendar window through a real main window and checks filters, counts, titles,
 * painted pixels, blinking, keys and the limits of navigation. A test that needs appointments
 * stores them before OpenCalendar; further steps go through menu slots, key clicks, the scroll bar
 * or a resize. Results are read from texts, from DayMarks, or from the picture Render takes of the
 * paint box. For pictures, BoxOf turns a date into its rectangle and CountPixels counts the
 * colours in it, so a test renders again after each step whose painting it wants to see.
 */
#include "calendar/KalendForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "dates/Helper.h"
#include "support/CoreRecords.h"
#include "support/GuiFind.h"
#include "ui/StatusText.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// qRgb sets alpha to 255, which is also what QImage::pixel gives for an RGB32 image, so a rendered
// pixel can be compared with these by ==.
const QRgb kBlackPx = qRgb(0, 0, 0);
const QRgb kWhitePx = qRgb(255, 255, 255);

// The limits accept pure red and the stronger part of a smoothed glyph edge. Two thirds red over
// white is about (255, 85, 85) and counts; half red is about (255, 128, 128) and does not.
bool IsRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
}

class CalendarTest : public MainWindowTest {
protected:
    void SetUp() override { MainWindowTest::SetUp(); }

    // ed, em and ey are the end of a span and stay zero for a single date. A zero month or year
    // makes the record repeat: (31, 0, 0) is monthly. State 'A' passes the filter a new calendar
    // starts with, so another state such as 'Q' tests what is left out.
    void Add(int d, int m, int y, int ed = 0, int em = 0, int ey = 0, char state = 'A') {
        TKalRec r = MakeRec(d, m, y, ed, em, ey, state);
        main->DataBase().AddTermin(r);
    }

    // Renders the paint box at a device pixel ratio of 1.
    static QImage Render(TKalendForm* cal) {
        // The image has the size of the paint box, so the rectangles of DayBox serve as image
        // coordinates without an offset.
        QImage image(cal->PaintBox()->size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        // Gray is neither of the two exact colours tested, so a place the calendar leaves
        // unpainted cannot pass for white or black.
        image.fill(Qt::gray);
        cal->PaintBox()->render(&image);
        return image;
    }

    // The month must be one of those on screen, since its distance from FirstMonth is the block
    // number. Example: 15 March 2024 with March first is block 0; the month starts on a Friday
    // (row 4), and 4 + 14 = 18 gives column 2, row 4.
    static TGridRect BoxOf(const TKalendForm* cal, int d, int m) {
        const TDayCell c = DayCellOf(d, m, cal->DisplayYear());
        return DayBox(BlockX0(m - cal->FirstMonth()), c.column, c.row);
    }

    // right and bottom are exclusive, as in TGridRect, so the last pixel tested is (right - 1,
    // bottom - 1). An empty rectangle gives 0.
    static int CountPixels(const QImage& img, const TGridRect& r, const std::function<bool(QRgb)>& pred) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += pred(img.pixel(x, y)) ? 1 : 0;
            }
        }
        return n;
    }
};

} // namespace

TEST_F(CalendarTest, ShowingSizesTheWindowAndSetsTheStartFilters) {
    TKalendForm* cal = main->OpenCalendar(10, 2024, -99, -99, 3);
    EXPECT_EQ(cal->centralWidget()->size(), QSize(750, 280));
    EXPECT_EQ(cal->minimumHeight(), cal->maximumHeight());
    EXPECT_EQ(cal->ScrollBar()->minimum(), 1);
    // The last start month that still fits three months into the year: 12 - 3 + 1 = 10.
    EXPECT_EQ(cal->ScrollBar()->maximum(), 10);
    EXPECT_EQ(cal->ScrollBar()->pageStep(), 3);
    EXPECT_EQ(cal->ScrollBar()->value(), 10);
    EXPECT_EQ(cal->StateFilter(), 'A');
    EXPECT_EQ(cal->PeriodFilter(), '*');
    // The ticked menu entries have to agree with the filters above: "Egal" with period '*',
    // "Aktiv" with state 'A'.
    EXPECT_TRUE(Find<QAction>(cal, "MenuEgal")->isChecked());
    EXPECT_TRUE(Find<QAction>(cal, "MenuAktiv")->isChecked());
    EXPECT_EQ(cal->windowTitle(), "Kalender: aktive Termine  (10. - 12. 2024)");
    EXPECT_EQ(cal->property("Tag").toInt(), 6);
    EXPECT_EQ(main->CalendarWindows(), QList<TKalendForm*>({cal}));

    // A December start with two months shows November and December.
    TKalendForm* dec = main->OpenCalendar(12, 2024, 100, 50, 2);
    // Two months can start in November at the latest (12 - 2 + 1 = 11), so the requested 12 is
    // pulled back.
    EXPECT_EQ(dec->FirstMonth(), 11);
    EXPECT_EQ(dec->pos(), QPoint(100, 50));
    EXPECT_EQ(dec->windowTitle(), "Kalender: aktive Termine  (11. - 12. 2024)");
}

TEST_F(CalendarTest, LoadYearCountsOnlyWhatPassesTheFilters) {
    Add(3, 3, 2024);
    Add(4, 3, 2024, 0, 0, 0, 'Q'); // acknowledged: not shown with "Aktiv"
    Add(31, 0, 0);                 // monthly
    Add(5, 5, 2023);               // another year
    TKalendForm* cal = main->OpenCalendar(3, 2024, -99, -99, 1);
    // The two are 3 March and the monthly record, which counts once and not once per month.
    EXPECT_EQ(cal->StatusPanel()->text(), " Anzahl der Termine in 2024: 2");
    EXPECT_TRUE(cal->DayMarks().Has(3, 3, MarkAppointment));
    EXPECT_FALSE(cal->DayMarks().Has(4, 3, MarkAppointment));

    // The slot is called directly and takes the chosen filter from the action it is given. With
    // the state filter open the 'Q' record joins in, 2 + 1 = 3, while the one of 2023 stays out.
    cal->MenuZustandClick(Find<QAction>(cal, "MenuZustandEgal"));
    EXPECT_EQ(cal->StatusPanel()->text(), " Anzahl der Termine in 2024: 3");
    EXPECT_TRUE(cal->DayMarks().Has(4, 3, MarkAppointment));
    EXPECT_FALSE(Find<QAction>(cal, "MenuAktiv")->isChecked());
    EXPECT_EQ(cal->windowTitle(), "Kalender:  Termine  (03. 2024)");

    // The period filter works on top of the state filter, which stays open: of the three records
    // only the monthly one is left.
    cal->MenuPeriodClick(Find<QAction>(cal, "MenuMonatlich"));
    EXPECT_EQ(cal->PeriodFilter(), 'M');
    EXPECT_EQ(cal->StatusPanel()->text(), " Anzahl der Termine in 2024: 1");
    EXPECT_EQ(cal->windowTitle(), "Kalender: monatliche Termine  (03. 2024)");
}

TEST_F(CalendarTest, StatusPanelLooksLikeALabelInTheStatusBar) {
    TKalendForm* cal = main->OpenCalendar(3, 2024, -99, -99, 1);
    TStatusText* panel = cal->StatusPanel();
    EXPECT_EQ(panel->width(), 250);
    // The label gets the panel's text, font, palette and width, so a difference in the pictures
    // can come only from how the two lay out and draw the text.
    QLabel label(panel->text());
    label.setFont(panel->font());
    label.setPalette(panel->palette());
    label.setFixedWidth(250);
    EXPECT_EQ(panel->sizeHint().height(), label.sizeHint().height());
    // DrawChildren without DrawWindowBackground leaves the gray fill in place behind the text, so
    // the comparison does not depend on the background of either widget.
    const auto image = [](QWidget* w) {
        QImage img(w->size(), QImage::Format_RGB32);
        img.fill(Qt::gray);
        w->render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    // Images of different size are unequal whatever they show, so the label takes the panel's size
    // first.
    label.resize(panel->size());
    EXPECT_EQ(image(panel), image(&label));
    // The text stays centred where a style makes status bars taller.
    TStatusText tall(250);
    tall.setFont(panel->font());
    tall.setPalette(panel->palette());
    tall.setText(panel->text());
    // Three times the height leaves room above and below, where a text stuck to the top or bottom
    // edge would show.
    tall.resize(250, 3 * panel->height());
    label.resize(tall.size());
    EXPECT_EQ(image(&tall), image(&label));
}

namespace {
// Global because a Qt accessibility factory is a plain function pointer and cannot carry a counter
// of its own.
int gPanelLookups = 0;
// Counts the queries for a TStatusText and returns null, which tells Qt to go on to its other ways
// of finding an interface. The count is thus taken without changing the result.
QAccessibleInterface* CountPanelLookups(const QString&, QObject* object) {
    gPanelLookups += qobject_cast<TStatusText*>(object) != nullptr ? 1 : 0;
    return nullptr;
}
} // namespace

TEST_F(CalendarTest, ScreenReadersReadTheStatusPanelsCurrentText) {
    Add(3, 3, 2024);
    TKalendForm* cal = main->OpenCalendar(3, 2024, -99, -99, 1);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(cal->StatusPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->role(), QAccessible::StaticText);
    EXPECT_EQ(panel->text(QAccessible::Name), " Anzahl der Termine in 2024: 1");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Find<QStatusBar>(cal, "StatusBar"));
    EXPECT_GE(bar->indexOfChild(panel), 0); // reachable from the window

    cal->MenuJahrPlus1Click();
    // The same interface pointer as before the year step: it has to read the panel's present text
    // and not one kept from the first query.
    EXPECT_EQ(panel->text(QAccessible::Name), " Anzahl der Termine in 2025: 0");

    // A screen reader asks for the text when it needs it; with none running a new
    // text does not even look up the panel's interface (the lookup allocates).
    ASSERT_FALSE(QAccessible::isActive());
    // A new panel is needed because Qt caches an interface once it has been queried. The
    // calendar's panel already has one, so a lookup for it would not reach the factory.
    TStatusText fresh(250);
    gPanelLookups = 0;
    QAccessible::installFactory(&CountPanelLookups);
    fresh.setText(QStringLiteral("neu"));
    // Left installed, the factory would go on counting in the tests that run later in this
    // process.
    QAccessible::removeFactory(&CountPanelLookups);
    EXPECT_EQ(gPanelLookups, 0);
    EXPECT_EQ(fresh.text(), "neu");
}

TEST_F(CalendarTest, YearStepsGiveTheMarksOfAFullCopyOfTheSelection) {
    // Records of different lengths move between the database list's reused slots.
    Add(3, 3, 2024);
    Add(28, 2, 2024, 2, 3, 2024);
    Add(15, 0, 0);
    Add(29, 2, 0);
    Add(1, 6, 2025, 0, 0, 0, 'Q');
    Add(24, 12, 2023, 2, 1, 2024);
    for (int i = 1; i <= 28; ++i) {
        // Spreads 28 records over the months of 2025: i = 12 gives 12 January, i = 28 gives 28
        // May. No day goes beyond 28, so each date exists.
        Add(i, i % 12 + 1, 2025);
    }
    TKalendForm* cal = main->OpenCalendar(1, 2024, -99, -99, 12);
    // Starting from 2024, neighbouring years differ by one, so a single menu step reaches the
    // next. 2024 and 2025 come up twice, which shows marks left over from the year in between.
    for (const int year : {2025, 2024, 2023, 2024, 2025}) {
        if (year > cal->DisplayYear()) {
            cal->MenuJahrPlus1Click();
        } else {
            cal->MenuJahrMinus1Click();
        }
        ASSERT_EQ(cal->DisplayYear(), year);
        // The expected marks are built apart from the window: the same selection is copied into a
        // list of its own and marked with a computed holiday list.
        TKalRecList copy;
        copy.AddAll(main->DataBase().SelectTermine(YearTemplate(year, 'A', '*')));
        TFeierRecList holidays;
        holidays.ComputeHolidays(static_cast<std::uint16_t>(year));
        TDayMarks expected;
        ComputeDayMarks(expected, holidays, copy, year);
        // Running to 31 in each month also compares the places of days that do not exist, such as
        // 31 February, where a stray mark would otherwise go unseen.
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                EXPECT_EQ(cal->DayMarks().Get(d, m), expected.Get(d, m)) << d << "." << m << "." << year;
            }
        }
        EXPECT_EQ(cal->StatusPanel()->text(), QString::fromStdString(CalendarStatus(year, copy.Count())));
    }
}

TEST_F(CalendarTest, PaintsBoxesMarksHolidaysAndWeekNumbers) {
    Add(15, 3, 2024);             // Friday: black box
    Add(4, 3, 2024, 6, 3, 2024);  // span 4..6 March, the start day black too
    Add(9, 3, 2024, 10, 3, 2024); // span over a weekend
    TKalendForm* cal = main->OpenCalendar(3, 2024, -99, -99, 1);
    const QImage img = Render(cal);

    // An appointment day: black box with a white number.
    const TGridRect b15 = BoxOf(cal, 15, 3);
    const int white15 = CountPixels(img, b15, [](QRgb c) { return c == kWhitePx; });
    EXPECT_GT(white15, 5);
    // More than 300 black pixels are far beyond what a thin outline and a number leave, so the box
    // must be filled.
    EXPECT_GT(CountPixels(img, b15, [](QRgb c) { return c == kBlackPx; }), 300);

    // A plain weekday: white inside, one-pixel black outline, black number.
    const TGridRect b13 = BoxOf(cal, 13, 3);
    // Row top + 10 is clear of the upper and lower outline, so the four pixels show just the left
    // and right edges. As right is exclusive, the edge itself is at right - 1.
    EXPECT_EQ(img.pixel(b13.left, b13.top + 10), kBlackPx);
    EXPECT_EQ(img.pixel(b13.left + 1, b13.top + 10), kWhitePx);
    EXPECT_EQ(img.pixel(b13.right - 2, b13.top + 10), kWhitePx);
    EXPECT_EQ(img.pixel(b13.right - 1, b13.top + 10), kBlackPx);
    // The rectangle is drawn in to leave out the outline; the dark pixels found in it belong to
    // the number. The gray limit of 100 lets smoothed edges count too.
    EXPECT_GT(CountPixels(img, {b13.left + 3, b13.top + 2, b13.right - 2, b13.bottom - 2},
                          [](QRgb c) { return qGray(c) < 100; }),
              5);

    // A weekend box has a two-pixel outline.
    const TGridRect b16 = BoxOf(cal, 16, 3); // Saturday
    // The second pixel tells the two outlines apart: left + 1 is white on the Wednesday above and
    // black here.
    EXPECT_EQ(img.pixel(b16.left + 1, b16.top + 10), kBlackPx);
    EXPECT_EQ(img.pixel(b16.left + 2, b16.top + 10), kWhitePx);
    EXPECT_EQ(img.pixel(b16.left + 10, b16.bottom - 2), kBlackPx);

    // Span corner on a plain span day (5 March), and white inside a black box (4 March).
    const TGridRect b5 = BoxOf(cal, 5, 3);
    // The 5th has the span mark alone, so the corner is black on white. The 4th is also the start
    // day with its black box, and the same corner has to turn white to be seen.
    EXPECT_EQ(img.pixel(b5.left + 2, b5.top + 2), kBlackPx);
    EXPECT_EQ(img.pixel(b5.left + 4, b5.top + 4), kBlackPx);
    EXPECT_EQ(img.pixel(b5.left + 6, b5.top + 2), kWhitePx);
    const TGridRect b4 = BoxOf(cal, 4, 3);
    EXPECT_EQ(img.pixel(b4.left, b4.top), kBlackPx);
    EXPECT_EQ(img.pixel(b4.left + 2, b4.top + 2), kWhitePx);
    EXPECT_EQ(img.pixel(b4.left + 4, b4.top + 3), kWhitePx);
    EXPECT_EQ(img.pixel(b4.left + 6, b4.top + 2), kBlackPx);
    // On a Sunday the corner square is one pixel taller.
    const TGridRect b10 = BoxOf(cal, 10, 3);
    EXPECT_EQ(img.pixel(b10.left + 3, b10.top + 5), kBlackPx);
    EXPECT_EQ(img.pixel(b10.left + 3, b10.top + 6), kWhitePx);

    // Empty columns: Monday to Thursday before 1 March 2024 stay white.
    const TGridRect empty = DayBox(BlockX0(0), 0, 0);
    EXPECT_EQ(CountPixels(img, empty, [](QRgb c) { return c != kWhitePx; }), 0);
    // Holy days: Good Friday 29 March 2024 is drawn in red.
    EXPECT_GT(CountPixels(img, BoxOf(cal, 29, 3), IsRed), 3);
    // The plain Wednesday serves as the counter-check: red must come from the holiday and not from
    // ordinary day numbers.
    EXPECT_EQ(CountPixels(img, b13, IsRed), 0);
}

TEST_F(CalendarTest, WeekNumbersOfJanuary2021AndDecember2024) {
    TKalendForm* cal = main->OpenCalendar(1, 2021, -99, -99, 1);
    QImage img = Render(cal);
    // Counts dark pixels where the week number of a column stands: 16 wide, 14 high, with columns
    // 35 apart. It holds img by reference, so after img is rendered anew it reads the new picture.
    auto inkAt = [&img](int x0, int column) {
        int n = 0;
        for (int y = 30; y < 44; ++y) {
            for (int x = x0 + 40 + 35 * column; x < x0 + 40 + 35 * column + 16; ++x) {
                n += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return n;
    };
    // 1 January 2021 is a Friday, so column 0 holds just 1 to 3 January and has no number of this
    // year. Week 1 begins on Monday the 4th, in column 1.
    EXPECT_EQ(inkAt(BlockX0(0), 0), 0); // week 0: empty
    EXPECT_GT(inkAt(BlockX0(0), 1), 0); // week 1
    // Three steps lead from 2021 to 2024; the scroll bar then changes the month within that year,
    // its value being the first month shown.
    cal->MenuJahrPlus1Click();
    cal->MenuJahrPlus1Click();
    cal->MenuJahrPlus1Click();
    cal->ScrollBar()->setValue(12);
    EXPECT_EQ(cal->FirstMonth(), 12);
    EXPECT_EQ(cal->DisplayYear(), 2024);
    img = Render(cal);
    // ISO 8601 puts these two days into week 1 of 2025. The calendar counts on within the year
    // instead: 48 in column 0, so 48 + 5 = 53 here.
    EXPECT_GT(inkAt(BlockX0(0), 5), 0); // week 53 with 30 and 31 December
    EXPECT_EQ(cal->windowTitle(), "Kalender: aktive Termine  (12. 2024)");
}

TEST_F(CalendarTest, TodayBlinksWhiteOnAnAppointmentAndRedOnAHoliday) {
    Add(15, 12, 2026); // today, fixed by the test clock
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 1);
    // Painted before BlinkX and BlinkY are read, so that they belong to the month now on screen.
    Render(cal);
    const TDayCell c = DayCellOf(15, 12, 2026);
    EXPECT_EQ(cal->BlinkX(), DayTextX(BlockX0(0), c.column));
    EXPECT_EQ(cal->BlinkY(), DayTextY(c.row));
    cal->PaintCalendar();
    // BlinkColor is the colour the next tick will draw, not the one now on screen.
    EXPECT_EQ(cal->BlinkColor(), QColor(255, 255, 255));
    cal->BlinkTimerTimer(); // draws white, then black is next
    EXPECT_EQ(cal->BlinkColor(), QColor(0, 0, 0));
    const QImage img = Render(cal);
    EXPECT_GT(CountPixels(img, BoxOf(cal, 15, 12), [](QRgb px) { return px == kWhitePx; }), 5);

    cal->MenuJahrMinus1Click(); // today is not on screen
    Render(cal);
    // Zero stands for "today is not shown", as December 2025 does not contain 15 December 2026.
    EXPECT_EQ(cal->BlinkX(), 0);
}

TEST_F(CalendarTest, FirstTickAfterOpeningDrawsWhiteOnJanuaryAndOtherMonths) {
    struct Case {
        QDate today;
        int firstMonth;
        QColor other; // the colour that alternates with white
    };
    const QColor white(255, 255, 255);
    // The cases pair a holiday with an ordinary day in January, then take another month, then 25
    // December with November first, where today lies in the second block.
    for (const Case& c : {Case{QDate(2027, 1, 6), 1, QColor(255, 0, 0)}, // a holiday, calendar opens on January
                          Case{QDate(2027, 1, 7), 1, QColor(0, 0, 0)}, Case{QDate(2027, 3, 9), 3, QColor(0, 0, 0)},
                          Case{QDate(2026, 12, 25), 11, QColor(255, 0, 0)}}) {
        // The clock is set before the window opens, so that opening and the first painting already
        // see the case's date.
        Clock::Fix(QDateTime(c.today, QTime(9, 0)));
        TKalendForm* cal = main->OpenCalendar(c.firstMonth, c.today.year(), -99, -99, 2);
        Render(cal); // the first painting
        // Without today on screen there would be nothing to blink and the colours below would
        // prove little.
        ASSERT_NE(cal->BlinkX(), 0) << c.today.toString().toStdString();
        std::vector<QColor> drawn;
        for (int tick = 0; tick < 4; ++tick) {
            // Read before the tick, because the tick draws this colour and then moves on to the
            // other one.
            drawn.push_back(cal->BlinkColor());
            cal->BlinkTimerTimer();
            Render(cal);
        }
        EXPECT_EQ(drawn, (std::vector<QColor>{white, c.other, white, c.other})) << c.today.toString().toStdString();
        // The next case changes the date, so this window is closed before its clock setting takes
        // effect.
        cal->close();
    }
}

TEST_F(CalendarTest, NavigationStaysWithinTheYearsOneToNineThousandNineHundredNinetyNine) {
    TKalendForm* last = main->OpenCalendar(12, 9999, -99, -99, 1);
    // December 9999 and January of year 1 are the two ends. A step beyond either must leave month
    // and year as they are, without wrapping or stopping halfway.
    last->MenuJahrPlus1Click();
    last->MenuMonatPlus1Click();
    EXPECT_EQ(last->DisplayYear(), 9999);
    EXPECT_EQ(last->FirstMonth(), 12);
    TKalendForm* first = main->OpenCalendar(1, 1, -99, -99, 1);
    first->MenuMonatMinus1Click();
    first->MenuJahrMinus1Click();
    EXPECT_EQ(first->DisplayYear(), 1);
    EXPECT_EQ(first->FirstMonth(), 1);
}

TEST_F(CalendarTest, KeysNavigateAndAreConsumed) {
    TKalendForm* cal = main->OpenCalendar(10, 2024, -99, -99, 3);
    // With three months on screen October is the last start, so one step further goes to January
    // of the next year.
    QTest::keyClick(cal->PaintBox(), Qt::Key_Right);
    EXPECT_EQ(cal->DisplayYear(), 2025);
    EXPECT_EQ(cal->FirstMonth(), 1);
    EXPECT_EQ(cal->ScrollBar()->value(), 1);
    EXPECT_EQ(cal->StatusPanel()->text(), " Anzahl der Termine in 2025: 0");
    // Sent to the scroll bar on purpose. Its value is at the minimum of 1, so the bar alone could
    // not get back to October 2024; the form has to take the key.
    QTest::keyClick(cal->ScrollBar(), Qt::Key_Left); // the scroll bar never sees the arrows
    EXPECT_EQ(cal->DisplayYear(), 2024);
    EXPECT_EQ(cal->FirstMonth(), 10);
    // Up and Down change the year and keep the first month.
    QTest::keyClick(cal->PaintBox(), Qt::Key_Up);
    EXPECT_EQ(cal->DisplayYear(), 2025);
    QTest::keyClick(cal->PaintBox(), Qt::Key_End);
    EXPECT_EQ(cal->DisplayYear(), 2025);
    EXPECT_EQ(cal->FirstMonth(), 10);
    // The first month is capped by the month count: December would be 12, but three months start
    // at 12 - 3 + 1 = 10 at the latest.
    QTest::keyClick(cal->PaintBox(), Qt::Key_Home); // today: December 2026, at most month 10
    EXPECT_EQ(cal->DisplayYear(), 2026);
    EXPECT_EQ(cal->FirstMonth(), 10);
    EXPECT_EQ(cal->windowTitle(), "Kalender: aktive Termine  (10. - 12. 2026)");
    QTest::keyClick(cal->PaintBox(), Qt::Key_Down);
    EXPECT_EQ(cal->DisplayYear(), 2025);
}

TEST_F(CalendarTest, ResizingChangesTheMonthCount) {
    TKalendForm* cal = main->OpenCalendar(12, 2024, -99, -99, 1);
    // resize takes the width of the window, while the month count depends on the area inside. The
    // difference between the two is added so that the inside becomes 540.
    cal->resize(540 + (cal->width() - cal->centralWidget()->width()), cal->height());
    EXPECT_EQ(cal->MonthCount(), 2);
    EXPECT_EQ(cal->FirstMonth(), 11); // the scroll bar's new maximum moved it
    EXPECT_EQ(cal->ScrollBar()->maximum(), 11);
    EXPECT_EQ(cal->windowTitle(), "Kalender: aktive Termine  (11. - 12. 2024)");
    // One month again, and the maximum returns to 12. No correction for the frame is needed, as
    // widths up to 504 give one month.
    cal->resize(294, cal->height());
    EXPECT_EQ(cal->MonthCount(), 1);
    EXPECT_EQ(cal->ScrollBar()->maximum(), 12);
}
