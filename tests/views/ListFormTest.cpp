/*
 * Drives the list windows of the main form the way a user would and checks the rows on screen
 * against the records in the store. Appointments are written through Db(), a list is built from
 * selected or hand-made records, a button, menu or drag handler is called directly, and the result
 * is read back from cell texts, the count label and a fresh read of the record. Modal dialogs
 * block their caller, so the handler or answer for each one has to be queued before the call that
 * opens it. The lists on screen hold copies of records, which is why several tests keep a second
 * list open or change the store behind a list's back.
 */
#include "views/ListForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "app/TextSuchForm.h"
#include "calendar/KalendForm.h"
#include "dates/Helper.h"
#include "editing/TerminForm.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"
#include "views/PrintForm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class ListFormTest : public MainWindowTest {
protected:
    // The base SetUp has to run first, because main is used right after it. The name set here is
    // what the tests later expect as Owner of new copies and as Modifier of changed records.
    void SetUp() override {
        MainWindowTest::SetUp();
        main->Settings().user_name = "anna";
    }
    // A zero month or year makes the appointment periodic: (10, 0, 0) falls on the 10th of every
    // month, (15, 12, 0) on every 15 December. The record is returned after AddTermin has filled
    // in its RecNo, so callers can read it again through Stored().
    TKalRec Add(int d, int m, int y, const std::string& text, char state = 'A') {
        TKalRec r = MakeRec(d, m, y, 0, 0, 0, state);
        r.Text = text;
        Db().AddTermin(r);
        return r;
    }
    // Selects, sorts and opens in the same way for one day. State and period go both into the
    // query and into the window, because the window needs them again later to decide whether a
    // changed record still belongs to it; '*' lets everything through.
    TListForm* DayList(int d, int m, int y, char state = '*', char period = '*') {
        TKalRecList& found = Db().SelectTermine(DayTemplate(d, m, y, false, state, period));
        found.SortByDate();
        return TListForm::CreateForCalendar(main.get(), found, kListDay, DateValueFromParts(d, m, y), false, 0, 0,
                                            state, period);
    }
    // Reads the record afresh by number, so a check sees what was written and not what a list
    // still holds. EXPECT is used since the ASSERT macros cannot return from a function with a
    // result.
    TKalRec Stored(int recNo) {
        TKalRec r;
        r.RecNo = recNo;
        EXPECT_TRUE(Db().ReadTermin(r));
        return r;
    }
    static QString Count(TListForm* l) { return Find<QLabel>(l, "LabelAnzahl")->text(); }
};

} // namespace

TEST_F(ListFormTest, SearchCommandsOpenListsOfTheirKind) {
    Add(1, 2, 2026, "Kaffee mit Eva");
    // The only record with an end date, so the search for time spans must find this one and leave
    // the coffee appointment out.
    TKalRec span = MakeRec(24, 12, 2026, 2, 1, 2027);
    span.Text = "Urlaub";
    Db().AddTermin(span);

    main->MenuItem(QStringLiteral("MenuZeitspannenClick"))->trigger();
    ASSERT_EQ(main->ListWindows().size(), 1);
    auto* spans = static_cast<TListForm*>(main->ListWindows().back());
    EXPECT_EQ(spans->windowTitle(), QStringLiteral("Liste: gefundene Zeitspannen"));
    EXPECT_EQ(Count(spans), QStringLiteral("Anzahl: 1"));
    EXPECT_FALSE(Find<QPushButton>(spans, "BitBtnNew")->isEnabled());
    EXPECT_EQ(spans->CellText(0, 0), QStringLiteral("Do, 24.12.2026 - 02.01.2027"));

    // Queued before the menu call, which does not come back until the dialog is closed.
    WhenModal<TTextSuchForm>([](TTextSuchForm* dlg) {
        Find<TRecordEdit>(dlg, "EditSuche")->setText(QStringLiteral("Eva"));
        dlg->done(mrOk);
    });
    main->MenuZeichenkettenClick();
    auto* text = static_cast<TListForm*>(main->ListWindows().back());
    EXPECT_EQ(text->windowTitle(), QStringLiteral("Liste: gefundene Texte / Memos (gesucht: Eva)"));
    EXPECT_EQ(text->Entries().Count(), 1);
    // The dialog keeps its term; an empty term lists everything.
    WhenModal<TTextSuchForm>([](TTextSuchForm* dlg) {
        EXPECT_EQ(dlg->Term(), "Eva");
        Find<TRecordEdit>(dlg, "EditSuche")->clear();
        dlg->done(mrOk);
    });
    main->MenuZeichenkettenClick();
    // Both records, the coffee appointment and the span, since the term was cleared.
    EXPECT_EQ(static_cast<TListForm*>(main->ListWindows().back())->Entries().Count(), 2);
    EXPECT_FALSE(main->MenuItem(QStringLiteral("MenuMyEncodedClick"))->isEnabled());
    main->CloseListWindows();
}

TEST_F(ListFormTest, ANewAppointmentReachesTheListsItBelongsTo) {
    // Both windows are open before the appointment exists, so a row can only get into them through
    // the update that follows saving.
    TListForm* today = DayList(15, 12, 2026);
    TListForm* other = DayList(16, 12, 2026);
    EXPECT_EQ(today->windowTitle(), QStringLiteral("Liste: Termine für Dienstag, 15. Dezember 2026"));
    EXPECT_EQ(Count(today), QStringLiteral("Anzahl: 0"));
    // The dialog is opened from the list of the 15th, but its date is moved to the 16th. The new
    // row must therefore turn up in the other window and not in the one whose button was pressed.
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        Find<TMaskEdit>(dlg, "MaskEditDatumVon")->SetText("16.12.2026");
        Find<TRecordEdit>(dlg, "EditText")->setText(QStringLiteral("morgen"));
        dlg->BitBtnOkClick();
    });
    today->BitBtnNewClick();
    EXPECT_EQ(today->Entries().Count(), 0); // stored, but not this list's day
    ASSERT_EQ(other->Entries().Count(), 1);
    EXPECT_EQ(other->CellText(0, 2), QStringLiteral("morgen"));
    EXPECT_EQ(Count(other), QStringLiteral("Anzahl: 1"));
    main->CloseListWindows();
}

TEST_F(ListFormTest, MarkingAMonthlyAppointmentUpdatesEachOfItsRows) {
    const TKalRec monthly = Add(10, 0, 0, "Miete");
    const TKalRec once = Add(11, 1, 2026, "einmal");
    TKalRecList list;
    // Builds the rows by hand: three copies with one RecNo that differ only in ShowMonth, for
    // January to March 2026. Row 3 is the one-off appointment, which must stay untouched.
    for (int m = 1; m <= 3; ++m) {
        TKalRec r = monthly;
        r.ShowMonth = static_cast<std::uint16_t>(m);
        r.ShowYear = 2026;
        list.Add(r);
    }
    TKalRec o = once;
    o.ShowMonth = 1, o.ShowYear = 2026;
    list.Add(o);
    TListForm* range = TListForm::CreateForCalendar(main.get(), list, kListRange, 0, false, 1, 2, '*', '*');
    range->SelectRows({0, 2}); // two rows of one appointment: marked once
    range->BitBtnDeleteClick();
    ASSERT_EQ(range->Entries().Count(), 4);
    // Row 1 was not selected, yet it changes too, because it shows the same record as rows 0 and
    // 2.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(range->CellText(row, 3), QStringLiteral("L"));
    }
    // Each row keeps the month it shows.
    EXPECT_EQ(range->CellText(1, 0), QStringLiteral("Di, 10.02.2026"));
    EXPECT_EQ(range->CellText(3, 3), QStringLiteral("A"));
    // The change must have reached the store as well, with the time and the user stamped on it.
    const TKalRec stored = Stored(monthly.RecNo);
    EXPECT_EQ(stored.State, 'L');
    EXPECT_EQ(stored.AckDate.view(), "15.12.2026 09:00");
    EXPECT_EQ(stored.Modifier.view(), "anna");

    // With the state filter "aktiv" the rows go.
    TKalRecList again;
    TKalRec r = once;
    r.ShowMonth = 1, r.ShowYear = 2026;
    // The same record twice, of which only the second row is selected. Marking it sets the state
    // to 'L', which the filter 'A' no longer admits, so both rows have to disappear and the count
    // drops from 2 to 0.
    again.Add(r);
    again.Add(r);
    TListForm* active = TListForm::CreateForCalendar(main.get(), again, kListRange, 0, false, 1, 2, 'A', '*');
    active->SelectRows({1});
    active->BitBtnDeleteClick();
    EXPECT_EQ(active->Entries().Count(), 0);
    EXPECT_EQ(Count(active), QStringLiteral("Anzahl: 0"));
    main->CloseListWindows();
}

TEST_F(ListFormTest, UnreadableAndChangedRowsAreNeverWritten) {
    TKalRec secret = MakeRec(15, 12, 2026);
    // An enciphered record needs both parts: the check value that tells whether a password fits,
    // and the text enciphered with that password. No password is set in this test, so the row
    // stays unreadable.
    secret.Secret = CheckValue("sesam");
    secret.Text = EncipherText("geheim", "sesam");
    Db().AddTermin(secret);
    const TKalRec plain = Add(15, 12, 2026, "offen");
    TListForm* list = DayList(15, 12, 2026);
    ASSERT_EQ(list->Entries().Count(), 2);
    // Both records fall on the same day, so their order is not taken for granted. Column 7 shows G
    // for an enciphered row that cannot be read.
    const int secretRow = list->CellText(0, 7) == u"G" ? 0 : 1;
    EXPECT_EQ(list->CellText(secretRow, 2), QStringLiteral("##### geheim! #####"));
    list->SelectRows({secretRow});
    EXPECT_FALSE(Find<QPushButton>(list, "BitBtnEdit")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(list, "BitBtnDelete")->isEnabled());
    // With a mixed selection the handler is called directly, so it has to skip the unreadable row
    // by itself and not rely on the disabled button.
    list->SelectRows({0, 1});
    list->BitBtnDeleteClick(); // only the readable one is marked
    EXPECT_EQ(Stored(secret.RecNo).State, 'A');
    EXPECT_EQ(Stored(plain.RecNo).State, 'L');

    // A record changed by another program meanwhile is left alone and the user told.
    TListForm* second = DayList(15, 12, 2026, '*', '*');
    // The second list was opened before this update and still holds the old KalId. RecNo alone
    // would match; the differing KalId is what shows that another appointment now stands at that
    // place.
    TKalRec replaced = Stored(plain.RecNo);
    replaced.KalId += 500;
    ASSERT_TRUE(Db().UpdateTermin(replaced));
    const int plainRow = second->CellText(0, 2) == u"offen" ? 0 : 1;
    second->SelectRows({plainRow});
    // Answers the error message, which would otherwise find no reply waiting.
    dialogs.Answer(mrOk);
    second->BitBtnDeleteClick();
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Error);
    main->CloseListWindows();
}

TEST_F(ListFormTest, CopyAcceptsOneToNineHundredNinetyNine) {
    const TKalRec r = Add(15, 12, 2026, "Training");
    TListForm* list = DayList(15, 12, 2026);
    list->SelectRows({0});
    // Each round needs two answers in this order: the first is the number typed in, the second
    // closes the message that rejects it. The list must still have its single row after every
    // round.
    for (const char* bad : {"0", "x", "100000", "-1"}) {
        dialogs.Answer(mrOk, QString::fromLatin1(bad));
        dialogs.Answer(mrOk); // the message
        list->KopierenClick();
        EXPECT_EQ(list->Entries().Count(), 1) << bad;
    }
    dialogs.Answer(mrOk, QStringLiteral("3"));
    list->KopierenClick();
    EXPECT_EQ(list->Entries().Count(), 4);
    EXPECT_EQ(Count(list), QStringLiteral("Anzahl: 4"));
    // The count comes out one higher than the number of appointments: the original and three
    // copies make 4, and 5 is expected.
    EXPECT_EQ(Db().KalRecordCount(), 5);
    // Record 4 is the last of the three copies. A copy belongs to the current user and gets a
    // KalId of its own, so that it can be told from its source.
    EXPECT_EQ(Stored(4).Owner.view(), "anna");
    EXPECT_NE(Stored(4).KalId, r.KalId);

    // Row 0 is still the original, which Add stored without an owner; the copies would name anna
    // here.
    list->SelectRows({0});
    dialogs.Answer(mrOk);
    list->PopUpClick();
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Eigentümer: unbekannt\n"));
    EXPECT_TRUE(dialogs.Last().positioned);
    main->CloseListWindows();
}

TEST_F(ListFormTest, DragAndDropBetweenDayListsAndOntoACalendar) {
    const TKalRec r = Add(15, 12, 2026, "verschieben");
    const TKalRec monthly = Add(15, 0, 0, "monatlich");
    // Two lists show the 15th and one the 18th, so a drop can be tried on the window itself, on
    // another window of the same day and on a different day.
    TListForm* from = DayList(15, 12, 2026);
    TListForm* to = DayList(18, 12, 2026);
    TListForm* same = DayList(15, 12, 2026);
    const int row = from->CellText(0, 2) == u"verschieben" ? 0 : 1;
    // There are two rows, the one-off and the monthly one, so 1 - row is the monthly one.
    from->SelectRows({1 - row});
    EXPECT_FALSE(from->CanStartDrag()); // a periodic appointment is not dragged
    from->SelectRows({row});
    ASSERT_TRUE(from->CanStartDrag());
    EXPECT_FALSE(to->ListViewDragOver(to));
    EXPECT_FALSE(same->ListViewDragOver(from)); // its own day
    ASSERT_TRUE(to->ListViewDragOver(from));

    // Ctrl: a copy for the current user.
    ASSERT_TRUE(to->ListViewDragDrop(from, true));
    from->ListViewEndDrag(true, true);
    EXPECT_EQ(from->Entries().Count(), 2);
    EXPECT_EQ(to->Entries().Count(), 1);
    EXPECT_EQ(Db().KalRecordCount(), 4);
    // Records 1 and 2 were added at the start, so the copy is record 3.
    EXPECT_EQ(Stored(3).Day, 18);
    EXPECT_EQ(Stored(3).Owner.view(), "anna");

    // Without Ctrl: a move; the source loses the row.
    ASSERT_TRUE(to->ListViewDragDrop(from, false));
    from->ListViewEndDrag(true, false);
    EXPECT_EQ(from->Entries().Count(), 1);
    // The copy from the first drop and the moved original.
    EXPECT_EQ(to->Entries().Count(), 2);
    EXPECT_EQ(Stored(r.RecNo).Day, 18);
    EXPECT_EQ(Stored(r.RecNo).Modifier.view(), "anna");

    // Onto a calendar day, then refused once the record was changed elsewhere.
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 1);
    const TDayCell c20 = DayCellOf(20, 12, 2026);
    // Works out where the 20th is drawn, so that the drag coordinates below hit its box whatever
    // the layout.
    const TGridRect box = DayBox(BlockX0(0), c20.column, c20.row);
    // The copy and the moved original have the same text and the same day by now, so only RecNo
    // tells which row is the original.
    const int row18 = to->CellText(0, 2) == u"verschieben" && to->Entries()[0].RecNo == r.RecNo ? 0 : 1;
    to->SelectRows({row18});
    ASSERT_TRUE(to->CanStartDrag());
    ASSERT_TRUE(cal->PaintBoxDragOver(to, box.left + 5, box.top + 5));
    // This point lies on no day, so nothing may be dropped there.
    EXPECT_FALSE(cal->PaintBoxDragOver(to, 5, 5));
    ASSERT_TRUE(cal->PaintBoxDragDrop(to, box.left + 5, box.top + 5, false));
    to->ListViewEndDrag(true, false);
    EXPECT_EQ(Stored(r.RecNo).Day, 20);
    EXPECT_TRUE(cal->DayMarks().Has(20, 12, MarkAppointment));

    TListForm* day20 = DayList(20, 12, 2026);
    day20->SelectRows({0});
    ASSERT_TRUE(day20->CanStartDrag());
    // The drag has been allowed from the row as the list knows it. Changing KalId afterwards makes
    // that row out of date, so the drop itself has to compare with the store and refuse.
    TKalRec changed = Stored(r.RecNo);
    changed.KalId += 1;
    ASSERT_TRUE(Db().UpdateTermin(changed));
    dialogs.Answer(mrOk);
    EXPECT_FALSE(cal->PaintBoxDragDrop(day20, box.left - 30, box.top + 5, false)); // 19 December
    EXPECT_EQ(Stored(r.RecNo).Day, 20);
    (void)monthly;
    main->CloseListWindows();
}

TEST_F(ListFormTest, CalendarClickAndBandOpenDayAndRangeLists) {
    Add(15, 12, 2026, "heute");
    TKalRec span = MakeRec(14, 12, 2026, 16, 12, 2026);
    span.Text = "Reise";
    Db().AddTermin(span);
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 1);
    // Gives the middle of a day's box, which keeps the simulated presses well away from its
    // borders.
    const auto centre = [](int d) {
        const TDayCell c = DayCellOf(d, 12, 2026);
        const TGridRect b = DayBox(BlockX0(0), c.column, c.row);
        return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    };
    const QPoint p15 = centre(15);
    // A press with Ctrl must not start a rubber band; the plain press after it does the work.
    cal->PaintBoxMouseDown(p15.x(), p15.y(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(cal->Rubber());
    cal->PaintBoxMouseDown(p15.x(), p15.y(), Qt::LeftButton, Qt::NoModifier);
    // A movement of 2 pixels between press and release still counts as a click on the day and
    // opens a day list, not a range.
    TListForm* day = cal->PaintBoxMouseUp(p15.x() + 2, p15.y());
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->Params().Kind, kListDay);
    EXPECT_EQ(day->Entries().Count(), 1); // the span only through its corner mark

    // Monday 14 to Sunday 20 December, released inside Sunday's box.
    const QPoint p14 = centre(14);
    const QPoint p20 = centre(20);
    // Press, move and release have to come in this order, as the move is what turns the press into
    // a band. From the 14th to the 20th is exactly one week, Monday to Sunday, hence FullWeeks.
    cal->PaintBoxMouseDown(p14.x(), p14.y(), Qt::LeftButton, Qt::NoModifier);
    cal->PaintBoxMouseMove(p20.x(), p20.y());
    TListForm* range = cal->PaintBoxMouseUp(p20.x(), p20.y());
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->Params().FullWeeks);
    EXPECT_EQ(range->Params().FirstDayNumber, DayNumber(14, 12, 2026));
    EXPECT_EQ(range->Params().LastDayNumber, DayNumber(20, 12, 2026));
    // Unlike the day list, the range list takes in the span from the 14th to the 16th as well.
    EXPECT_EQ(range->Entries().Count(), 2);

    // Moving back past the press point gives the band up.
    cal->PaintBoxMouseDown(p20.x(), p20.y(), Qt::LeftButton, Qt::NoModifier);
    cal->PaintBoxMouseMove(p20.x() - 6, p20.y());
    // The release is to the right of the press point again, but the band was already given up
    // during the move, so no list is opened.
    EXPECT_EQ(cal->PaintBoxMouseUp(p20.x() + 40, p20.y()), nullptr);
    main->CloseListWindows();
}

TEST_F(ListFormTest, PrintsToTheFileAndToAPdf) {
    Add(15, 12, 2026, "Weihnachtsfeier");
    const std::string printFile = home.File("Druck.txt");
    main->Settings().PrintFileName = printFile;
    TListForm* list = DayList(15, 12, 2026);
    // The dialog is confirmed as it comes up, which prints to the file; the printer has to be
    // chosen explicitly further down.
    WhenModal<TPrintForm>([](TPrintForm* dlg) {
        EXPECT_FALSE(Find<QCheckBox>(dlg, "CheckBoxDispo")->isEnabled()); // not full weeks
        dlg->BitBtnOKClick();
    });
    dialogs.Answer(mrOk); // where the list went
    ASSERT_TRUE(PrintList(list));
    EXPECT_EQ(dialogs.Last().caption, "Drucken");
    EXPECT_EQ(dialogs.Last().text.toStdString(), "Die Liste wurde an die Druckdatei angefügt:\n" + printFile);
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Information);
    const std::string once = ReadFile(printFile);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the file begins with this heading. The literal is split after the escape because the
    // following b and e are hex digits and would be read as part of it.
    EXPECT_EQ(once.rfind("Tages\xC3\xBC"
                         "bersicht f\xC3\xBCr Dienstag, 15.12.2026:\r\n\r\n",
                         0),
              0u);
    WhenModal<TPrintForm>([](TPrintForm* dlg) { dlg->BitBtnOKClick(); });
    dialogs.Answer(mrOk);
    ASSERT_TRUE(PrintList(list));
    // The same list printed twice gives the same bytes, so the file must be exactly the first
    // output twice over.
    EXPECT_EQ(ReadFile(printFile), once + once); // appended

    const std::string pdf = home.File("liste.pdf");
    WhenModal<TPrintForm>([](TPrintForm* dlg) {
        Find<QRadioButton>(dlg, "RadioButtonPrinter")->setChecked(true);
        dlg->BitBtnOKClick();
    });
    // This answer carries the path of the PDF, which is asked for after the print dialog closes.
    dialogs.Answer(mrOk, QString::fromStdString(pdf));
    ASSERT_TRUE(PrintList(list));
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");

    // A print file in a folder that does not exist: one message, nothing else.
    main->Settings().PrintFileName = home.File("fehlt/Druck.txt");
    WhenModal<TPrintForm>([](TPrintForm* dlg) { dlg->BitBtnOKClick(); });
    // Only one answer is queued, for the one message about the failure. The caption checked below
    // shows that no success message came after it.
    dialogs.Answer(mrOk);
    EXPECT_FALSE(PrintList(list));
    EXPECT_EQ(dialogs.Last().caption, QStringLiteral("Achtung")); // and no word of a file written
    main->CloseListWindows();
}

TEST_F(ListFormTest, RowsFollowThePasswordInForceAndOnlyReadableOneOffsDrag) {
    TListForm* list = DayList(15, 12, 2026);
    main->SetActivePassword("sesam"); // set after the window was made
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        Find<TRecordEdit>(dlg, "EditText")->setText(QStringLiteral("Notar"));
        Find<QCheckBox>(dlg, "CheckBoxEncode")->setChecked(true);
        dlg->BitBtnOkClick();
    });
    list->BitBtnNewClick();
    ASSERT_EQ(list->Entries().Count(), 1);
    EXPECT_EQ(list->CellText(0, 2), QStringLiteral("Notar"));
    // V in column 7 marks an enciphered row that the current password opens, where G marks one it
    // does not.
    EXPECT_EQ(list->CellText(0, 7), QStringLiteral("V"));
    const QAbstractItemModel* model = list->ListView()->model();
    EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsDragEnabled);
    // Nothing reloads the list here. The same row must change its text and lose its drag flag
    // merely because the password is gone, so neither may be kept from the time the row was added.
    main->SetActivePassword("");
    EXPECT_EQ(list->CellText(0, 2), QStringLiteral("##### geheim! #####"));
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsDragEnabled); // not readable: not dragged

    // Monthly, yearly and multi-day appointments stay where they are.
    Add(15, 0, 0, "monatlich");
    Add(15, 12, 0, "jährlich");
    TKalRec span = MakeRec(15, 12, 2026, 17, 12, 2026);
    span.Text = "Tagung";
    Db().AddTermin(span);
    TListForm* day = DayList(15, 12, 2026);
    // The enciphered appointment from above plus the monthly, the yearly and the three-day one.
    // The first cannot be dragged because it is unreadable, the others because they do not stand
    // for a single day.
    ASSERT_EQ(day->Entries().Count(), 4);
    const QAbstractItemModel* m = day->ListView()->model();
    for (int row = 0; row < 4; ++row) {
        const bool drags = (m->flags(m->index(row, 0)) & Qt::ItemIsDragEnabled) != 0;
        EXPECT_FALSE(drags) << day->CellText(row, 2).toStdString();
    }
    main->CloseListWindows();
}

TEST_F(ListFormTest, AMonthlyAppointmentMadeOneOffLeavesOneRowInEveryList) {
    const TKalRec monthly = Add(10, 0, 0, "Miete");
    // Each call makes a separate window with rows for January, February and March, all showing the
    // one monthly record.
    auto rangeOf = [&] {
        TKalRecList list;
        for (int m = 1; m <= 3; ++m) {
            TKalRec r = monthly;
            r.ShowMonth = static_cast<std::uint16_t>(m);
            r.ShowYear = 2026;
            list.Add(r);
        }
        return TListForm::CreateForCalendar(main.get(), list, kListRange, 0, false, 1, 3, '*', '*');
    };
    TListForm* range = rangeOf();
    TListForm* other = rangeOf();
    // Row 1 is the February row, and the dialog fixes the date to that same day. The record turns
    // from monthly into a one-off, with Month going from 0 to 2.
    range->SelectRows({1});
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        Find<TMaskEdit>(dlg, "MaskEditDatumVon")->SetText("10.02.2026");
        dlg->BitBtnOkClick();
    });
    range->BitBtnEditClick();
    ASSERT_EQ(Stored(monthly.RecNo).Month, 2);
    // The January and March rows have lost their reason to exist. They must go from the window
    // used for editing and equally from the other one, which only learns of the change.
    for (TListForm* list : {range, other}) {
        ASSERT_EQ(list->Entries().Count(), 1);
        EXPECT_EQ(list->CellText(0, 0), QStringLiteral("Di, 10.02.2026"));
        EXPECT_EQ(Count(list), QStringLiteral("Anzahl: 1"));
    }
    main->CloseListWindows();
}
