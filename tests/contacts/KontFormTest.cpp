/*
 * Drives the contact edit dialog and the contact list by calling their button handlers and reading
 * their widgets by object name. Contacts go into the fixture's database first, then a form is
 * opened on them, and the outcome is read from the form's result, its cells or the stored record.
 * Answers to message boxes are queued with dialogs.Answer before the click that raises them, and
 * the text shown is checked afterwards through dialogs.Last. A nested edit dialog is handled by a
 * WhenModal callback, which likewise has to be set up before the call that opens it.
 */
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "contacts/KontEditForm.h"
#include "contacts/KontListForm.h"
#include "platform/DataFile.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class KontFormTest : public MainWindowTest {
protected:
    void SetUp() override { MainWindowTest::SetUp(); }
    // The returned copy carries the KontId and record position set by AddKontakt, but its memo is
    // emptied. A form given this record can show the memo only by reading it from the database.
    TKontakteRec Add(const std::string& name, const std::string& first, const std::string& category = "",
                     const std::string& memo = "") {
        TKontakteRec c;
        c.Name = name;
        c.Vorname = first;
        c.Ort = "Ulm";
        c.Kategorie = category;
        c.Memo = memo;
        Db().AddKontakt(c);
        c.Memo.clear();
        return c;
    }
    static QString Cell(TKontListForm* list, int row, int column) { return list->CellText(row, column); }
};

} // namespace

TEST_F(KontFormTest, EditDialogSavesOnlyChangesAndNeedsASurname) {
    TKontEditForm dlg(main.get(), Db());
    ASSERT_TRUE(dlg.FormShow(TKontakteRec{}));
    // Cancel is the default button while nothing has been edited; after the first edit, Save takes
    // over.
    EXPECT_TRUE(Find<QPushButton>(&dlg, "BitBtnAbbrechen")->isDefault());
    dlg.BitBtnSpeichernClick(); // nothing changed
    EXPECT_EQ(dlg.result(), mrCancel);

    ASSERT_TRUE(dlg.FormShow(TKontakteRec{}));
    auto* name = Find<TRecordEdit>(&dlg, "EditName");
    name->setText(QStringLiteral("   "));
    // QLineEdit emits textEdited for user input only, not for setText, so the signal is sent by
    // hand to make the dialog notice the change.
    emit name->textEdited(name->text());
    EXPECT_TRUE(Find<QPushButton>(&dlg, "BitBtnSpeichern")->isDefault());
    // The message is placed relative to the dialog: 100 + 180 gives left 280, and 50 + 280 gives
    // top 330.
    dlg.move(100, 50);
    dialogs.Answer(mrOk);
    dlg.BitBtnSpeichernClick();
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Der Nachname sollte schon gefüllt sein!"));
    EXPECT_EQ(dialogs.Last().left, 280);
    EXPECT_EQ(dialogs.Last().top, 330);
    EXPECT_NE(dlg.result(), mrOk);

    // The bar must not reach the record: the name comes out as "Müller" in single-byte code, with
    // ü as FC.
    name->setText(QStringLiteral("Müller|"));
    Find<TMaskEdit>(&dlg, "MaskEditPlz")->SetText("89073");
    Find<TMaskEdit>(&dlg, "MaskEditTelePriv")->SetText("(0731  ) 123456    ");
    Find<QComboBox>(&dlg, "ComboBoxKategorie")->setEditText(QStringLiteral("Ärzte"));
    Find<TRecordMemo>(&dlg, "MemoKontakt")->setPlainText(QStringLiteral("Praxis\nim 2. Stock"));
    dlg.BitBtnSpeichernClick();
    ASSERT_EQ(dlg.result(), mrOk);
    const TKontakteRec& c = dlg.Contact();
    EXPECT_EQ(c.Name.view(), "M\xFCller");
    EXPECT_EQ(c.Plz.view(), "89073");
    EXPECT_EQ(c.TelePriv.view(), "(0731  ) 123456    ");
    EXPECT_EQ(c.MobilPriv.view(), "(    )         "); // the mask's literals with empty places
    EXPECT_EQ(c.Kategorie.view(), "\xC4rzte");
    // The memo's plain line feed becomes CR LF in the record.
    EXPECT_EQ(c.Memo, "Praxis\r\nim 2. Stock");
}

TEST_F(KontFormTest, EscapeAfterTypingAsksAndNeinKeepsTheDialog) {
    TKontEditForm dlg(main.get(), Db());
    // Add returned the record without its memo, so seeing "alte Notiz" in the dialog proves that
    // it was read from the database.
    ASSERT_TRUE(dlg.FormShow(Add("Meier", "Eva", "", "alte Notiz")));
    EXPECT_EQ(Find<TRecordMemo>(&dlg, "MemoKontakt")->toPlainText(), QStringLiteral("alte Notiz"));
    dlg.show();
    auto* first = Find<TRecordEdit>(&dlg, "EditVorname");
    first->setText(QStringLiteral("Eva-Maria"));
    emit first->textEdited(first->text());
    dialogs.Answer(mrNo);
    // Escape asks the same question as the cancel button below. Nein leaves both the window and
    // the typed text alone, Ja closes with mrCancel.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dialogs.Last().caption, QStringLiteral("Achtung, ungesicherte Daten!"));
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Wirklich schließen?"));
    EXPECT_EQ(dialogs.Last().defaultResult, mrNo);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("Eva-Maria"));
    dialogs.Answer(mrYes);
    dlg.BitBtnAbbrechenClick();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), mrCancel);

    // A contact whose record now holds another one is not edited at all.
    TKontakteRec stale = Add("Schulz", "Udo");
    // The record position stays valid while the id no longer matches what is stored there, which
    // is how a stale copy looks.
    stale.KontId += 100;
    TKontEditForm other(main.get(), Db());
    dialogs.Answer(mrOk);
    // Execute gets a separate copy, so the name check afterwards shows that a refused edit leaves
    // the caller's record as it was.
    TKontakteRec copy = stale;
    EXPECT_EQ(other.Execute(copy), mrCancel);
    EXPECT_EQ(copy.Name.view(), "Schulz");
}

TEST_F(KontFormTest, ListSearchesCreatesDeletesAndChecksLinks) {
    const TKontakteRec meier = Add("Meier", "Eva", "Arzt");
    Add("Albers", "Tom", "Verein");
    Add("Zander", "Ina", "Verein");
    // This appointment points to Meier by KontId and is what the link check further down has to
    // find.
    TKalRec linked;
    linked.Day = 1;
    linked.Month = 2;
    linked.Year = 2026;
    linked.Text = "Termin";
    linked.KontId = meier.KontId;
    Db().AddTermin(linked);

    main->MenuItem(QStringLiteral("MenuKontListClick"))->trigger();
    auto* list = qobject_cast<TKontListForm*>(main->SingleWindowRef(SingleWindow::Contacts));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Kontakteliste"));
    // Three contacts share two categories; "Verein" is offered once although two contacts use it.
    EXPECT_EQ(Find<QComboBox>(list, "ComboBoxKategorie")->count(), 2);
    // With no criteria the search returns every contact. Albers was added second but comes first,
    // so the rows are ordered by name.
    list->BitBtnSuchenClick();
    ASSERT_EQ(list->ListView()->model()->rowCount(), 3);
    EXPECT_EQ(Cell(list, 0, 1), QStringLiteral("Albers"));
    EXPECT_EQ(Find<QLabel>(list, "LabelAnzahl")->text(), QStringLiteral("Anzahl gefundene Kontakte: 3"));

    Find<QComboBox>(list, "ComboBoxKategorie")->setEditText(QStringLiteral("Verein"));
    list->BitBtnSuchenClick();
    EXPECT_EQ(list->ListView()->model()->rowCount(), 2);
    // The category has to be emptied first: Meier is filed under "Arzt", and a leftover "Verein"
    // would hide him from the text search. The words "Meier" and "Ulm" match in different fields
    // of one contact.
    Find<QComboBox>(list, "ComboBoxKategorie")->setEditText(QString());
    Find<QLineEdit>(list, "EditSuche")->setText(QStringLiteral("Meier Ulm"));
    list->BitBtnSuchenClick();
    ASSERT_EQ(list->ListView()->model()->rowCount(), 1);
    EXPECT_EQ(list->CurrentContact().KontId, meier.KontId);

    // The check marks a contact that an appointment refers to with "V" in column 8.
    list->BitBtnVerknuepfungClick();
    EXPECT_EQ(Cell(list, 0, 8), QStringLiteral("V"));

    WhenModal<TKontEditForm>([](TKontEditForm* dlg) {
        auto* name = Find<TRecordEdit>(dlg, "EditName");
        name->setText(QStringLiteral("Neumann"));
        emit name->textEdited(name->text());
        dlg->BitBtnSpeichernClick();
    });
    // The new contact is added below the current hits and becomes the current row, although
    // "Neumann" does not match the search "Meier Ulm". The count label follows, from 1 to 2.
    list->BitBtnNeuClick();
    ASSERT_EQ(list->ListView()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(list, 1, 1), QStringLiteral("Neumann"));
    EXPECT_EQ(Find<QLabel>(list, "LabelAnzahl")->text(), QStringLiteral("Anzahl gefundene Kontakte: 2"));
    EXPECT_GT(list->CurrentContact().KontId, 0);

    dialogs.Answer(mrCancel);
    list->BitBtnLoeschenClick();
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Kontakt dauerhaft enrfernen?"));
    EXPECT_EQ(dialogs.Last().buttons.at(0).caption, QStringLiteral("Ja, löschen!"));
    EXPECT_EQ(dialogs.Last().defaultResult, mrCancel);
    EXPECT_EQ(Cell(list, 1, 1), QStringLiteral("Neumann"));
    dialogs.Answer(mrOk);
    list->BitBtnLoeschenClick();
    // A deleted contact keeps its row, so the row numbers of the others do not move; only its
    // contents give way to the marker.
    EXPECT_EQ(Cell(list, 1, 0), QStringLiteral("gelöscht!"));
    EXPECT_EQ(Cell(list, 1, 1), QString());
    TKontakteRec stored;
    // The row still knows its record number, which lets the test read the record back. It is still
    // in the file, marked with State 'L'.
    stored.RecNo = list->Contacts()[1].RecNo;
    ASSERT_TRUE(Db().ReadKontakt(stored));
    EXPECT_EQ(stored.State, 'L');

    // Position and size are written to the settings on closing, so the move has to come first. The
    // default of -1 in the reads below would reveal a missing entry.
    list->move(40, 300);
    list->close();
    QApplication::processEvents();
    EXPECT_EQ(main->SingleWindowRef(SingleWindow::Contacts), nullptr);
    EXPECT_EQ(Ini().ReadInteger("KontaktListe", "Left", -1), 40);
    EXPECT_EQ(Ini().ReadInteger("KontaktListe", "Top", -1), 300);
    EXPECT_EQ(Ini().ReadInteger("KontaktListe", "Width", -1), 760);
}

TEST_F(KontFormTest, SelectModeTakesOnlyActiveStoredContacts) {
    const TKontakteRec meier = Add("Meier", "Eva");
    TKontListForm list(main.get(), Db());
    // Select mode fills the list from the given contact without a search click.
    list.PrepareSelect(meier);
    ASSERT_EQ(list.ListView()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(&list, 0, 1), QStringLiteral("Meier"));
    list.show();
    dialogs.Answer(mrOk);
    // Delete and take over both work on the current row, so one has to be set before either is
    // called.
    list.ListView()->selectionModel()->setCurrentIndex(list.ListView()->model()->index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.BitBtnLoeschenClick();    // deleted in select mode ...
    list.BitBtnUebernehmenClick(); // ... cannot be linked any more
    EXPECT_TRUE(list.isVisible());
    list.BitBtnSchliessenClick();
    EXPECT_EQ(list.result(), mrCancel);
}

TEST_F(KontFormTest, TheOderLabelIsLargeWhateverUnitTheWindowFontHas) {
    main->MenuItem(QStringLiteral("MenuKontListClick"))->trigger();
    auto* list = qobject_cast<TKontListForm*>(main->SingleWindowRef(SingleWindow::Contacts));
    ASSERT_NE(list, nullptr);
    auto* oder = Find<QLabel>(list, "LabelOder");
    // QFont reports a pixel size of -1 when it was set in points, and the reverse. QFontInfo gives
    // the resolved size in pixels for either unit, so the two fonts can be compared.
    const QFontInfo shown(oder->font());
    const QFontInfo plain(list->font());
    EXPECT_GE(shown.pixelSize(), plain.pixelSize() + 6);
    EXPECT_TRUE(shown.bold());
    list->close();
}

// A store that fails keeps the contact dialog open with its contents.
TEST_F(KontFormTest, AFailedStoreKeepsTheContactDialogOpen) {
    TKontEditForm dlg(main.get(), Db());
    // The callback returns true whenever AddKontakt comes back, so its return value does not
    // report the failed write.
    dlg.SetStore([this](TKontakteRec& c) {
        Db().AddKontakt(c);
        return true;
    });
    ASSERT_TRUE(dlg.FormShow(TKontakteRec{}));
    auto* name = Find<TRecordEdit>(&dlg, "EditName");
    name->setText(QStringLiteral("Berger"));
    emit name->textEdited(name->text());
    Find<TRecordMemo>(&dlg, "MemoKontakt")->setPlainText(QString(500, u'n'));
    // The hook refuses each write. It is set on the class, not on one file object, so it has to be
    // removed before the second save and before other tests run.
    DataFile::SetWriteHook([](const std::string&, std::int64_t, const void*, std::size_t) { return false; });
    dialogs.Answer(mrOk);
    dlg.BitBtnSpeichernClick();
    DataFile::SetWriteHook(nullptr);
    EXPECT_NE(dlg.result(), mrOk);
    EXPECT_TRUE(dialogs.Last().text.contains(QStringLiteral("Der Kontakt konnte nicht gespeichert werden")));
    EXPECT_EQ(name->text(), QStringLiteral("Berger"));
    EXPECT_EQ(Find<TRecordMemo>(&dlg, "MemoKontakt")->toPlainText().size(), 500);
    // The same dialog can save again without any retyping once writing works, and the contact then
    // gets its id.
    dlg.BitBtnSpeichernClick();
    ASSERT_EQ(dlg.result(), mrOk);
    EXPECT_GT(dlg.Contact().KontId, 0);
}
