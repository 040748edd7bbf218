/*
 * Drives the dialog that chooses the database directory, without showing it. The tests fill the
 * ini file's list of locations, construct the form, set the combo box text and call the button
 * handlers directly. They then compare the form's result with the list read back from the ini
 * file.
 */
#include "app/ChooseDBForm.h"
#include "app/AppFixture.h"
#include "app/DbLocations.h"
#include "support/GuiFind.h"

#include <QComboBox>
#include <QPushButton>

using namespace mirvalo;
using namespace mirvalo::test;

using ChooseDb = ProgramTest;

TEST_F(ChooseDb, ShowsTheRememberedDirectoriesAndTheCurrentOne) {
    TIniFile ini = Ini();
    WriteDbLocations(ini, {"/daten/a/", "/daten/b"});
    TChooseDBForm form("/daten/b/");
    EXPECT_EQ(form.windowTitle(), "DB-Lokation auswählen");
    auto* combo = Find<QComboBox>(&form, "ComboBox1");
    ASSERT_NE(combo, nullptr);
    // The current directory matches the second entry except for its separator, so it appears as
    // the edit text and adds no third entry.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "/daten/b");
    EXPECT_EQ(combo->currentText(), "/daten/b/");
    auto* ok = Find<QPushButton>(&form, "BitBtnOK");
    auto* cancel = Find<QPushButton>(&form, "BitBtnCancel");
    // Cancel is the default button until the text is edited; from then on the Enter key confirms
    // the new directory.
    EXPECT_TRUE(cancel->isDefault());
    combo->setEditText("/daten/c");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    form.BitBtnCancelClick();
    EXPECT_EQ(form.result(), mrCancel);
    EXPECT_EQ(form.Path(), "");
    EXPECT_EQ(ReadDbLocations(Ini()).size(), 2);
}

TEST_F(ChooseDb, OkRemembersANewDirectoryOnceAndWhole) {
    TIniFile ini = Ini();
    WriteDbLocations(ini, {"/daten/a/"});
    const QString longPath = "/daten/" + QString(300, 'x') + "/";
    const struct {
        QString typed;
        QStringList after;
    } cases[] = {
        {"/daten/a", {"/daten/a/"}},                        // the same directory without its separator
        {"/daten/neu/", {"/daten/a/", "/daten/neu/"}},      // appended as loc2
        {longPath, {"/daten/a/", "/daten/neu/", longPath}}, // not cut
        {"relativ", {"/daten/a/", "/daten/neu/", longPath, QString::fromStdString(home.Path()) + "relativ"}},
    };
    // The ini file is not reset between the cases, so each expected list builds on the one before
    // and the order of the cases matters. The last one shows that a relative path is completed
    // with the program folder.
    for (const auto& c : cases) {
        TChooseDBForm form("/daten/a/");
        Find<QComboBox>(&form, "ComboBox1")->setEditText(c.typed);
        form.BitBtnOKClick();
        EXPECT_EQ(form.result(), mrOk);
        EXPECT_EQ(ReadDbLocations(Ini()), c.after) << c.typed.toStdString();
    }
    EXPECT_EQ(Ini().ReadSection("DB_locations"), QStringList({"loc1", "loc2", "loc3", "loc4"}));
}

TEST_F(ChooseDb, TheFolderButtonPutsTheChosenFolderIntoTheBox) {
    TChooseDBForm form("/daten/a/");
    // The answer has to be queued before the click that opens the folder dialog. The chosen folder
    // comes back without a separator and the box shows it with one.
    dialogs.Answer(mrOk, "/daten/gewählt");
    form.SpeedButtonFolderClick();
    EXPECT_EQ(dialogs.Last().caption, "DB-Pfad auswählen:");
    EXPECT_EQ(dialogs.Last().directory, "/daten/a/");
    EXPECT_EQ(Find<QComboBox>(&form, "ComboBox1")->currentText(), "/daten/gewählt/");
}
