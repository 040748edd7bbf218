/*
 * Drives the appointment dialog through its own widgets and handlers: FormShow loads a record or
 * the defaults, the test fills fields by object name, and BitBtnOkClick either refuses, ends as
 * cancelled because nothing changed, or leaves the finished record in Rec(). Message boxes go
 * through the fixture's dialogs object, which gets its answer before the click that raises the
 * box. Windows that block are handled by a WhenModal callback, which likewise has to be registered
 * before the call that opens them. Two tests go through the main window's menu handler instead and
 * check the files on disk.
 */
#include "editing/TerminForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "contacts/KontListForm.h"
#include "dates/Helper.h"
#include "platform/DataFile.h"
#include "store/Cipher.h"
#include "store/RecordFormat.h"
#include "support/CoreRecords.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class TerminFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Has to come first, since the next line already uses the main window.
        MainWindowTest::SetUp();
        // This name is expected as Owner of new appointments and as Modifier of changed ones.
        main->Settings().user_name = "anna";
    }
    // The date is the day the dialog is opened for: it fills the start date of a new appointment
    // and appears in the title.
    std::unique_ptr<TTerminForm> Dialog(int d = 25, int m = 12, int y = 2026) {
        return std::make_unique<TTerminForm>(main.get(), DateValueFromParts(d, m, y));
    }
    static TMaskEdit* Mask(QWidget* w, const char* name) { return Find<TMaskEdit>(w, QString::fromLatin1(name)); }
    static TRecordEdit* Text(QWidget* w) { return Find<TRecordEdit>(w, QStringLiteral("EditText")); }
    // AddTermin fills the record number and ids into r, so the returned row can be passed to
    // FormShow or changed to point elsewhere. Its memo is empty although the stored one is not,
    // which forces the dialog to read the record again.
    TKalRec Stored(const std::string& text, const std::string& memo = {}) {
        TKalRec r = MakeRec(10, 5, 2026);
        r.Text = text;
        r.Memo = memo;
        main->DataBase().AddTermin(r);
        r.Memo.clear(); // as a list row carries it
        return r;
    }
};

} // namespace

// Until something is changed, Cancel is the default button and OK ends with mrCancel, so a caller
// that stores on mrOk writes no empty appointment. The first change makes OK the default.
TEST_F(TerminFormTest, NewAppointmentTakesTheDefaultsAndAnUntouchedOkStoresNothing) {
    main->Settings().remind_vor = 5;
    main->Settings().remind_nach = 2;
    auto dlg = Dialog();
    ASSERT_TRUE(dlg->FormShow(TKalRec{}));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Neuer Termin für Freitag, 25.12.2026 (1. Weihnachtstag)"));
    EXPECT_EQ(Mask(dlg.get(), "MaskEditDatumVon")->Text(), "25.12.2026");
    EXPECT_EQ(Mask(dlg.get(), "MaskEditDatumBis")->Text(), "  .  .    ");
    EXPECT_EQ(Mask(dlg.get(), "MaskEditZeitVon")->Text(), "  :  ");
    EXPECT_EQ(Mask(dlg.get(), "MaskEditRemindVor")->Text(), "5");
    EXPECT_EQ(Mask(dlg.get(), "MaskEditRemindNach")->Text(), "2");
    EXPECT_TRUE(Find<QRadioButton>(dlg.get(), "RadioButtonAktiv")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(dlg.get(), "CheckBoxEncode")->isEnabled()); // no password
    EXPECT_FALSE(Find<QPushButton>(dlg.get(), "BitBtnPrint")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(dlg.get(), "BitBtnCancel")->isDefault());
    EXPECT_FALSE(dlg->Modified());
    dlg->BitBtnOkClick();
    EXPECT_EQ(dlg->result(), mrCancel);

    auto other = Dialog(15, 12, 2026);
    ASSERT_TRUE(other->FormShow(TKalRec{}));
    EXPECT_EQ(other->windowTitle(), QStringLiteral("Neuer Termin für Dienstag, 15.12.2026"));
    // Leaving the year blank makes the appointment yearly: the record gets Period J and Year 0.
    Mask(other.get(), "MaskEditDatumVon")->SetText("24.12.    ");
    Mask(other.get(), "MaskEditZeitVon")->SetText("18:30");
    Text(other.get())->setText(QStringLiteral("Bescherung"));
    EXPECT_TRUE(Find<QPushButton>(other.get(), "BitBtnOk")->isDefault());
    other->BitBtnOkClick();
    ASSERT_EQ(other->result(), mrOk);
    const TKalRec& r = other->Rec();
    EXPECT_EQ(r.Period, 'J');
    EXPECT_EQ(r.Year, 0);
    EXPECT_EQ(r.Time.view(), "18:30");
    // An unset time is stored as five blanks, not as the mask's blanks with a colon.
    EXPECT_EQ(r.EndTime.view(), "     ");
    EXPECT_EQ(r.Owner.view(), "anna");
    // A new appointment has an owner but no modifier; that is filled when a stored one is changed.
    EXPECT_EQ(r.Modifier.view(), "");
}

// The exit handlers only return false for a bad value. OK checks the fields again and reports
// through LastRejection which one stopped it.
TEST_F(TerminFormTest, FieldsRefuseSilentlyAndAnEmptyTextIsSaidAtItsPlace) {
    auto dlg = Dialog();
    ASSERT_TRUE(dlg->FormShow(TKalRec{}));
    TMaskEdit* von = Mask(dlg.get(), "MaskEditDatumVon");
    von->SetText("31.04.2026");
    EXPECT_FALSE(dlg->MaskEditDatumExit(von));
    // Blanks and a two-digit year are accepted, and leaving the field rewrites them in full: 26
    // becomes 2026.
    von->SetText(" 1. 5.26  ");
    EXPECT_TRUE(dlg->MaskEditDatumExit(von));
    EXPECT_EQ(von->Text(), "01.05.2026");
    TMaskEdit* zeit = Mask(dlg.get(), "MaskEditZeitVon");
    zeit->SetText("25:61");
    EXPECT_FALSE(dlg->MaskEditZeitExit(zeit));

    // The bad time has to go first, otherwise OK could stop at that field and not at the missing
    // text.
    zeit->SetText("  :  ");
    dlg->move(300, 200);
    dialogs.Answer(mrOk);
    dlg->BitBtnOkClick();
    EXPECT_EQ(dlg->LastRejection(), TerminField::Text);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Der Text zum Termin sollte gefüllt sein"));
    EXPECT_TRUE(dialogs.Last().positioned);
    // The message is placed relative to the dialog: 300 + 200 from the left and 200 + 220 from the
    // top.
    EXPECT_EQ(dialogs.Last().left, 500);
    EXPECT_EQ(dialogs.Last().top, 420);
    EXPECT_NE(dlg->result(), mrOk);

    // With the text filled, OK gets as far as the reminder, where 1000 is out of range.
    Text(dlg.get())->setText(QStringLiteral("x"));
    Mask(dlg.get(), "MaskEditRemindNach")->SetText("1000");
    dlg->BitBtnOkClick();
    EXPECT_EQ(dlg->LastRejection(), TerminField::RemindNach);
    EXPECT_NE(dlg->result(), mrOk);
}

// The dialog reads the stored record itself, because the row handed in lacks the memo. Opening and
// confirming without a change gives mrCancel.
TEST_F(TerminFormTest, StoredAppointmentIsReadAgainAndOnlyAChangeCounts) {
    TKalRec row = Stored("Zahnarzt", "Zimmer 3\r\nBitte p\xFCnktlich");
    // The record is dated 10.5., yet the title shows 12.5.: it names the day the dialog was opened
    // for.
    auto dlg = Dialog(12, 5, 2026);
    ASSERT_TRUE(dlg->FormShow(row));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Termin für Dienstag, 12.05.2026"));
    // The store keeps CR LF and Windows-1252, the memo widget LF and Unicode. Both conversions
    // must be exact in each direction, as the check on Rec().Memo below shows.
    EXPECT_EQ(Find<TRecordMemo>(dlg.get(), "Memo")->toPlainText(), QStringLiteral("Zimmer 3\nBitte pünktlich"));
    dlg->BitBtnOkClick();
    EXPECT_EQ(dlg->result(), mrCancel);

    // The same dialog may be shown again; FormShow starts over from the stored state.
    ASSERT_TRUE(dlg->FormShow(row));
    Find<QRadioButton>(dlg.get(), "RadioButtonQuitt")->setChecked(true);
    EXPECT_TRUE(dlg->Modified());
    dlg->BitBtnOkClick();
    ASSERT_EQ(dlg->result(), mrOk);
    EXPECT_EQ(dlg->Rec().State, 'Q');
    // Acknowledging stamps the time, which under this fixture is 15.12.2026 09:00.
    EXPECT_EQ(dlg->Rec().AckDate.view(), "15.12.2026 09:00");
    EXPECT_EQ(dlg->Rec().Modifier.view(), "anna");
    EXPECT_EQ(dlg->Rec().Memo, "Zimmer 3\r\nBitte p\xFCnktlich"); // never written back empty
    EXPECT_EQ(dlg->Rec().KalId, row.KalId);
}

// When FormShow returns false a message has been shown and the dialog must not be used. Each
// refusal therefore needs its own queued answer.
TEST_F(TerminFormTest, RecordsThatCannotBeEditedSafelyDoNotOpen) {
    TKalRec row = Stored("Zahnarzt", "Memo");
    TKalRec moved = row;
    // Record number and KalId must both match what is stored; the number alone could lead to
    // overwriting a different appointment.
    moved.KalId += 1; // the record number now holds another appointment
    auto dlg = Dialog(10, 5, 2026);
    dialogs.Answer(mrOk);
    EXPECT_FALSE(dlg->FormShow(moved));
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Der Termin konnte nicht gelesen werden. Er wurde nicht geändert."));
    TKalRec beyond = row;
    // Far behind the end of the file, which holds a single appointment here.
    beyond.RecNo = 99;
    dialogs.Answer(mrOk);
    EXPECT_FALSE(dlg->FormShow(beyond));

    // Enciphered under another password: neither shown nor re-enciphered.
    TKalRec secret = MakeRec(11, 5, 2026);
    // Secret holds a check value of the password, so a wrong password is recognised without
    // judging the deciphered text.
    secret.Secret = CheckValue("erstes");
    secret.Text = EncipherText("Geheimtreffen", "erstes");
    main->DataBase().AddTermin(secret);
    main->SetActivePassword("zweites");
    dialogs.Answer(mrOk);
    EXPECT_FALSE(dlg->FormShow(secret));
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Warning);
    TKalRec plainSecret = secret;
    // Having no password at all is refused just like having the wrong one.
    main->SetActivePassword("");
    dialogs.Answer(mrOk);
    EXPECT_FALSE(dlg->FormShow(plainSecret));

    // Only the matching password opens the record. The text is then shown deciphered, with the box
    // ticked and the length held to the 60 characters an enciphered text may have.
    main->SetActivePassword("erstes");
    ASSERT_TRUE(dlg->FormShow(secret));
    EXPECT_EQ(Text(dlg.get())->text(), QStringLiteral("Geheimtreffen"));
    EXPECT_TRUE(Find<QCheckBox>(dlg.get(), "CheckBoxEncode")->isChecked());
    EXPECT_EQ(Text(dlg.get())->maxLength(), 60);
}

TEST_F(TerminFormTest, TickingEncipheringCutsTheTextToSixty) {
    // The password must be active before FormShow, since the box is enabled only when there is
    // one.
    main->SetActivePassword("geheim");
    auto dlg = Dialog();
    ASSERT_TRUE(dlg->FormShow(TKalRec{}));
    auto* box = Find<QCheckBox>(dlg.get(), "CheckBoxEncode");
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked()); // Encrypt_Default is off
    // 70 characters fit while the text is plain. Ticking the box cuts them to 60 at once, so the
    // user sees the loss before storing.
    Text(dlg.get())->setText(QString(70, u'a'));
    box->setChecked(true);
    EXPECT_EQ(Text(dlg.get())->text(), QString(60, u'a'));
    dlg->BitBtnOkClick();
    ASSERT_EQ(dlg->result(), mrOk);
    EXPECT_EQ(dlg->Rec().Secret.view(), CheckValue("geheim"));
    // Rec() already carries the enciphered text, so it has to be deciphered for the comparison.
    EXPECT_EQ(DecipherText(dlg->Rec().Text.view(), "geheim"), std::string(60, 'a'));
}

// A contact id without a contact is cleared on opening. That counts as a change, so OK becomes the
// default and would store the appointment without the dead link.
TEST_F(TerminFormTest, ADanglingContactIsUnlinkedAndAChosenOneLinked) {
    TKalRec row = Stored("mit Kontakt");
    // No contact has been added yet, so this id leads nowhere.
    row.KontId = 4711;
    ASSERT_TRUE(main->DataBase().UpdateTermin(row));
    auto dlg = Dialog(10, 5, 2026);
    ASSERT_TRUE(dlg->FormShow(row));
    EXPECT_TRUE(dlg->Modified());
    EXPECT_TRUE(Find<QPushButton>(dlg.get(), "BitBtnOk")->isDefault());
    EXPECT_FALSE(Find<QPushButton>(dlg.get(), "BitBtnDeleteKontakt")->isEnabled());
    EXPECT_EQ(dlg->Contact().KontId, 0);

    TKontakteRec meier;
    meier.Name = "Meier";
    meier.Vorname = "Eva";
    meier.Ort = "Ulm";
    main->DataBase().AddKontakt(meier);
    // BitBtnSuchKontaktClick below blocks until the contact list closes, so everything done in the
    // list has to happen in this callback.
    WhenModal<TKontListForm>([](TKontListForm* list) {
        EXPECT_TRUE(list->SelectMode());
        EXPECT_EQ(list->ListView()->model()->rowCount(), 1); // the empty contact passed in
        list->BitBtnUebernehmenClick();                      // nothing chosen yet: stays open
        EXPECT_TRUE(list->isVisible());
        // Searching with the empty contact finds Meier, the only one stored; taking it over then
        // closes the list.
        list->BitBtnSuchenClick();
        list->BitBtnUebernehmenClick();
    });
    dlg->BitBtnSuchKontaktClick();
    // The field is put together from Name, Vorname and Ort.
    EXPECT_EQ(Find<QLineEdit>(dlg.get(), "EditKontakt")->text(), QStringLiteral("Meier, Eva, Ulm"));
    dlg->BitBtnOkClick();
    ASSERT_EQ(dlg->result(), mrOk);
    EXPECT_EQ(dlg->Rec().KontId, meier.KontId);
}

TEST_F(TerminFormTest, CtrlNStoresTheAppointmentAndTheCalendarMarksTheDay) {
    // The calendar is open before the appointment exists, so the mark seen later must come from a
    // refresh after storing.
    TKalendForm* cal = main->OpenCalendar(12, 2026, -99, -99, 1);
    EXPECT_FALSE(cal->DayMarks().Has(24, 12, MarkAppointment));
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        Mask(dlg, "MaskEditDatumVon")->SetText("24.12.2026");
        Mask(dlg, "MaskEditZeitVon")->SetText("18:00");
        Text(dlg)->setText(QStringLiteral("Bescherung bei Müllers"));
        Find<TRecordMemo>(dlg, "Memo")->setPlainText(QStringLiteral("Geschenke\nnicht vergessen"));
        dlg->BitBtnOkClick();
    });
    // Returns only after the dialog has closed, so the mark and the files can be checked right
    // away.
    main->MenuItem(QStringLiteral("MenuNeuerTerminClick"))->trigger();
    EXPECT_TRUE(cal->DayMarks().Has(24, 12, MarkAppointment));

    const std::string kal = ReadFile(home.File("kalender.db"));
    // An empty file already has the length of one record, so two lengths mean exactly one
    // appointment.
    ASSERT_EQ(kal.size(), 2u * kKalRecLen);
    TKalRec expected = MakeRec(24, 12, 2026);
    expected.Time = "18:00";
    // The test sets no reminders, so the dialog must have taken 3 and 1 from the default settings.
    expected.RemindBefore = 3;
    expected.RemindAfter = 1;
    expected.Text = "Bescherung bei M\xFCllers";
    expected.Memo = "Geschenke\r\nnicht vergessen";
    expected.Owner = "anna";
    // The same record stored through the store gives the same bytes, ids apart.
    TestDir other;
    TDataBase db;
    db.SetDirectory(other.Path());
    ASSERT_TRUE(db.Open(1000));
    db.AddTermin(expected);
    // Closed before its files are read for the comparison.
    db.Close();
    EXPECT_EQ(kal, ReadFile(other.File("kalender.db")));
    EXPECT_EQ(ReadFile(home.File("memo.db")), ReadFile(other.File("memo.db")));
}

TEST_F(TerminFormTest, CancelledNewAppointmentStoresNothing) {
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        Text(dlg)->setText(QStringLiteral("egal"));
        dlg->BitBtnCancelClick();
    });
    main->MenuNeuerTerminClick();
    // Only the one record length of an empty file is there, so the typed text was dropped.
    EXPECT_EQ(ReadFile(home.File("kalender.db")).size(), static_cast<std::size_t>(kKalRecLen));
}

// On a full disk the dialog stays open with what was typed (a long memo
// included); the next OK stores it once the disk has room again.
TEST_F(TerminFormTest, AFailedStoreKeepsTheDialogOpenWithItsContents) {
    auto dlg = Dialog();
    ASSERT_TRUE(dlg->FormShow(TKalRec{}));
    // The callback runs while OK is being handled and the dialog is still open, which is what
    // allows a failure to be reported and tried again. AddTermin puts the new ids into the
    // dialog's own record.
    dlg->SetStore([this](TKalRec& r) {
        Db().AddTermin(r);
        return true;
    });
    const QString memo = QString(1200, u'm');
    Text(dlg.get())->setText(QStringLiteral("Zahnarzt"));
    Find<TRecordMemo>(dlg.get(), "Memo")->setPlainText(memo);
    const int before = Db().KalRecordCount();
    // Returning false makes each write fail as on a full disk. The hook is global, so it is
    // removed right after the click; otherwise the second OK and later tests would fail too.
    DataFile::SetWriteHook([](const std::string&, std::int64_t, const void*, std::size_t) { return false; });
    dialogs.Answer(mrOk);
    dlg->BitBtnOkClick();
    DataFile::SetWriteHook(nullptr);
    EXPECT_NE(dlg->result(), mrOk);
    ASSERT_FALSE(dialogs.Requests().empty());
    EXPECT_TRUE(dialogs.Last().text.contains(QStringLiteral("Der Termin konnte nicht gespeichert werden")))
        << dialogs.Last().text.toStdString();
    EXPECT_EQ(Text(dlg.get())->text(), QStringLiteral("Zahnarzt"));
    EXPECT_EQ(Find<TRecordMemo>(dlg.get(), "Memo")->toPlainText(), memo);
    // The failed attempt must not leave a half-stored record behind.
    EXPECT_EQ(Db().KalRecordCount(), before);

    // Nothing is typed again: the second OK stores what the dialog kept.
    dlg->BitBtnOkClick();
    ASSERT_EQ(dlg->result(), mrOk);
    EXPECT_GT(dlg->Rec().KalId, 0);
    TKalRec back;
    // The record number is enough for ReadTermin to fetch the rest, the long memo included.
    back.RecNo = dlg->Rec().RecNo;
    ASSERT_TRUE(Db().ReadTermin(back));
    EXPECT_EQ(back.Text, "Zahnarzt");
    EXPECT_EQ(back.Memo.size(), 1200u);
}
