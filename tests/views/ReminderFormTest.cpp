/*
 * Drives the reminder window on a real main form and database. A key or button changes the state
 * of the selected row; the change is written to the database, shown in the same row and passed to
 * the registered list windows, for which RecordingList stands in. Expected distances and stamps
 * count from 15.12.2026 09:00 unless a test fixes another time. Settings and clock have to be set
 * before Start builds the main form.
 */
#include "views/ReminderForm.h"

#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"
#include "support/GuiFind.h"
#include "ui/Beep.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// A list window that only records what it is told. It registers itself on construction and
// unregisters on destruction, so the main form must still accept the call when it goes.
class RecordingList : public QWidget, public IAppointmentListWindow {
public:
    explicit RecordingList(TMainForm* main) : QWidget(main, Qt::Window), main_(main) { main_->AddListWindow(this); }
    ~RecordingList() override { main_->RemoveListWindow(this); }
    QWidget* Window() override { return this; }
    // Stores a copy, so later changes to the window's record do not alter what was seen; the
    // sender is ignored.
    void AppointmentChanged(QObject*, const TKalRec& rec) override { seen.push_back(rec); }
    std::vector<TKalRec> seen;

private:
    TMainForm* main_;
};

class ReminderFormTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Settings are written after the base SetUp and before any main form exists. The user name
        // "anna" is later expected as the modifier of changed records.
        Ini().WriteBool("Defaults", "start_kalender", false);
        Ini().WriteString("Defaults", "user_name", "anna");
    }
    // Kept apart from SetUp so that a test can still change the clock or the settings first.
    void Start() {
        main = std::make_unique<TMainForm>();
        // The main form is the Qt parent and owns the list window; the fixture keeps a plain
        // pointer and must not delete it.
        list = new RecordingList(main.get());
    }
    void TearDown() override {
        // The main form has to go before the base fixture takes down what it runs on.
        main.reset();
        ProgramTest::TearDown();
    }
    // Stores an active appointment with a reminder window from 3 days before to 2 days after its
    // date and returns its record number. The change function runs last, just before storing, so
    // it can override any default.
    int Add(int d, int m, int y, const std::string& text, const std::function<void(TKalRec&)>& change = {}) {
        TKalRec r = MakeRec(d, m, y);
        r.Text = text;
        r.RemindBefore = 3;
        r.RemindAfter = 2;
        r.Owner = "anna";
        // An empty std::function would throw when called, hence the test for the default argument.
        if (change) {
            change(r);
        }
        main->DataBase().AddTermin(r);
        return r.RecNo;
    }
    // Reads the record afresh by number, so a check sees what was written and not the window's own
    // copy.
    TKalRec Stored(int recNo) {
        TKalRec r;
        r.RecNo = recNo;
        EXPECT_TRUE(main->DataBase().ReadTermin(r));
        return r;
    }
    QString Cell(TReminderForm& f, int row, int col) { return f.CellText(row, col); }

    std::unique_ptr<TMainForm> main;
    RecordingList* list = nullptr;
};

TEST_F(ReminderFormTest, RowsColoursLabelAndKeys) {
    Start();
    // Needed before the window loads its rows: the enciphered entry can only be shown in plain
    // text with this password.
    main->SetActivePassword("pw");
    const int tomorrow = Add(16, 12, 2026, "Zahnarzt");
    Add(14, 12, 2026, "Gestern");
    const int monthly = Add(15, 0, 0, "Miete");
    // Two days ago is the last day still within RemindAfter = 2. The records are added out of
    // order, and the window must sort them: 13, 14, 15 and 16 December become rows 0 to 3.
    const int secret = Add(13, 12, 2026, "", [](TKalRec& r) {
        r.Secret = CheckValue("pw");
        r.Text = EncipherText("Bank <i>PIN</i>", "pw");
    });
    TReminderForm f(main.get(), kReminderDue);
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), "REMINDER");
    ASSERT_EQ(f.ListView()->model()->rowCount(), 4);
    EXPECT_EQ(Cell(f, 0, 2), "Bank <i>PIN</i>");
    EXPECT_EQ(f.RowColour(0), (TRgb{255, 0, 0}));
    EXPECT_EQ(f.RowStateImage(0), -1);
    EXPECT_EQ(f.RowColour(1), (TRgb{255, 100, 100}));
    EXPECT_EQ(f.RowColour(2), (TRgb{255, 255, 0}));
    EXPECT_EQ(f.RowStateImage(2), 1);
    EXPECT_EQ(Cell(f, 3, 0), "Mi, 16.12.2026");
    EXPECT_EQ(f.RowColour(3), (TRgb{50, 255, 50}));
    EXPECT_EQ(f.RowStateImage(3), 2);
    // Nothing is selected yet, so the label is empty. Its plain text format matters because
    // appointment texts may contain tags such as <i>, which must appear as typed.
    EXPECT_TRUE(f.LabelTermin()->text().isEmpty());
    EXPECT_EQ(f.LabelTermin()->textFormat(), Qt::PlainText);

    // Tomorrow's one-off appointment: label, then "l" marks it for deletion in place.
    f.ListView()->selectRow(3);
    EXPECT_EQ(f.LabelTermin()->text(),
              QString::fromUtf8("Termin ist morgen fällig: Mittwoch, 16.12.2026  [ -3 ... +2 ]\nZahnarzt"));
    EXPECT_TRUE(Find<QPushButton>(&f, "BitBtnLoeschen")->isEnabled());
    QTest::keyClick(f.ListView(), Qt::Key_L);
    EXPECT_EQ(Cell(f, 3, 3), "L");
    // The row stays in place although its state is now 'L', so the row numbers used further down
    // remain valid.
    EXPECT_EQ(f.ListView()->model()->rowCount(), 4);
    const TKalRec t = Stored(tomorrow);
    EXPECT_EQ(t.State, 'L');
    EXPECT_EQ(t.AckDate, "15.12.2026 09:00");
    EXPECT_EQ(t.Modifier, "anna");

    // The enciphered one: the list window gets the stored form, the label the plain text.
    f.ListView()->selectRow(0);
    EXPECT_TRUE(f.LabelTermin()->text().endsWith("\nBank <i>PIN</i>"));
    QTest::keyClick(f.ListView(), Qt::Key_Q);
    ASSERT_FALSE(list->seen.empty());
    EXPECT_EQ(list->seen.back().RecNo, secret);
    // Deciphering the reported text gives the plain text, so the window passed on the stored form
    // and not the one it displays.
    EXPECT_EQ(DecipherText(list->seen.back().Text, "pw"), "Bank <i>PIN</i>");
    // Activated again: acknowledge date and modifier stay.
    QTest::keyClick(f.ListView(), Qt::Key_A);
    EXPECT_EQ(Stored(secret).State, 'A');
    EXPECT_EQ(Stored(secret).AckDate, "15.12.2026 09:00");

    // A monthly appointment cannot be deleted here: "l" beeps and changes nothing.
    f.ListView()->selectRow(2);
    EXPECT_FALSE(Find<QPushButton>(&f, "BitBtnLoeschen")->isEnabled());
    // The counter runs on through the program, so only the difference counts.
    const int beeps = BeepCount();
    QTest::keyClick(f.ListView(), Qt::Key_L);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(Stored(monthly).State, 'A');
    // Every character is the window's: none reaches the table's search.
    EXPECT_TRUE(f.FormKeyPress(u'x'));
    EXPECT_EQ(f.ListView()->currentIndex().row(), 2);
}

TEST_F(ReminderFormTest, AFailedWriteKeepsTheRowAndTellsTheUser) {
    Start();
    const int rec = Add(16, 12, 2026, "Zahnarzt");
    TReminderForm f(main.get(), kReminderDue);
    f.FormShow();
    f.ListView()->selectRow(0);
    // Closing the database is what makes the write fail.
    main->DataBase().Close();
    // The answer has to be ready beforehand, because the click itself brings up the error message.
    dialogs.Answer(mrOk);
    f.BitBtnQuittierenClick();
    EXPECT_EQ(dialogs.Last().caption, "Fehler");
    // The row and the entry behind it keep 'A', and no list window is told: a change may only be
    // shown or passed on after it has been stored.
    EXPECT_EQ(Cell(f, 0, 3), "A");
    EXPECT_EQ(f.Entries()[0].State, 'A');
    EXPECT_TRUE(list->seen.empty());
    ASSERT_TRUE(main->DataBase().Open(0));
    EXPECT_EQ(Stored(rec).State, 'A');
}

TEST_F(ReminderFormTest, NothingDueAndTheOverdueMode) {
    Start();
    {
        TReminderForm f(main.get(), kReminderDue);
        f.FormShow();
        EXPECT_EQ(f.LabelTermin()->text(), "Es gibt z.Zt. keine Termine, an die erinnert werden müsste!");
        EXPECT_FALSE(Find<QPushButton>(&f, "BitBtnQuittieren")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(&f, "BitBtnAktiv")->isEnabled());
        const int beeps = BeepCount();
        // With no row to act on, the key is still consumed but only beeps.
        EXPECT_TRUE(f.FormKeyPress(u'q'));
        EXPECT_EQ(BeepCount(), beeps + 1);
    }
    // With one day after the date the reminder window ended on 2 December, long before 15
    // December, so this record belongs to the overdue mode only.
    Add(1, 12, 2026, "Lange her", [](TKalRec& r) { r.RemindAfter = 1; });
    TReminderForm f(main.get(), kReminderOverdue);
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), "Längst überfällige Termine (schon außerhalb des Erinnerungszeitraumes)");
    ASSERT_EQ(f.ListView()->model()->rowCount(), 1);
    EXPECT_EQ(f.RowColour(0), (TRgb{255, 255, 255}));
    EXPECT_EQ(f.RowStateImage(0), 0);
}

TEST_F(ReminderFormTest, MoreShowsMemoAndContactAndResizes) {
    Start();
    TKontakteRec k;
    k.Name = "Meier";
    k.Vorname = "Eva";
    main->DataBase().AddKontakt(k);
    Add(16, 12, 2026, "Mit Memo", [&](TKalRec& r) {
        r.Memo = "Unterlagen";
        r.KontId = k.KontId;
    });
    Add(17, 12, 2026, "Fremder Kontakt", [](TKalRec& r) { r.KontId = 4711; });
    TReminderForm f(main.get(), kReminderDue);
    f.FormShow();
    QPushButton* mehr = Find<QPushButton>(&f, "BitBtnMehr");
    EXPECT_FALSE(f.ShowMore());
    EXPECT_EQ(mehr->text(), "(M)ehr anzeigen");
    // Taken before the memo area opens, as the reference for the growth checked below.
    const int small = f.height();
    f.ListView()->selectRow(0);
    // While the details are folded away only the contact is shown. Empty contact fields keep their
    // commas, so the line has six places.
    EXPECT_EQ(f.Memo()->toPlainText(), "Meier, Eva, , , , ");
    QTest::keyClick(f.ListView(), Qt::Key_M);
    EXPECT_TRUE(f.ShowMore());
    EXPECT_EQ(mehr->text(), "(M)ehr ausblenden");
    EXPECT_GT(f.height(), small);
    EXPECT_EQ(f.Memo()->toPlainText(), "Unterlagen\n\nMeier, Eva, , , , ");
    f.ListView()->selectRow(1); // its contact does not exist: nothing of the previous row stays
    EXPECT_EQ(f.Memo()->toPlainText(), "");
}

TEST_F(ReminderFormTest, SpecialDaysAreCreatedAndPassedToTheListWindows) {
    // Three days before 14 February; fixed before Start so that main form, calendar and window all
    // work with this day.
    Clock::Fix(QDateTime(QDate(2026, 2, 11), QTime(9, 0)));
    Ini().WriteBool("BesondReminder", "besondremind", true);
    Start();
    // The calendar must be open before the reminder window creates the special day, or its reload
    // would not be tested. QPointer turns null if the calendar is destroyed meanwhile.
    QPointer<TKalendForm> cal = main->OpenCalendar(2, 2026, -99, -99, 1);
    TReminderForm f(main.get(), kReminderDue);
    f.FormShow();
    ASSERT_EQ(list->seen.size(), 1u);
    EXPECT_EQ(list->seen[0].Text, "Valentinstag");
    EXPECT_EQ(list->seen[0].Owner, "SYSTEM");
    ASSERT_EQ(f.ListView()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(f, 0, 7), "SYSTEM");
    ASSERT_TRUE(cal);
    EXPECT_NE(cal->DayMarks().Get(14, 2), 0); // the calendar has reloaded its year
}

} // namespace
