/*
 * Checks the input widgets where Qt's Unicode text meets the single-byte text of a record, and the
 * guard that holds the focus on an invalid field. Text arrives by key events, by the clipboard and
 * by the setters, and is then read back in record form. The mask tests compare whole strings,
 * blanks included, because the position of a digit carries meaning. The focus test needs a shown,
 * active window and a run of the event loop after most focus changes.
 */
#include "ui/ExitGuard.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace mirvalo;

namespace {
// Types text the way a keyboard with any layout delivers it.
void Type(QWidget* w, const QString& text) {
    // One key press per character with Key_unknown, so the widget has to go by the event's text
    // and not by the key code.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}
} // namespace

TEST(RecordEditForm, TypedPastedAndSetTextsAreCleanedAndCountedInBytes) {
    TRecordEdit edit(10);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("a|b"));
    EXPECT_EQ(edit.RecordText(), "ab");
    // After "ab" the paste adds x, drops the bar, turns the umlaut into byte E4, drops the cup and
    // makes one blank of CR LF. That is 7 bytes up to "yz", which leaves room for at most 3 of the
    // 10000 q.
    QApplication::clipboard()->setText(QString::fromUtf16(u"x|\u00E4\u2615\r\nyz") + QString(10000, u'q'));
    edit.paste();
    EXPECT_EQ(edit.RecordText().substr(0, 7), "abx\xE4 yz");
    EXPECT_LE(edit.RecordText().size(), 10u);
    edit.SetRecordText("M\xFCller|");
    EXPECT_EQ(edit.RecordText(), "M\xFCller");
}

TEST(RecordEditForm, MemoKeepsLinesAndRefusesWhatRecordsCannotHold) {
    TRecordMemo memo;
    memo.show();
    Type(&memo, QStringLiteral("a|b"));
    QTest::keyClick(&memo, Qt::Key_Return);
    // The umlaut fits into one byte, FC; the cup has no such byte and vanishes.
    Type(&memo, QString::fromUtf16(u"\u00FC\u2615"));
    EXPECT_EQ(memo.RecordText(), "ab\r\n\xFC");
    QMimeData data;
    data.setText(QString::fromUtf16(u"\n|x\ty\U0001F600"));
    memo.moveCursor(QTextCursor::End);
    // The clipboard takes ownership of the object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(new QMimeData);
    QApplication::clipboard()->setText(data.text());
    memo.paste();
    // The pasted line feed is stored as CR LF and the tab stays, unlike the bar and the emoji,
    // which is a surrogate pair in UTF-16.
    EXPECT_EQ(memo.RecordText(), "ab\r\n\xFC\r\nx\ty");
    memo.SetRecordText("eins\r\nzwei");
    EXPECT_EQ(memo.toPlainText(), "eins\nzwei");
    EXPECT_EQ(memo.RecordText(), "eins\r\nzwei");
}

TEST(MaskEditForm, TextIsTheBlankFilledMaskText) {
    // With 1 in the second mask part Text() includes the separators, and unfilled places read as
    // blanks: 2 + 1 + 2 + 1 + 4 = 10 characters.
    TMaskEdit date(QStringLiteral("99/99/9999;1;_"));
    EXPECT_EQ(date.Text(), "  .  .    ");
    date.SetText("24.12.    ");
    EXPECT_EQ(date.Text(), "24.12.    ");
    date.SetText(" 5.  .2026");
    EXPECT_EQ(date.Text(), " 5.  .2026");
    date.clear();
    date.show();
    date.setFocus();
    date.setCursorPosition(0);
    // The cursor steps over the separator by itself: four digits fill day and month, and the year
    // stays blank.
    QTest::keyClicks(&date, QStringLiteral("1503"));
    EXPECT_EQ(date.Text(), "15.03.    ");

    TMaskEdit time(QStringLiteral("99:99;1;_"));
    EXPECT_EQ(time.Text(), "  :  ");
    time.SetText("09:30");
    EXPECT_EQ(time.Text(), "09:30");

    TMaskEdit phone(QStringLiteral("(999999) 9999999999;1;_"));
    EXPECT_EQ(phone.Text(), "(      )           ");
    phone.SetText("(0711  ) 12345     ");
    EXPECT_EQ(phone.Text(), "(0711  ) 12345     ");

    // With 0 in the second mask part Text() holds just the entered characters, so "0" comes back
    // without padding to four places.
    TMaskEdit count(QStringLiteral("9999;0;_"));
    count.SetText("0");
    EXPECT_EQ(count.Text(), "0");
    count.SetText("999");
    EXPECT_EQ(count.Text(), "999");
    TMaskEdit plz(QStringLiteral("999999;0;_"));
    EXPECT_EQ(plz.Text(), "");
    plz.SetText("70173");
    EXPECT_EQ(plz.Text(), "70173");
}

TEST(ExitGuardForm, InvalidFieldTakesTheFocusBackButNeverFromCancel) {
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), &dialog);
    bool valid = false;
    int checks = 0;
    new ExitGuard(field,
                  [&] {
                      ++checks;
                      return valid;
                  },
                  {cancel});
    dialog.show();
    // Focus changes reach the fields only while their window is the active one.
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    QApplication::processEvents();
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // One attempt to leave runs the check once; handing the focus back does not run it again.
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(field->hasFocus());

    cancel->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Cancel is on the guard's list of exceptions, so leaving for it does not even run the check.
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(cancel->hasFocus());

    field->setFocus();
    // Set before the focus moves on, because the guard asks at the moment of leaving.
    valid = true;
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
}
