/*
 * Keeps the text of line edits and memos within what the records can hold. Single-line fields are
 * cleaned by a validator, while the memo filters each way in separately: keys, input methods,
 * paste and drop, and text set by the program. Reading a line edit cleans once more and converts
 * to Windows-1252; the memo leaves its conversion to MemoToRecord.
 */
#include "ui/RecordEdit.h"

#include "platform/Cp1252.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace mirvalo {

QValidator::State RecordTextValidator::validate(QString& input, int& pos) const {
    // The cursor keeps its place among the characters that stay.
    const QString before = CleanRecordText(input.left(pos), TextLines::Single);
    // For "ab|c" with the cursor at 3 the part before it cleans to "ab" and the whole to "abc", so
    // the cursor moves to 2. The minimum keeps it inside the text.
    const QString all = CleanRecordText(input, TextLines::Single);
    if (all != input) {
        input = all;
        pos = static_cast<int>(std::min(before.size(), all.size()));
    }
    return Acceptable;
}

void MakeRecordField(QLineEdit* edit, int maxBytes) {
    // The edit is the validator's parent and deletes it.
    edit->setValidator(new RecordTextValidator(edit));
    edit->setMaxLength(maxBytes);
}

void MakePasswordRecordField(QLineEdit* edit, int maxBytes) {
    MakeRecordField(edit, maxBytes);
    edit->setEchoMode(QLineEdit::Password);
    // 42 is the code of "*". This call replaces any style sheet set on the edit before.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

TRecordEdit::TRecordEdit(int maxBytes, QWidget* parent) : QLineEdit(parent) {
    MakeRecordField(this, maxBytes);
}

std::string TRecordEdit::RecordText() const {
    return ToCp1252(CleanRecordText(text(), TextLines::Single));
}

void TRecordEdit::SetRecordText(std::string_view cp1252) {
    setText(FromCp1252(cp1252));
}

TRecordMemo::TRecordMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // With the bar always shown, the width left for the text does not change when the lines
    // outgrow the memo.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

std::string TRecordMemo::RecordText() const {
    return MemoToRecord(toPlainText());
}

void TRecordMemo::SetRecordText(std::string_view cp1252) {
    setPlainText(CleanRecordText(MemoFromRecord(cp1252), TextLines::Multi));
}

namespace {
bool IsCtrlTab(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier;
}
} // namespace

bool TRecordMemo::event(QEvent* event) {
    // Ctrl+Tab is the window switch elsewhere; in a memo that Tab leaves it types the tab.
    if (event->type() == QEvent::ShortcutOverride && tabChangesFocus() && IsCtrlTab(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt send the key to the memo as an ordinary key press
        // instead of firing the shortcut; keyPressEvent then inserts the tab.
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TRecordMemo::keyPressEvent(QKeyEvent* event) {
    if (tabChangesFocus() && IsCtrlTab(event) && !isReadOnly()) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys without printable text, such as Backspace, Enter and the arrows, skip the filter and go
    // to the base class.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        const QString clean = CleanRecordText(typed, TextLines::Multi);
        if (clean.isEmpty()) {
            event->accept(); // "|" or a character the records cannot hold
            return;
        }
        if (clean != typed) {
            insertPlainText(clean);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TRecordMemo::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    const QString clean = CleanRecordText(commit, TextLines::Multi);
    if (clean != commit) {
        // Only committed text enters the document, so the preedit text passes unchanged. The
        // replacement range is carried over, or the cleaned text would land beside the characters
        // it should replace.
        QInputMethodEvent cleaned(event->preeditString(), event->attributes());
        cleaned.setCommitString(clean, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cleaned);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool TRecordMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

// Paste and drop both arrive here; only the plain text is taken, any formatting is dropped.
void TRecordMemo::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) {
        insertPlainText(CleanRecordText(source->text(), TextLines::Multi));
    }
}

} // namespace mirvalo
