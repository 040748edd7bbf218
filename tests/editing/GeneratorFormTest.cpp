/*
 * Drives the generator for recurring appointments through the window that the main menu opens.
 * Creating turns the rule, period and text in the form into a list of dates held in memory, where
 * the visible rows and GenList() have to stay in step. Change and Delete act on the selected rows,
 * and OK writes the entries to the database, from which Stored() reads them back. Refused input
 * shows up in LastRejection() instead of a message box. Rules can also be saved under a name in
 * the settings file and loaded again.
 */
#include "editing/GeneratorForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "editing/TerminForm.h"
#include "platform/Cp1252.h"
#include "store/Cipher.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <fstream>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Each test starts with a freshly opened generator and reaches its widgets by object name. The
// window is fetched from the main window and the fixture does not delete it.
class GeneratorFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The settings have to be in place before the menu entry is triggered, because the
        // generator takes its reminder defaults from them when it opens.
        main->Settings().user_name = "anna";
        main->Settings().remind_vor = 2;
        main->Settings().remind_nach = 1;
        main->MenuItem(QStringLiteral("MenuOpenTermingeneratorClick"))->trigger();
        gen = qobject_cast<TGeneratorForm*>(main->SingleWindowRef(SingleWindow::Generator));
        // A wrong or missing window ends the setup here; the helpers below use gen without
        // checking it.
        ASSERT_NE(gen, nullptr);
    }
    TMaskEdit* Mask(const char* name) const { return Find<TMaskEdit>(gen, QString::fromLatin1(name)); }
    template <typename T> T* Get(const char* name) const { return Find<T>(gen, QString::fromLatin1(name)); }
    QListWidget* List() const { return Get<QListWidget>("ListBox"); }
    void Period(const char* from, const char* until) {
        Mask("MaskEditAb")->SetText(from);
        Mask("MaskEditBis")->SetText(until);
    }
    void Text(const char* text) { Get<TRecordEdit>("EditText")->setText(QString::fromUtf8(text)); }
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i) {
            lines << List()->item(i)->text();
        }
        return lines;
    }
    // The unmodified template sets no search criteria, so all appointments are selected. They are
    // copied out because SelectTermine hands back a reference to a list, and the copy does not
    // depend on what later happens to it.
    std::vector<TKalRec> Stored() {
        std::vector<TKalRec> out;
        TKalRecList& all = main->DataBase().SelectTermine(TKalRec::Template());
        for (int i = 0; i < all.Count(); ++i) {
            out.push_back(all[i]);
        }
        return out;
    }
    // Clearing first makes the selection exactly the given rows, whatever was selected before. The
    // rows must exist, since item() returns null for any other number.
    void Select(std::initializer_list<int> rows) {
        List()->clearSelection();
        for (int r : rows) {
            List()->item(r)->setSelected(true);
        }
    }

    TGeneratorForm* gen = nullptr;
};

} // namespace

TEST_F(GeneratorFormTest, OpensWithTheDefaultRuleAndListsItsDates) {
    EXPECT_EQ(gen->windowTitle(), QStringLiteral("Generator für periodische Termine"));
    EXPECT_TRUE(main->ToolButtonAction(QStringLiteral("MenuOpenTermingeneratorClick"))->isEnabled());
    main->ToolButtonAction(QStringLiteral("MenuOpenTermingeneratorClick"))->trigger();
    EXPECT_EQ(main->SingleWindowRef(SingleWindow::Generator), gen); // one generator at a time
    EXPECT_EQ(Mask("MaskEditAb")->Text(), "15.12.2026");
    EXPECT_EQ(Mask("MaskEditBis")->Text(), "31.12.2026");
    EXPECT_FALSE(Mask("MaskEditMal")->isEnabled());
    EXPECT_EQ(Get<QComboBox>("ComboBoxXter")->currentText(), QStringLiteral("1."));
    EXPECT_EQ(Get<QComboBox>("ComboBoxTag")->currentText(), QStringLiteral("Sonntag"));
    EXPECT_EQ(Get<QComboBox>("ComboBoxAlleMonate")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Mask("MaskEditVorher")->Text(), "2");
    EXPECT_FALSE(Get<QCheckBox>("CheckBoxCrypt")->isEnabled()); // no password
    for (const char* b : {"BitBtnDelete", "BitBtnChange", "BitBtnOK"}) {
        EXPECT_FALSE(Get<QPushButton>(b)->isEnabled()) << b;
    }

    // The default rule is the first Sunday of each month. January's falls on the 7th, before the
    // start on the 15th, so the series runs from February to December: 11 dates.
    Period("15.01.2024", "31.12.2024");
    Text("Chor");
    gen->BitBtnCreateClick();
    EXPECT_EQ(gen->LastRejection(), GeneratorField::None);
    ASSERT_EQ(List()->count(), 11);
    // The blank after the date separates it from a holiday name and stays when there is none.
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("So, 04.02.2024 "));
    EXPECT_EQ(List()->item(10)->text(), QStringLiteral("So, 01.12.2024 (1. Advent)"));
    EXPECT_TRUE(Get<QPushButton>("BitBtnOK")->isEnabled());
    const TKalRec& first = gen->GenList()[0].Rec;
    EXPECT_EQ(first.Text.view(), "Chor");
    EXPECT_EQ(first.RemindBefore, 2);
    EXPECT_EQ(first.Period, 'E');

    // Day 25 every 12 months: the holiday's name closes the line.
    Get<QRadioButton>("RadioButtonTag")->click();
    // Switching to the rule by day number leaves the weekday choice as it was.
    EXPECT_EQ(Get<QComboBox>("ComboBoxXter")->currentIndex(), 0);
    Mask("MaskEditTag")->SetText("25");
    Get<QComboBox>("ComboBoxAlleMonate")->setEditText(QStringLiteral("12"));
    // The twelve-month step counts from the month of the start date, so a start in December gives
    // only Decembers. The end date allows two of them.
    Period("01.12.2024", "31.12.2025");
    gen->BitBtnCreateClick();
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Mi, 25.12.2024 (1. Weihnachtstag)"),
                                    QStringLiteral("Do, 25.12.2025 (1. Weihnachtstag)")}));
}

// Each case takes a form that is known to work and spoils one thing. The generator must name the
// field at fault, empty the old list and open no message box.
TEST_F(GeneratorFormTest, InvalidInputIsRefusedByFocusAlone) {
    struct Case {
        const char* name;
        std::function<void()> set;
        GeneratorField field;
    };
    // The changes are kept as functions because they have to run inside the loop, after the form
    // has been reset.
    const Case cases[] = {
        {"end before start", [&] { Period("10.03.2024", "09.03.2024"); }, GeneratorField::Bis},
        {"end time before start time",
         [&] {
             // Each time is valid by itself; only their order is wrong, and the end time is the
             // field that gets the blame.
             Mask("MaskEditZeitVon")->SetText("10:00");
             Mask("MaskEditZeitBis")->SetText("09:00");
         },
         GeneratorField::ZeitBis},
        {"invalid time", [&] { Mask("MaskEditZeitVon")->SetText("25:00"); }, GeneratorField::ZeitVon},
        {"start without a year", [&] { Mask("MaskEditAb")->SetText("15.01.    "); }, GeneratorField::Ab},
        {"impossible start", [&] { Mask("MaskEditAb")->SetText("31.02.2024"); }, GeneratorField::Ab},
        {"empty text", [&] { Text("   "); }, GeneratorField::Text},
        {"count 0",
         [&] {
             // The count is checked only when its radio button is chosen, so the case has to
             // select it as well.
             Get<QRadioButton>("RadioButtonMal")->click();
             Mask("MaskEditMal")->SetText("0");
         },
         GeneratorField::Mal},
        {"empty month step", [&] { Get<QComboBox>("ComboBoxAlleMonate")->setEditText(QString()); },
         GeneratorField::AlleMonate},
        {"reminder too large", [&] { Mask("MaskEditNachher")->SetText("5000"); }, GeneratorField::Nachher},
    };
    for (const Case& c : cases) {
        // The cases leave their values behind, so the form is put back before each one. The count
        // itself stays at 0 after its case, which does no harm because the radio button for the
        // end date is selected again.
        Period("15.01.2024", "31.12.2024");
        Text("Chor");
        Mask("MaskEditZeitVon")->SetText("  :  ");
        Mask("MaskEditZeitBis")->SetText("  :  ");
        Mask("MaskEditNachher")->SetText("1");
        Get<QRadioButton>("RadioButtonBis")->click();
        Get<QComboBox>("ComboBoxAlleMonate")->setEditText(QStringLiteral("1"));
        gen->BitBtnCreateClick();
        // The 11 dates prove that the reset form is valid and give the refused run a filled list
        // to empty.
        ASSERT_EQ(List()->count(), 11) << c.name;
        c.set();
        gen->BitBtnCreateClick();
        EXPECT_EQ(gen->LastRejection(), c.field) << c.name;
        EXPECT_EQ(List()->count(), 0) << c.name;
        EXPECT_FALSE(Get<QPushButton>("BitBtnOK")->isEnabled()) << c.name;
    }
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(GeneratorFormTest, GeneratingAgainLeavesNothingToChangeOrDelete) {
    Period("15.01.2024", "31.12.2024");
    Text("Chor");
    gen->BitBtnCreateClick();
    Select({3});
    EXPECT_TRUE(Get<QPushButton>("BitBtnChange")->isEnabled());
    // Generating again rebuilds the rows and drops the selection, and the buttons that depend on
    // it must follow.
    gen->BitBtnCreateClick();
    EXPECT_FALSE(Get<QPushButton>("BitBtnChange")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("BitBtnDelete")->isEnabled());
    gen->BitBtnChangeClick(); // no line selected: no dialog, nothing read
    gen->BitBtnDeleteClick();
    EXPECT_EQ(List()->count(), 11);

    // The rows stand for 4 February, 7 April and 1 December. Removing them from 11 leaves 8,
    // starting with 3 March and 5 May. Positions shift as rows go, so the expected dates show that
    // the right ones were taken.
    Select({0, 2, 10});
    EXPECT_FALSE(Get<QPushButton>("BitBtnChange")->isEnabled()); // more than one line
    // No WhenModal callback is waiting here: with three rows selected the call must return without
    // opening a dialog.
    gen->BitBtnChangeClick();
    gen->BitBtnDeleteClick();
    ASSERT_EQ(List()->count(), 8);
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("So, 03.03.2024 "));
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("So, 05.05.2024 "));
    // Index 1 is May in the data as well as in the visible list, so both were shortened alike.
    EXPECT_EQ(gen->GenList()[1].Rec.Month, 5);
    EXPECT_FALSE(Get<QPushButton>("BitBtnDelete")->isEnabled());
    EXPECT_TRUE(Get<QPushButton>("BitBtnOK")->isEnabled());
}

TEST_F(GeneratorFormTest, StoringKeepsTimesChangedInTheDialogAndEmptiesTheList) {
    // This period holds two first Sundays, 4 February and 3 March.
    Period("15.01.2024", "31.03.2024");
    Text("Chor");
    gen->BitBtnCreateClick();
    ASSERT_EQ(List()->count(), 2);
    Select({1});
    // The callback runs while the dialog is open, so it has to be registered before
    // BitBtnChangeClick is called.
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        auto* memo = Find<TRecordMemo>(dlg, QStringLiteral("Memo"));
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Bei generierten Terminen z.Zt. KEINE Memofunktion!!!"));
        Find<TMaskEdit>(dlg, QStringLiteral("MaskEditZeitVon"))->SetText("08:00");
        Find<TMaskEdit>(dlg, QStringLiteral("MaskEditZeitBis"))->SetText("08:30");
        // Moving the date by one day shows that the list line is rebuilt, weekday included.
        Find<TMaskEdit>(dlg, QStringLiteral("MaskEditDatumVon"))->SetText("04.03.2024");
        dlg->BitBtnOkClick();
    });
    gen->BitBtnChangeClick();
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("Mo, 04.03.2024 "));
    EXPECT_TRUE(List()->item(1)->isSelected());
    // The notice shown in the read-only memo must not end up in the appointment itself.
    EXPECT_TRUE(gen->GenList()[1].Rec.Memo.empty());

    // Times are checked again when storing.
    Mask("MaskEditZeitVon")->SetText("10:00");
    Mask("MaskEditZeitBis")->SetText("09:00");
    gen->BitBtnOKClick();
    EXPECT_EQ(gen->LastRejection(), GeneratorField::ZeitBis);
    // A refused store writes nothing at all, not even the entry whose own times are valid.
    EXPECT_TRUE(Stored().empty());

    Mask("MaskEditZeitBis")->SetText("11:00");
    // The times in the form now go to the first entry, which had none of its own. The second keeps
    // the 08:00 to 08:30 entered in the dialog.
    gen->BitBtnOKClick();
    const std::vector<TKalRec> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Day, 4);
    EXPECT_EQ(stored[0].Month, 2);
    EXPECT_EQ(stored[0].Time.view(), "10:00");
    EXPECT_EQ(stored[0].EndTime.view(), "11:00");
    // The owner is the user name put into the settings during setup.
    EXPECT_EQ(stored[0].Owner.view(), "anna");
    EXPECT_EQ(stored[1].Day, 4);
    EXPECT_EQ(stored[1].Month, 3);
    EXPECT_EQ(stored[1].Time.view(), "08:00");
    EXPECT_EQ(stored[1].EndTime.view(), "08:30");
    EXPECT_TRUE(stored[1].Modifier.view().empty());
    // Storing empties the list and disables the buttons, which is what keeps a second click from
    // writing the series twice.
    EXPECT_EQ(List()->count(), 0);
    for (const char* b : {"BitBtnDelete", "BitBtnChange", "BitBtnOK"}) {
        EXPECT_FALSE(Get<QPushButton>(b)->isEnabled()) << b;
    }
    gen->BitBtnOKClick(); // a second click stores nothing again
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(GeneratorFormTest, EncipheredSeriesUseTheActivePassword) {
    main->SetActivePassword("geheim");
    gen->FormShow(); // as when opened with the password in force
    auto* crypt = Get<QCheckBox>("CheckBoxCrypt");
    // The box can be ticked only while a password is active. The window was first opened without
    // one, hence the FormShow call above.
    ASSERT_TRUE(crypt->isEnabled());
    crypt->setChecked(true);
    Period("15.01.2024", "31.03.2024");
    Text("Arzt");
    gen->BitBtnCreateClick();
    ASSERT_EQ(gen->GenList().size(), 2u);
    const TKalRec& rec = gen->GenList()[0].Rec;
    // Secret lets a password be checked against the record, while the text itself is readable only
    // after deciphering.
    EXPECT_TRUE(PasswordOpens(rec.Secret.view(), "geheim"));
    EXPECT_EQ(DecipherText(rec.Text.view(), "geheim"), "Arzt");

    // The password goes while the window is open: nothing is enciphered under an empty key.
    main->SetActivePassword("");
    // The box is still ticked from before, yet the new entries have to come out as plain text.
    // They are fetched from GenList() again because rec refers to an entry of the earlier list.
    gen->BitBtnCreateClick();
    EXPECT_TRUE(gen->GenList()[0].Rec.Secret.view().empty());
    EXPECT_EQ(gen->GenList()[0].Rec.Text.view(), "Arzt");
}

TEST_F(GeneratorFormTest, LongSeriesAreCappedAndSaySo) {
    Get<QTabWidget>("PageControl")->setCurrentIndex(1);
    // At one date a day this period would run to the year 9999, so the cap has to stop it. Counted
    // from 01.01.2024, 18.05.2051 is day 10000: 9862 days up to the end of 2050 and 138 more in
    // 2051.
    Period("01.01.2024", "31.12.9999");
    Text("Tablette");
    gen->BitBtnCreateClick();
    EXPECT_EQ(List()->count(), kMaxSeriesDates);
    EXPECT_TRUE(Get<QLabel>("LabelHinweis")->text().contains(QStringLiteral("18.05.2051")));

    // Day 31 every 12 months from April ends at once, with a word why.
    Get<QTabWidget>("PageControl")->setCurrentIndex(0);
    Get<QRadioButton>("RadioButtonTag")->click();
    Mask("MaskEditTag")->SetText("31");
    Get<QComboBox>("ComboBoxAlleMonate")->setEditText(QStringLiteral("12"));
    // Each step of twelve months lands in April again, which has 30 days, so no date can ever
    // match and the search has to give up by itself.
    Period("01.04.2024", "31.12.9999");
    gen->BitBtnCreateClick();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(Get<QLabel>("LabelHinweis")->text().isEmpty());
}

TEST_F(GeneratorFormTest, ExhaustedIdsLeaveExactlyTheUnstoredOnesListed) {
    {
        // Opening for both reading and writing keeps the rest of the file, where writing alone
        // would truncate it. The block closes the stream, so the new value is in the file before
        // any id is drawn.
        std::fstream id(main->DataBase().IdFileName(), std::ios::in | std::ios::out | std::ios::binary);
        id.seekp(kKalIdOffset);
        // With 999995 as the last id used, six digits leave four more: 999996 to 999999.
        id.write("999995", 6);
    }
    Period("15.01.2024", "31.12.2024");
    Text("Chor");
    gen->BitBtnCreateClick();
    ASSERT_EQ(List()->count(), 11);
    dialogs.Answer(mrOk);
    gen->BitBtnOKClick();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs.Last().text.startsWith(QStringLiteral("Es wurden 4 von 11 Terminen gespeichert")));
    EXPECT_EQ(Stored().size(), 4u);
    ASSERT_EQ(List()->count(), 7);
    // February to May were stored, so the rest begins with 2 June. Only unstored entries remain
    // listed, and storing again would not duplicate the first four.
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("So, 02.06.2024 "));
    EXPECT_EQ(gen->GenList().size(), 7u);
}

TEST_F(GeneratorFormTest, ParameterSetsRoundTripThroughTheSettingsFile) {
    auto* name = Get<QComboBox>("ComboBoxMerkmale");
    name->setEditText(QString());
    // The message offers a single button, so its abort result is the answer to queue.
    dialogs.Answer(mrAbort);
    gen->BitBtnSaveMerkmaleClick();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().caption, QStringLiteral("Achtung"));
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Ein Merkmal-Name sollte schon vorhanden sein!"));
    EXPECT_EQ(dialogs.Last().buttons.size(), 1u);
    EXPECT_EQ(dialogs.Last().buttons[0].caption, QStringLiteral("Abbruch"));

    // Defaults as shown, fields 3 to 14.
    name->setEditText(QStringLiteral("Chor"));
    Text("Chorprobe");
    gen->BitBtnSaveMerkmaleClick();
    // A parameter set is one settings entry, with its name as the key and its fields joined by
    // bars.
    const QStringList saved =
        Ini().ReadString(QStringLiteral("TerminGenerator"), QStringLiteral("Chor"), {}).split('|');
    ASSERT_EQ(saved.size(), kParameterFields);
    // mid(2, 12) takes the indexes 2 to 13, which are fields 3 to 14 when counted from one.
    EXPECT_EQ(saved.mid(2, 12).join(','), QStringLiteral("1,1,1,1,15,1,0,0,1,1,1,0"));
    EXPECT_EQ(saved[18], QStringLiteral("Chorprobe"));

    // Another rule under the same name replaces it; loading restores it.
    Get<QTabWidget>("PageControl")->setCurrentIndex(1);
    Get<QRadioButton>("RadioButtonAlleWochen")->click();
    Mask("MaskEditAlleWochen")->SetText("2");
    Get<QRadioButton>("RadioButtonMal")->click();
    Mask("MaskEditMal")->SetText("7");
    Mask("MaskEditZeitVon")->SetText("19:30");
    Text("Chorprobe Tenor");
    gen->BitBtnSaveMerkmaleClick();
    // Saving under a known name must not add a second line to the selection.
    EXPECT_EQ(name->count(), 1);

    // Page, radio buttons, time and text are all moved away from the saved values, so the checks
    // after loading cannot pass on leftovers.
    Get<QTabWidget>("PageControl")->setCurrentIndex(0);
    Get<QRadioButton>("RadioButtonBis")->click();
    Get<QRadioButton>("RadioButtonAlleTage")->click();
    Mask("MaskEditZeitVon")->SetText("  :  ");
    Text("anders");
    name->setEditText(QStringLiteral("chor")); // names compare without regard to case
    gen->BitBtnLoadMerkmaleClick();
    EXPECT_EQ(Get<QTabWidget>("PageControl")->currentIndex(), 1);
    EXPECT_TRUE(Get<QRadioButton>("RadioButtonAlleWochen")->isChecked());
    // Loading must also enable the input that belongs to the restored radio button, as a click on
    // it would.
    EXPECT_TRUE(Mask("MaskEditAlleWochen")->isEnabled());
    EXPECT_EQ(Mask("MaskEditAlleWochen")->Text(), "2");
    EXPECT_TRUE(Get<QRadioButton>("RadioButtonMal")->isChecked());
    EXPECT_TRUE(Mask("MaskEditMal")->isEnabled());
    EXPECT_EQ(Mask("MaskEditMal")->Text(), "7");
    EXPECT_EQ(Mask("MaskEditZeitVon")->Text(), "19:30");
    EXPECT_EQ(Get<TRecordEdit>("EditText")->text(), QStringLiteral("Chorprobe Tenor"));

    name->setEditText(QStringLiteral("Chor"));
    gen->BitBtnDeleteMerkmaleClick();
    // Deleting removes the name from the settings file and from the selection alike.
    EXPECT_FALSE(Ini().ValueExists(QStringLiteral("TerminGenerator"), QStringLiteral("Chor")));
    EXPECT_EQ(name->count(), 0);
    // The one message is still that for the empty name; saving, replacing, loading and deleting
    // ask nothing.
    EXPECT_EQ(dialogs.Requests().size(), 1u);
}

TEST_F(GeneratorFormTest, HostileNamesAndHandEditedSetsAreRefused) {
    auto* name = Get<QComboBox>("ComboBoxMerkmale");
    name->setEditText(QString());
    // Equals signs and brackets structure a settings file, so a name containing them could not be
    // read back as a key. They are dropped while typing and the rest is kept.
    QTest::keyClicks(name->lineEdit(), QStringLiteral("a=b[c]"));
    EXPECT_EQ(name->currentText(), QStringLiteral("abc"));
    name->lineEdit()->clear();
    QTest::keyClicks(name->lineEdit(), QStringLiteral(";#x"));
    EXPECT_EQ(name->currentText(), QStringLiteral("x")); // neither may lead
    name->lineEdit()->clear();
    // insert() puts the whole text in at once, as pasting does, so it bypasses the single key
    // presses tested above. A line break would split the entry in the file.
    name->lineEdit()->insert(QStringLiteral("zeile\nzwei"));
    EXPECT_FALSE(name->currentText().contains(u'\n'));

    // A set edited by hand: too few fields loads nothing, indexes out of range are ignored.
    {
        // The entries are written past the generator, straight into the file, as a text editor
        // would do it.
        TIniFile ini = Ini();
        ini.WriteString(QStringLiteral("TerminGenerator"), QStringLiteral("kurz"), QStringLiteral("01.01.2024|1|2"));
        // This set has enough fields to get past the check that stops "kurz", but holds a start
        // date made of letters, a negative number, "1x2" and the time 99:99.
        ini.WriteString(QStringLiteral("TerminGenerator"), QStringLiteral("wild"),
                        QStringLiteral("xx.yy.zzzz|31.12.2024|abc|1|9|-1|77|1x2|0|0|1|1|1|5|99:99|  :  |1|2|Wild"));
    }
    Text("bleibt");
    name->setEditText(QStringLiteral("kurz"));
    gen->BitBtnLoadMerkmaleClick();
    EXPECT_EQ(Get<TRecordEdit>("EditText")->text(), QStringLiteral("bleibt"));
    // A set that is too short must not be applied in part: text and start date both stay.
    EXPECT_EQ(Mask("MaskEditAb")->Text(), "15.12.2026");

    name->setEditText(QStringLiteral("wild"));
    gen->BitBtnLoadMerkmaleClick();
    // Usable fields such as the text are still loaded from a damaged set.
    EXPECT_EQ(Get<TRecordEdit>("EditText")->text(), QStringLiteral("Wild"));
    EXPECT_EQ(Get<QComboBox>("ComboBoxXter")->currentIndex(), 1);
    EXPECT_EQ(Get<QComboBox>("ComboBoxTag")->currentIndex(), 1);
    EXPECT_EQ(Get<QComboBox>("ComboBoxAlleMonate")->currentText(), QString());
    EXPECT_EQ(Get<QTabWidget>("PageControl")->currentIndex(), 0);
    gen->BitBtnCreateClick(); // what was loaded is checked like typed input
    // Several fields are wrong at once, so the test asks only for a refusal and not for a
    // particular field.
    EXPECT_NE(gen->LastRejection(), GeneratorField::None);
    EXPECT_EQ(List()->count(), 0);
}

TEST_F(GeneratorFormTest, AnEntryChangedInTheDialogKeepsTheSeriesTimesUnlessItsTimesWereChanged) {
    Period("15.01.2024", "31.03.2024");
    Text("Chor");
    Mask("MaskEditZeitVon")->SetText("18:00");
    Mask("MaskEditZeitBis")->SetText("19:30");
    gen->BitBtnCreateClick();
    ASSERT_EQ(List()->count(), 2);
    Select({0});
    WhenModal<TTerminForm>([](TTerminForm* dlg) {
        // the dialog shows the series' times, not "__:__"
        EXPECT_EQ(Find<TMaskEdit>(dlg, QStringLiteral("MaskEditZeitVon"))->Text(), "18:00");
        EXPECT_EQ(Find<TMaskEdit>(dlg, QStringLiteral("MaskEditZeitBis"))->Text(), "19:30");
        // Only the text is changed. The dialog hands the times back as it showed them, and that
        // must not count as giving the entry times of its own.
        Find<TRecordEdit>(dlg, QStringLiteral("EditText"))->setText(QStringLiteral("Chor mit Gästen"));
        dlg->BitBtnOkClick();
    });
    gen->BitBtnChangeClick();
    // The series' times changed afterwards still reach the entry whose times were not touched.
    Mask("MaskEditZeitVon")->SetText("18:30");
    // Storing applies 18:30 to both entries. Had the dialog fixed the times of the first, it would
    // still begin at 18:00.
    gen->BitBtnOKClick();
    const std::vector<TKalRec> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    for (const TKalRec& r : stored) {
        EXPECT_EQ(r.Time.view(), "18:30") << r.Text.view();
        EXPECT_EQ(r.EndTime.view(), "19:30") << r.Text.view();
    }
    // The text changed in the dialog survives although the times were replaced; ä is the single
    // byte E4 in the record.
    EXPECT_EQ(stored[0].Text.view(), "Chor mit G\xe4sten");
}
