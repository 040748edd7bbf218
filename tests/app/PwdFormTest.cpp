/*
 * Runs the password dialog through the real main window, with the user's part played by queued
 * steps. A test puts steps into a ModalScript, then does what opens the dialogs; a step gets the
 * open dialog as a plain QWidget, casts it to the form it expects and ends it. Steps and message
 * box answers must therefore be queued before the call that needs them. The password stored in the
 * settings and the one active in the main window are separate states, and most checks are about
 * how one changes without the other.
 */
#include "app/PwdForm.h"

#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "app/Password.h"
#include "platform/Timing.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"
#include "support/GuiFind.h"
#include "support/GuiModal.h"
#include "views/ReminderForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// A step that types into the password dialog's visible field and presses OK.
ModalScript::Step Type(const QString& text) {
    // The text is captured by value because the step runs long after Type has returned. A failed
    // ASSERT leaves only this lambda, not the test that queued it.
    return [text](QWidget* w) {
        auto* form = qobject_cast<TPWDForm*>(w);
        ASSERT_NE(form, nullptr) << w->objectName().toStdString();
        // Mode 0 is the first entry, any other mode the repetition, so one step serves both the
        // question at the start and the second entry in ChangePassword.
        QLineEdit* field = form->Mode() == 0 ? form->Field1() : form->Field2();
        EXPECT_TRUE(field->text().isEmpty()); // emptied every time it is shown
        field->setText(text);
        form->BitBtnOKClick();
    };
}

// Refuses to give a password. Unlike a wrong entry, this ends the whole check, so a script needs
// just one such step.
ModalScript::Step NoPassword() {
    return [](QWidget* w) {
        auto* form = qobject_cast<TPWDForm*>(w);
        ASSERT_NE(form, nullptr);
        form->BitBtnKeinPwdClick();
    };
}

// Looks at the main window while the reminder is still open, since that is the moment the tests
// ask about. The flag is written through a pointer when the step runs, so it must outlive the
// script.
ModalScript::Step CloseReminder(bool* mainVisible = nullptr) {
    return [mainVisible](QWidget* w) {
        auto* form = qobject_cast<TReminderForm*>(w);
        ASSERT_NE(form, nullptr) << w->objectName().toStdString();
        if (mainVisible != nullptr) {
            *mainVisible = TMainForm::Instance()->isVisible();
        }
        form->FormKeyPress(u's');
    };
}

class PasswordFormTest : public ProgramTest {
protected:
    // The setting has to be in place before a test body builds its main form, hence here and not
    // in the tests.
    void SetUp() override {
        ProgramTest::SetUp();
        Ini().WriteBool("Defaults", "start_kalender", false);
    }
    void StorePassword(const std::string& pw) { WriteStoredPassword(pw); }
};

TEST_F(PasswordFormTest, DialogModesFieldsAndCleanEntry) {
    TPWDForm f;
    EXPECT_EQ(f.windowTitle(), "Password");
    f.Prepare(0);
    EXPECT_FALSE(f.Field1()->isHidden());
    EXPECT_TRUE(f.Field2()->isHidden());
    EXPECT_EQ(f.Field1()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.Field1()->maxLength(), 16);
    // Sixteen characters survive. The bar and U+4E2D are refused, "Grüß€" makes 5, and 11 of the
    // 14 digits fill the field up to its maxLength of 16, so the final "234" is lost.
    for (const QChar c : QString::fromUtf8("Grü|ß€\u4E2D12345678901234")) {
        f.Field1()->insert(c); // typed one by one
    }
    EXPECT_EQ(f.Field1()->text(), QString::fromUtf8("Grüß€12345678901"));
    f.BitBtnOKClick();
    EXPECT_EQ(f.result(), mrOk);
    // Entered() gives one byte per character in the Windows code page: FC, DF and 80 for ü, ß and
    // €. The literal is split because the digits after \x80 would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(f.Entered(), "Gr\xFC\xDF\x80"
                           "12345678901");

    // The same dialog object is prepared again, so this also proves that the first entry does not
    // leak into the repetition.
    f.Prepare(1);
    EXPECT_TRUE(f.Field1()->isHidden());
    EXPECT_FALSE(f.Field2()->isHidden());
    EXPECT_TRUE(f.Field1()->text().isEmpty());
    EXPECT_EQ(Find<QLabel>(&f, "Label2")->text(), "Wiederholung:");
    f.Field2()->setText("x");
    // The typed "x" must not come back: refusing yields mrCancel and an empty entry whatever the
    // field holds.
    f.BitBtnKeinPwdClick();
    EXPECT_EQ(f.result(), mrCancel);
    EXPECT_EQ(f.Entered(), "");
}

TEST_F(PasswordFormTest, StartAsksThreeTimesThenTheMenuOffersItAgain) {
    StorePassword("Geheim");
    TMainForm main;
    {
        ModalScript script;
        // The three tries differ from "Geheim" only in case, so each counts as wrong, and the
        // third ends the questions without a fourth dialog.
        script.Then(Type("geheim")).Then(Type("GEHEIM")).Then(Type("gEHEIM"));
        main.show();
    }
    EXPECT_EQ(main.ActivePassword(), "");
    EXPECT_EQ(main.StatusDatePanel()->text(), " Heute ist Dienstag, 15. Dezember 2026 ");
    // The click handler of a top menu is called before its items are read, here and again after
    // each change of password that is checked.
    main.MenuSucheClick();
    EXPECT_FALSE(main.MenuItem("MenuMyEncodedClick")->isEnabled());
    main.MenuDatenbankClick();
    EXPECT_TRUE(main.MenuItem("MenuPWDeingebenClick")->isEnabled());
    EXPECT_FALSE(main.MenuItem("MenuPWDentfernenClick")->isEnabled());

    {
        ModalScript script;
        // A wrong entry followed by the right one shows that the menu command, too, asks again
        // after a mistake.
        script.Then(Type("x")).Then(Type("Geheim"));
        main.MenuItem("MenuPWDeingebenClick")->trigger();
    }
    EXPECT_EQ(main.ActivePassword(), "Geheim");
    // The database session keeps its own copy of the password state, so both places are checked.
    EXPECT_EQ(main.DataBase().Password(), "Geheim");
    main.MenuDatenbankClick();
    EXPECT_FALSE(main.MenuItem("MenuPWDeingebenClick")->isEnabled());
    EXPECT_TRUE(main.MenuItem("MenuPWDentfernenClick")->isEnabled());

    const QString stored = Ini().ReadString("Safety", "Passwd", "");
    main.MenuItem("MenuPWDentfernenClick")->trigger();
    EXPECT_EQ(main.ActivePassword(), "");
    EXPECT_EQ(Ini().ReadString("Safety", "Passwd", ""), stored); // asked again at the next start
    main.MenuProgrammendeClick();
}

TEST_F(PasswordFormTest, NoPasswordEndsTheCheckAtOnceAndNothingIsAskedWithoutOne) {
    StorePassword("Geheim");
    {
        TMainForm main;
        ModalScript script;
        script.Then(NoPassword());
        main.show();
        // One dialog seen means the refusal was not treated as the first of three wrong tries.
        EXPECT_EQ(script.Seen(), QStringList({"PWDForm"}));
        EXPECT_EQ(main.ActivePassword(), "");
        main.MenuProgrammendeClick();
    }
    Ini().WriteString("Safety", "Passwd", "kaputt"); // damaged: as if none were stored
    TMainForm main;
    // No script is waiting here, as no dialog is expected. The entry command stays disabled
    // because there is no usable password to check an entry against.
    main.show();
    main.MenuDatenbankClick();
    EXPECT_FALSE(main.MenuItem("MenuPWDeingebenClick")->isEnabled());
    main.MenuProgrammendeClick();
}

TEST_F(PasswordFormTest, ReminderModeAsksThePasswordShowsOnlyTheReminderAndWritesNothing) {
    StorePassword("Geheim");
    // Taken after the password is stored and before the main form exists, so that any write by the
    // form or by reminder mode shows up as a difference.
    const std::string before = ReadFile(home.File("Mirvalo.ini"));
    TMainForm main;
    TKalRec r = MakeRec(16, 12, 2026);
    // The appointment is one day after the test date of 15 December 2026, well inside its three
    // days of warning.
    r.RemindBefore = 3;
    // Secret identifies the password and Text is enciphered with it; both must come from the same
    // password for the record to open.
    r.Secret = CheckValue("Geheim");
    r.Text = EncipherText("Bank", "Geheim");
    main.DataBase().AddTermin(r);
    // Starts as true, so the later EXPECT_FALSE can pass only if the reminder step really ran.
    bool mainVisible = true;
    ModalScript script;
    script.Then(Type("Geheim")).Then([&](QWidget* w) {
        auto* form = qobject_cast<TReminderForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Entries().Count(), 1); // opened by the password just entered
        CloseReminder (&mainVisible)(w);
    });
    EXPECT_EQ(main.RunReminderMode(), 0);
    EXPECT_FALSE(mainVisible);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(ReadFile(home.File("Mirvalo.ini")), before);
}

TEST_F(PasswordFormTest, StartReminderOpensOverTheVisibleMainWindow) {
    Ini().WriteBool("Defaults", "start_reminder", true);
    // With no delay the timer is due as soon as events are processed, but not before, which lets
    // the test see it active first.
    Timing::Get().startReminderMs = 0;
    TMainForm main;
    bool mainVisible = false;
    {
        ModalScript script;
        script.Then(CloseReminder(&mainVisible));
        main.show();
        ASSERT_TRUE(main.StartReminderTimer()->isActive());
        // The reminder opens and is closed inside qWait. The loop ends once it was seen and gives
        // up after 400 rounds of 5 ms, about two seconds.
        for (int i = 0; i < 400 && script.Seen().isEmpty(); ++i) {
            QTest::qWait(5);
        }
        EXPECT_EQ(script.Seen(), QStringList({"ReminderForm"}));
    }
    Timing::Reset();
    EXPECT_TRUE(mainVisible);
    EXPECT_FALSE(main.StartReminderTimer()->isActive());
    main.MenuProgrammendeClick();
}

TEST_F(PasswordFormTest, ChangingThePasswordReenciphersWhenAsked) {
    StorePassword("alt");
    TMainForm main;
    main.SetActivePassword("alt");
    TKalRec mine = MakeRec(16, 12, 2026);
    mine.Secret = CheckValue("alt");
    mine.Text = EncipherText("Bank", "alt");
    main.DataBase().AddTermin(mine);
    // A record under a third password, which neither the old nor the new one opens; the change
    // must leave it alone.
    TKalRec other = MakeRec(16, 12, 2026);
    other.Secret = CheckValue("drittes");
    other.Text = EncipherText("Fremd", "drittes");
    main.DataBase().AddTermin(other);

    // A repetition that differs changes nothing.
    {
        ModalScript script;
        // The new password is an argument of ChangePassword; the dialog asks only for its
        // repetition. The return value is the password in force afterwards, so a mismatch gives
        // back "alt".
        script.Then(Type("neu!"));
        dialogs.Answer(mrOk);
        EXPECT_EQ(TPWDForm::ChangePassword(main, main.PwdForm(), "alt", "neu"), "alt");
        EXPECT_EQ(dialogs.Last().text,
                  QString::fromUtf8("Die beiden Passwörter sind ungleich!\nDaher: keine Änderung"));
        EXPECT_EQ(ReadStoredPassword(), "alt");
    }
    {
        ModalScript script;
        script.Then(Type("neu"));
        // Yes agrees to re-encipher the records. The default is No, so a careless Enter does not
        // rewrite them.
        dialogs.Answer(mrYes);
        EXPECT_EQ(TPWDForm::ChangePassword(main, main.PwdForm(), "alt", "neu"), "neu");
        EXPECT_EQ(dialogs.Last().caption, "Abfrage");
        EXPECT_EQ(dialogs.Last().defaultResult, mrNo);
    }
    EXPECT_EQ(ReadStoredPassword(), "neu");
    EXPECT_EQ(main.ActivePassword(), "neu");
    TKalRec read;
    // AddTermin filled in the record number of mine, which is what ReadTermin looks up.
    read.RecNo = mine.RecNo;
    ASSERT_TRUE(main.DataBase().ReadTermin(read));
    EXPECT_EQ(DecipherText(read.Text, "neu"), "Bank");
    read.RecNo = other.RecNo;
    ASSERT_TRUE(main.DataBase().ReadTermin(read));
    EXPECT_EQ(read.Secret.view(), CheckValue("drittes"));

    // Removed and answered No: the records stay enciphered with the old password.
    dialogs.Answer(mrNo);
    // An empty new password needs no repetition, so no script is queued, only the answer to the
    // question.
    EXPECT_EQ(TPWDForm::ChangePassword(main, main.PwdForm(), "neu", ""), "");
    EXPECT_EQ(ReadStoredPassword(), "");
    read.RecNo = mine.RecNo;
    ASSERT_TRUE(main.DataBase().ReadTermin(read));
    EXPECT_EQ(read.Secret.view(), CheckValue("neu"));

    // A first password: the hint.
    {
        ModalScript script;
        script.Then(Type("erstes"));
        dialogs.Answer(mrOk);
        EXPECT_EQ(TPWDForm::ChangePassword(main, main.PwdForm(), "", "erstes"), "erstes");
        EXPECT_EQ(dialogs.Last().caption, "Hinweis");
    }
}

} // namespace
