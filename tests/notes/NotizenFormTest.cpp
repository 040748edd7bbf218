/*
 * Drives the notes window through a real main form and checks each outcome where it shows: in the
 * widget, in the bytes of Notizen.db and in the settings. A test first prepares file, settings and
 * active password, then opens the window through the menu. Answers to message boxes are queued,
 * and steps for modal dialogs registered, before the call that raises them, because that call does
 * not return until the dialog is answered. The request list grows over a whole test, so its size
 * also shows that no unexpected question was asked.
 */
#include "notes/NotizenForm.h"

#include "app/AppFixture.h"
#include "app/Password.h"
#include "app/PwdForm.h"
#include "notes/NotesFile.h"
#include "notes/NotizSuchForm.h"
#include "store/Cipher.h"
#include "support/GuiModal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Compared word for word by both tests that close a window with unsaved text.
const QString kQuestion = QString::fromUtf8("Die Notizen wurden geändert!\nWirklich verwerfen?");

// A step that enters the password in the password dialog.
ModalScript::Step EnterPassword(const QString& text) {
    // The text is captured by value because the step runs later, when the dialog is already up and
    // the caller's argument may be gone.
    return [text](QWidget* w) {
        auto* form = qobject_cast<TPWDForm*>(w);
        // A failed ASSERT leaves just this lambda, not the test; it keeps the lines below from
        // using a null form.
        ASSERT_NE(form, nullptr) << w->objectName().toStdString();
        (form->Mode() == 0 ? form->Field1() : form->Field2())->setText(text);
        form->BitBtnOKClick();
    };
}

// Gives each test its own main window on top of what ProgramTest sets up, with helpers that reach
// the notes by the menu and by the file on disk.
class NotesWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Has to be in the settings before the main form is constructed on the next line.
        Ini().WriteBool("Defaults", "start_kalender", false);
        main = std::make_unique<TMainForm>();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use main
        // without checking it.
        ASSERT_FALSE(main->ConnectFailed());
    }
    void TearDown() override {
        // The window goes first, while everything the base class set up still exists.
        main.reset();
        ProgramTest::TearDown();
    }
    // Goes the user's way, through the menu handler, then fetches the window from the main form.
    // The result is null if there is none or it has another type.
    TNotizenForm* Open() {
        main->MenuNotizenClick();
        return qobject_cast<TNotizenForm*>(main->SingleWindowRef(SingleWindow::Notes));
    }
    // Closes the window and lets it go; true when it closed.
    static bool Close(QPointer<TNotizenForm>& w) {
        const bool closed = w->close();
        // No event loop runs in the test, so a deletion put off by deleteLater has to be delivered
        // by hand. After it the caller's QPointer is null, which the tests use as proof that the
        // window is gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
    std::string NotesPath() const { return home.File("Notizen.db"); }
    // Read from the disk each time, so it shows what was really saved and not what the editor
    // holds.
    std::string NotesBytes() const { return ReadFile(NotesPath()); }
    // Writes the file and the matching settings with the same password, as a pair. Call it before
    // Open, so that the window finds both.
    void StoreEnciphered(const QString& text, const std::string& password) {
        WriteFile(NotesPath(), EncipherNotes(text, password));
        TIniFile ini = Ini();
        WriteNotesForm(ini, true, password);
    }
    // Inserts through the editor's own functions, without key events. The caret ends up behind the
    // new text, at the end of the notes.
    static void Type(TNotizenForm* w, const QString& text) {
        w->Memo()->moveCursor(QTextCursor::End);
        w->Memo()->insertPlainText(text);
    }

    // Owned here, but released in TearDown rather than by the destructor, to keep the order
    // described there.
    std::unique_ptr<TMainForm> main;
};

TEST_F(NotesWindowTest, FirstStartAndThePlainFileBytes) {
    QPointer<TNotizenForm> w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Notizen");
    EXPECT_EQ(w->property("Tag").toInt(), 1);
    EXPECT_TRUE(w->Memo()->toPlainText().isEmpty());
    EXPECT_FALSE(w->CheckBoxCrypt()->isEnabled()); // no password
    EXPECT_EQ(w->Memo()->font().family(), "Liberation Mono");
    EXPECT_EQ(w->Memo()->font().pointSize(), 12);
    EXPECT_EQ(w->PanelText(0), "x: 1");
    EXPECT_EQ(w->PanelText(1), "y: 1");

    // 15 characters, one line break, 12 more, the no-break space and the Chinese character make
    // the 30 expected below. The line break counts once, though it takes two bytes in the file.
    Type(w, QString::fromUtf8("Zahnarzt Müller\nzweite Zeile\u00A0\u4E2D"));
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(w->PanelText(2), "Zeilen: 2");
    EXPECT_EQ(w->PanelText(3), "Zeichen: 30");
    EXPECT_EQ(w->PanelText(1), "y: 2");
    QTest::keyClick(w->Memo(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->Modified());
    // UTF-8 without a byte order mark, line ends as CR LF and no break added at the end. The
    // no-break space must stay C2 A0 and not turn into a blank.
    EXPECT_EQ(NotesBytes(), "Zahnarzt M\xC3\xBCller\r\nzweite Zeile\xC2\xA0\xE4\xB8\xAD");
    EXPECT_EQ(w->Memo()->toPlainText().size(), 30); // Ctrl+S typed nothing
    // The default "?" tells a missing entry from a stored "0".
    EXPECT_EQ(Ini().ReadString("Notizen", "Encrypt", "?"), "0");

    // Opened again, the text is as it was; closing writes place and wrap, not the form.
    w->CheckBoxWrap()->setChecked(true);
    EXPECT_TRUE(Close(w));
    EXPECT_FALSE(w);
    EXPECT_TRUE(Ini().ReadBool("Notizen", "Wrap", false));
    EXPECT_TRUE(Ini().ValueExists("Notizen", "Height"));
    w = Open();
    // Compared through MemoText because Qt's toPlainText turns a no-break space into an ordinary
    // one and would hide its loss.
    EXPECT_EQ(w->MemoText(), QString::fromUtf8("Zahnarzt Müller\nzweite Zeile\u00A0\u4E2D"));
    EXPECT_EQ(w->Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(dialogs.Requests().size(), 0u);
}

// Three lines are loaded, so a caret left behind the loaded text would show y: 3 instead of y: 1.
TEST_F(NotesWindowTest, NotesOpenWithTheCaretAtTheirStart) {
    WriteFile(NotesPath(), PlainNotesBytes(QStringLiteral("erste Zeile\nzweite Zeile\ndritte")));
    QPointer<TNotizenForm> w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Memo()->textCursor().position(), 0);
    EXPECT_EQ(w->PanelText(0), "x: 1");
    EXPECT_EQ(w->PanelText(1), "y: 1");
    w->close();
}

TEST_F(NotesWindowTest, TheChosenFontIsStoredUnderItsWindowsName) {
    QPointer<TNotizenForm> w = Open();
    QFont chosen(QStringLiteral("Liberation Mono"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    // The second argument is the font the dialog hands back, in QFont's string form.
    dialogs.Answer(mrOk, chosen.toString());
    w->ToolButtonFontClick();
    EXPECT_TRUE(dialogs.Last().fixedPitch);
    EXPECT_EQ(Ini().ReadString("Notizen", "FontName", ""), "Courier New"); // shown as its stand-in
    EXPECT_EQ(Ini().ReadInteger("Notizen", "FontSize", 0), 14);
    // Bold alone gives a style of 1.
    EXPECT_EQ(Ini().ReadInteger("Notizen", "FontStyle", 0), 1);
    EXPECT_EQ(w->Memo()->font().pointSize(), 14);

    chosen.setFamily(QStringLiteral("DejaVu Sans Mono"));
    dialogs.Answer(mrOk, chosen.toString());
    w->ToolButtonFontClick();
    // This family is stored under its own name, so the replacement above does not apply to every
    // font.
    EXPECT_EQ(Ini().ReadString("Notizen", "FontName", ""), "DejaVu Sans Mono");
    // A new font is a setting and not a change to the notes, so it must not lead to the question
    // on closing.
    EXPECT_FALSE(w->Modified());
}

TEST_F(NotesWindowTest, EncipheringOnAndOffRewritesTheFileAtOnce) {
    main->SetActivePassword("sesam");
    QPointer<TNotizenForm> w = Open();
    ASSERT_TRUE(w->CheckBoxCrypt()->isEnabled());
    const QString text = QString::fromUtf8("PIN für Müller\n1234");
    Type(w, text);
    // Ticking the box saves by itself: the text is unsaved before this line and no save is called,
    // yet the file is enciphered after it.
    w->CheckBoxCrypt()->setChecked(true);
    EXPECT_FALSE(w->Modified());
    const std::string line = NotesBytes();
    // The two lines of text become a single line in the file, without a break at its end.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(DecipherNotes(line, "sesam"), text);
    EXPECT_TRUE(Ini().ReadBool("Notizen", "Encrypt", false));
    EXPECT_EQ(Ini().ReadString("Notizen", "Secret", ""), QString::fromStdString(CheckValue("sesam")));

    EXPECT_TRUE(Close(w));
    w = Open();
    EXPECT_EQ(w->Access(), NotesAccess::Enciphered);
    EXPECT_TRUE(w->CheckBoxCrypt()->isChecked());
    EXPECT_EQ(w->MemoText(), text);

    w->CheckBoxCrypt()->setChecked(false);
    EXPECT_EQ(NotesBytes(), "PIN f\xC3\xBCr M\xC3\xBCller\r\n1234");
    EXPECT_FALSE(Ini().ReadBool("Notizen", "Encrypt", true));
    // The check value goes together with the encipherment; left behind, it would describe a file
    // that is now plain.
    EXPECT_FALSE(Ini().ValueExists("Notizen", "Secret"));
}

TEST_F(NotesWindowTest, NotesOfAnotherPasswordOpenReadOnlyAndStayWhole) {
    StoreEnciphered(QStringLiteral("geheim"), "alt");
    const std::string before = NotesBytes();
    // Two ways to lack the right password: a different one, and none at all. Both must end in the
    // same locked window.
    for (const std::string& active : {std::string("neu"), std::string()}) {
        main->SetActivePassword(active);
        QPointer<TNotizenForm> w = Open();
        EXPECT_EQ(w->Access(), NotesAccess::Locked);
        EXPECT_TRUE(w->Memo()->isReadOnly());
        EXPECT_TRUE(w->MemoText().startsWith("######## Achtung ########\nZur Bearbeitung"));
        EXPECT_FALSE(w->ToolButtonSave()->isEnabled());
        EXPECT_FALSE(w->CheckBoxCrypt()->isEnabled());
        EXPECT_TRUE(w->CheckBoxCrypt()->isChecked());
        // The shortcut and the button's handler are both tried, since a locked window shows a
        // notice in place of the notes and saving it would destroy them.
        QTest::keyClick(w->Memo(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(w->ToolButtonSaveClick());
        EXPECT_TRUE(Close(w)); // asks nothing
        EXPECT_EQ(NotesBytes(), before);
        // The settings must keep the old check value as well as the file its bytes, or the old
        // password could not open the notes again below.
        EXPECT_EQ(Ini().ReadString("Notizen", "Secret", ""), QString::fromStdString(CheckValue("alt")));
        EXPECT_TRUE(Ini().ReadBool("Notizen", "Encrypt", false));
    }
    main->SetActivePassword("alt");
    QPointer<TNotizenForm> w = Open();
    EXPECT_EQ(w->MemoText(), "geheim");
    EXPECT_FALSE(w->Memo()->isReadOnly());
    EXPECT_EQ(dialogs.Requests().size(), 0u);
}

TEST_F(NotesWindowTest, EncipheredNotesAreNotSavedPlainWithoutTheUsersChoice) {
    WriteStoredPassword("sesam");
    main->SetActivePassword("sesam");
    StoreEnciphered(QStringLiteral("alt"), "sesam");
    QPointer<TNotizenForm> w = Open();
    Type(w, QStringLiteral(" und neu"));
    // Takes the password away while the window is open with an unsaved change, so the save has
    // nothing to encipher with.
    main->MenuPWDentfernenClick();

    // Cancelled: nothing written, the text and its change are kept.
    dialogs.Answer(mrCancel);
    EXPECT_FALSE(w->ToolButtonSaveClick());
    EXPECT_EQ(dialogs.Last().caption, "Achtung!");
    // The preselected answer leads to entering the password again, not to a plain file.
    EXPECT_EQ(dialogs.Last().defaultResult, mrRetry);
    EXPECT_EQ(DecipherNotes(NotesBytes(), "sesam"), "alt");
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(w->MemoText(), "alt und neu");

    // The password is entered again: saved enciphered.
    {
        // The script has to exist before the save, which blocks in the password dialog until the
        // step has filled it in.
        ModalScript script;
        script.Then(EnterPassword("sesam"));
        dialogs.Answer(mrRetry);
        EXPECT_TRUE(w->ToolButtonSaveClick());
    }
    // Entering the password during the save makes it active for the whole program again, so it has
    // to be removed once more for the next case.
    EXPECT_EQ(main->ActivePassword(), "sesam");
    EXPECT_EQ(DecipherNotes(NotesBytes(), "sesam"), "alt und neu");

    // Without a password entered the save is refused.
    main->MenuPWDentfernenClick();
    Type(w, QStringLiteral("!"));
    {
        ModalScript script;
        script.Then([](QWidget* modal) { qobject_cast<TPWDForm*>(modal)->BitBtnKeinPwdClick(); });
        // Two answers are queued: the first chooses to enter the password, the second closes the
        // message that follows when none was entered.
        dialogs.Answer(mrRetry);
        dialogs.Answer(mrOk);
        EXPECT_FALSE(w->ToolButtonSaveClick());
    }
    EXPECT_EQ(DecipherNotes(NotesBytes(), "sesam"), "alt und neu");

    // Only the explicit choice stores them plain.
    dialogs.Answer(mrIgnore);
    EXPECT_TRUE(w->ToolButtonSaveClick());
    // The file now holds all the typed text, including the "!" whose save was refused before.
    EXPECT_EQ(NotesBytes(), "alt und neu!");
    EXPECT_FALSE(w->CheckBoxCrypt()->isChecked());
    EXPECT_FALSE(Ini().ReadBool("Notizen", "Encrypt", true));
}

TEST_F(NotesWindowTest, CharactersOutsideWindows1252AreAskedAboutFirst) {
    main->SetActivePassword("sesam");
    QPointer<TNotizenForm> w = Open();
    Type(w, QString::fromUtf8("Tokyo \u6771\u4EAC"));
    dialogs.Answer(mrNo);
    w->CheckBoxCrypt()->setChecked(true);
    EXPECT_FALSE(w->CheckBoxCrypt()->isChecked()); // the box shows the file's form
    // The text was never saved, so after "No" there must be no file at all, not even an empty one.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(NotesPath())));
    EXPECT_TRUE(dialogs.Last().text.contains("\"?\""));

    dialogs.Answer(mrYes);
    // This has an effect only because the box went back to unchecked: setting a box to the state
    // it already has sends no signal.
    w->CheckBoxCrypt()->setChecked(true);
    EXPECT_TRUE(w->CheckBoxCrypt()->isChecked());
    EXPECT_EQ(DecipherNotes(NotesBytes(), "sesam"), "Tokyo ??");
}

TEST_F(NotesWindowTest, TheCloseQuestionAndItsThreeAnswers) {
    struct Case {
        int answer;
        bool closes;
        std::string file;
    };
    // "Nein!" keeps the window and the file, "Verwerfen" closes without writing, and "Speichern"
    // closes after writing.
    const Case cases[] = {
        {mrNo, false, "alt"},
        {mrYes, true, "alt"},
        {mrOk, true, "alt neu"},
    };
    for (const Case& c : cases) {
        // Each round starts from the same file, whatever the round before it saved.
        WriteFile(NotesPath(), "alt");
        QPointer<TNotizenForm> w = Open();
        Type(w, QStringLiteral(" neu"));
        dialogs.Answer(c.answer);
        EXPECT_EQ(Close(w), c.closes) << c.answer;
        EXPECT_EQ(bool(w), !c.closes);
        EXPECT_EQ(NotesBytes(), c.file);
        const DialogRequest& q = dialogs.Last();
        EXPECT_EQ(q.caption, "Achtung!");
        EXPECT_EQ(q.text, kQuestion);
        // The preselected answer keeps the window open, so no text is lost by it.
        EXPECT_EQ(q.defaultResult, mrNo);
        ASSERT_EQ(q.buttons.size(), 3u);
        EXPECT_EQ(q.buttons[0].caption, "Nein!");
        EXPECT_EQ(q.buttons[1].caption, "Ja: Verwerfen");
        EXPECT_EQ(q.buttons[2].caption, "Besser: Speichern");
        // After "Nein!" the window is still there. It is closed by discarding, so that the next
        // round opens a new one and not this one with its changed text.
        if (w) {
            dialogs.Answer(mrYes);
            Close(w);
        }
    }

    // "Besser: Speichern" closes only after a successful save.
    WriteFile(NotesPath(), "alt");
    QPointer<TNotizenForm> w = Open();
    Type(w, QStringLiteral(" neu"));
    const QString blocker = QString::fromStdString(NotesPath() + ".part");
    // A directory under the name of the file plus ".part" stands in the way of the save and makes
    // it fail.
    ASSERT_TRUE(QDir().mkdir(blocker));
    dialogs.Answer(mrOk);
    // The first answer chooses saving, this one closes the error message.
    dialogs.Answer(mrOk);
    EXPECT_FALSE(Close(w));
    // Cleared away again so that the second attempt below can succeed.
    QDir().rmdir(blocker);
    EXPECT_TRUE(dialogs.Last().text.startsWith("Beim Speichern ist ein Fehler aufgetreten !!"));
    EXPECT_TRUE(w);
    // The change is still marked as unsaved, which is why the next close asks again and needs
    // another answer.
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(NotesBytes(), "alt");
    dialogs.Answer(mrOk);
    EXPECT_TRUE(Close(w));
    EXPECT_EQ(NotesBytes(), "alt neu");
}

TEST_F(NotesWindowTest, TheProgramsCloseAsksTheNotesFirst) {
    main->show();
    QPointer<TNotizenForm> w = Open();
    Type(w, QStringLiteral("ungesichert"));

    // Through the title bar: "Beenden?", then the notes; "Nein!" keeps the program.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrNo);
    main->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->MemoText(), "ungesichert");
    // Exactly two questions in this order: had the program gone on after "Nein!", main would no
    // longer be visible above.
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].caption, "Beenden?");
    EXPECT_EQ(dialogs.Requests()[1].text, kQuestion);
    EXPECT_FALSE(Ini().ValueExists("Defaults", "mainwidth")); // nothing of the close sequence ran

    // "Programmende" with "Besser: Speichern": saved, asked once, and the program ends.
    dialogs.Answer(mrOk);
    // This way out does not ask "Beenden?", so one answer is enough and the total rises from 2 to
    // 3.
    main->MenuProgrammendeClick();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(w);
    EXPECT_EQ(dialogs.Requests().size(), 3u);
    EXPECT_EQ(NotesBytes(), "ungesichert");
    EXPECT_TRUE(Ini().ValueExists("Defaults", "mainwidth"));
}

TEST_F(NotesWindowTest, SearchFindsAnyCaseAndGoesOnWithF3) {
    WriteFile(NotesPath(), "Termin bei M\xC3\xBCller\r\nM\xC3\x9CLLER anrufen\r\nm\xC3\xBCller");
    QPointer<TNotizenForm> w = Open();
    // Set up before Ctrl+F, since the key press returns only after the dialog has closed.
    WhenModal<TNotizSuchForm>([](TNotizSuchForm* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "In Notizen suchen");
        dialog->ComboBox()->setEditText(QString::fromUtf8("MÜLLER"));
        dialog->BitBtnSuchClick();
    });
    QTest::keyClick(w->Memo(), Qt::Key_F, Qt::ControlModifier);
    // The window keeps the term in lower case, while the history checked below keeps it as typed.
    EXPECT_EQ(w->SearchTerm(), QString::fromUtf8("müller"));
    // Start and length of the selection, counted in characters of the editor's text.
    const auto selection = [&] {
        const QTextCursor c = w->Memo()->textCursor();
        return std::pair(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    };
    // "Termin bei " is 11 characters long. The first name ends at 17, one line break follows and
    // the second starts at 18; after " anrufen" and another break the third starts at 33. A CR LF
    // kept as two characters would shift the later ones.
    EXPECT_EQ(selection(), std::pair(11, 6));
    QTest::keyClick(w->Memo(), Qt::Key_F3);
    EXPECT_EQ(selection(), std::pair(18, 6));
    QTest::keyClick(w->Memo(), Qt::Key_F3);
    EXPECT_EQ(selection(), std::pair(33, 6));
    dialogs.Answer(mrOk);
    QTest::keyClick(w->Memo(), Qt::Key_F3);
    // The fourth search does not start over at the top but reports that nothing more was found.
    EXPECT_EQ(dialogs.Last().text, QString::fromUtf8("nicht (mehr) gefunden: müller"));
    EXPECT_FALSE(w->Modified());
    // The history holds the term once, in quotes.
    EXPECT_NE(ReadFile(home.File("Mirvalo.ini")).find("HISTORY1=\"M\xC3\x9CLLER\"\n"), std::string::npos);

    dialogs.Answer(mrOk);
    // A search from the start that finds nothing has its own message, without "(mehr)".
    w->SearchFromStart("Zahnarzt");
    EXPECT_EQ(dialogs.Last().text, "nicht gefunden: zahnarzt");
}

TEST_F(NotesWindowTest, TheSearchDialogKeepsItsHistory) {
    {
        TIniFile ini = Ini();
        ini.BeginUpdate();
        for (int i = 1; i <= 6; ++i) {
            ini.WriteQuotedString("NotizenSuchHistory", QStringLiteral("HISTORY%1").arg(i),
                                  QStringLiteral("T%1").arg(i));
        }
        ini.WriteString("NotizenSuche", "LetzteSuche", "T1");
        ini.EndUpdate();
    }
    {
        TNotizSuchForm dialog(nullptr);
        // Called directly because the dialog is never shown here; after it the history and the
        // last term are in the box.
        dialog.FormShow();
        EXPECT_EQ(dialog.ComboBox()->count(), 6);
        EXPECT_EQ(dialog.ComboBox()->currentText(), "T1");
        // The blanks around the term must be cut off, or " T5 " would count as a new term beside
        // T5.
        dialog.ComboBox()->setEditText(" T5 ");
        dialog.BitBtnSuchClick();
        EXPECT_EQ(dialog.result(), mrOk);
        // A known term moves to the front instead of being added again: T1 to T4 each move down
        // one place, T6 stays last and the count stays 6.
        EXPECT_EQ(dialog.History(), QStringList({"T5", "T1", "T2", "T3", "T4", "T6"}));
    }
    EXPECT_EQ(Ini().ReadString("NotizenSuche", "LetzteSuche", ""), "T5");
    EXPECT_EQ(Ini().ReadString("NotizenSuchHistory", "HISTORY6", ""), "T6");

    // Esc: no term, but the typed text is remembered.
    TNotizSuchForm dialog(nullptr);
    // Starts out filled, so that the empty result shows the call cleared it.
    QString term = "x";
    WhenModal<TNotizSuchForm>([](TNotizSuchForm* d) {
        d->ComboBox()->setEditText("halb getippt");
        QTest::keyClick(d->ComboBox()->lineEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.AskSearchTerm(term), mrCancel);
    EXPECT_TRUE(term.isEmpty());
    EXPECT_EQ(Ini().ReadString("NotizenSuche", "LetzteSuche", ""), "halb getippt");
    // Text typed and then cancelled is kept as the last search but does not enter the history.
    EXPECT_EQ(Ini().ReadSection("NotizenSuchHistory").size(), 6);
}

TEST_F(NotesWindowTest, MenuAndToolButtonOpenOneWindow) {
    QAction* item = main->MenuItem("MenuNotizenClick");
    QAction* tool = main->ToolButtonAction("MenuNotizenClick");
    ASSERT_TRUE(item && tool);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(tool->isEnabled());
    tool->trigger();
    // A QPointer, so that it turns null when the window is deleted and can be compared until then.
    QPointer<QWidget> first = main->SingleWindowRef(SingleWindow::Notes);
    ASSERT_TRUE(qobject_cast<TNotizenForm*>(first));
    item->trigger();
    // The second trigger must give the same window back, not a second one over the same file.
    EXPECT_EQ(main->SingleWindowRef(SingleWindow::Notes), first);
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    // After the close the entry must make a new window, so the main form may not hold on to the
    // deleted one.
    item->trigger();
    EXPECT_NE(main->SingleWindowRef(SingleWindow::Notes), nullptr);
}

TEST_F(NotesWindowTest, BadFilesAndHostileSettingsLoseNothing) {
    {
        TIniFile ini = Ini();
        ini.BeginUpdate();
        for (const char* key : {"FontSize", "FontStyle", "FontColor", "Top", "Left", "Width", "Height"}) {
            // Far below the range of a 32-bit number. The window must still open with its
            // defaults, checked below as 12 points and a width of 700.
            ini.WriteString("Notizen", key, "-99999999999");
        }
        ini.WriteString("Notizen", "FontName", QString(10000, u'x'));
        ini.WriteString("Notizen", "Wrap", "vielleicht");
        ini.EndUpdate();
    }
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
        bytes += "Zeile ";
        bytes += std::to_string(i);
        // Mixes single CR with CR LF, so the file has no uniform line end.
        bytes += i % 3 == 0 ? std::string("\r") : std::string("\r\n");
        // The length is given because the bytes include a NUL, which would end a plain literal
        // after the first byte. FC and 80 are no valid UTF-8 here, so reading the file as UTF-8
        // alone cannot work.
        bytes += i % 7 == 0 ? std::string("\xFC\0\x80", 3) : std::string("x");
    }
    WriteFile(NotesPath(), bytes);
    QPointer<TNotizenForm> w = Open();
    // Taken right after Open, so this text has to be small enough to be filled in at once; larger
    // notes arrive in pieces.
    const QString text = w->MemoText();
    EXPECT_EQ(text, PlainNotesText(bytes));
    EXPECT_EQ(w->Memo()->font().pointSize(), 12);
    EXPECT_EQ(w->width(), 700);
    Type(w, QStringLiteral("!"));
    EXPECT_TRUE(w->ToolButtonSaveClick());
    // Compares the decoded texts and not the bytes, so the save may write the notes in another
    // form as long as nothing is lost.
    EXPECT_EQ(PlainNotesText(NotesBytes()), text + u'!');
}

TEST_F(NotesWindowTest, LargeNotesFillThePieceByPieceAndWaitForSaving) {
    QString text;
    // The emoji takes two UTF-16 units, so the end of a piece can fall inside it. The line
    // number's growing width shifts where that happens.
    for (int i = 0; text.size() < 3 * kNotesFillPiece; ++i) {
        text += QStringLiteral("%1 Zeile mit \U0001F600 und Müller\n").arg(i);
    }
    WriteFile(NotesPath(), PlainNotesBytes(text));
    QPointer<TNotizenForm> w = Open();
    // Without this state the checks that follow would prove nothing, so the test stops here if the
    // text was filled in at once.
    ASSERT_TRUE(w->Filling());
    EXPECT_LT(w->MemoText().size(), text.size());
    EXPECT_TRUE(w->Memo()->isReadOnly());
    EXPECT_FALSE(w->ToolButtonSaveClick());                     // a part of the notes is never saved
    // No step is registered for a dialog, so one opening here would have nobody to answer it.
    QTest::keyClick(w->Memo(), Qt::Key_F, Qt::ControlModifier); // no search dialog yet
    // Each round lets the window add more text. The limit of 100 turns a fill that never finishes
    // into a failed test instead of a hang.
    for (int i = 0; i < 100 && w->Filling(); ++i) {
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(w->Filling());
    EXPECT_EQ(w->MemoText(), text);
    // Text put in by the loading must not count as a change by the user.
    EXPECT_FALSE(w->Modified());
    EXPECT_FALSE(w->Memo()->isReadOnly());
    EXPECT_TRUE(w->ToolButtonSave()->isEnabled());
    // The text ends in a line break, so the empty line after it counts too: hence the breaks plus
    // one.
    EXPECT_EQ(w->PanelText(2), QStringLiteral("Zeilen: %1").arg(text.count(u'\n') + 1));
    EXPECT_EQ(w->Memo()->textCursor().position(), 0); // the caret stays at the start while the rest comes
    QTest::keyClick(w->Memo(), Qt::Key_End, Qt::ControlModifier);
    Type(w, QStringLiteral("Ende"));
    EXPECT_TRUE(w->ToolButtonSaveClick());
    EXPECT_EQ(PlainNotesText(NotesBytes()), text + QStringLiteral("Ende"));
    EXPECT_EQ(dialogs.Requests().size(), 0u);
}

TEST_F(NotesWindowTest, APasswordChangeReenciphersTheNotes) {
    WriteStoredPassword("alt");
    main->SetActivePassword("alt");
    // Stored password, active password and notes all have to agree on "alt" before the change.
    StoreEnciphered(QString::fromUtf8("Tresor: 4711 für Müller"), "alt");
    {
        ModalScript script;
        script.Then(EnterPassword("neu"));
        dialogs.Answer(mrYes);
        // The call returns the password in force afterwards. The script answers the password
        // dialog it opens, and the queued "Yes" its question.
        EXPECT_EQ(TPWDForm::ChangePassword(*main, main->PwdForm(), "alt", "neu"), "neu");
    }
    EXPECT_EQ(DecipherNotes(NotesBytes(), "neu"), QString::fromUtf8("Tresor: 4711 für Müller"));
    QPointer<TNotizenForm> w = Open();
    // The test never sets "neu" as active itself, so opening without a lock shows that the change
    // did it.
    EXPECT_EQ(w->Access(), NotesAccess::Enciphered);
    Close(w);

    // Not re-enciphered when the user keeps the appointments as they are.
    const std::string before = NotesBytes();
    dialogs.Answer(mrNo);
    // The password is removed although the answer was no, so the notes stay enciphered with "neu".
    EXPECT_EQ(TPWDForm::ChangePassword(*main, main->PwdForm(), "neu", ""), "");
    EXPECT_EQ(NotesBytes(), before);

    // Removed with "Ja": the notes become plain.
    main->SetActivePassword("neu");
    WriteStoredPassword("neu");
    dialogs.Answer(mrYes);
    EXPECT_EQ(TPWDForm::ChangePassword(*main, main->PwdForm(), "neu", ""), "");
    EXPECT_EQ(NotesBytes(), "Tresor: 4711 f\xC3\xBCr M\xC3\xBCller");
    // The default is true, so a missing entry would fail the check; "off" has to be really stored.
    EXPECT_FALSE(Ini().ReadBool("Notizen", "Encrypt", true));
}

} // namespace
