#pragma once
// The controls whose text becomes record text. Whatever reaches them (typed,
// pasted, dropped, set by the program) passes CleanRecordText, and their lengths
// count Windows-1252 bytes, which for the characters left is one per character.
#include "platform/RecordText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>
#include <string>
#include <string_view>

namespace mirvalo {

// The validator behind every single-line record field; it cleans rather than refuses.
class RecordTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Makes an existing line edit (also the one of an editable combo box) a record field.
void MakeRecordField(QLineEdit* edit, int maxBytes);
// A record field for a password: shows "*" for every character.
void MakePasswordRecordField(QLineEdit* edit, int maxBytes);

// A single-line record field.
class TRecordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRecordEdit(int maxBytes, QWidget* parent = nullptr);
    std::string RecordText() const;              // Windows-1252
    void SetRecordText(std::string_view cp1252); // Windows-1252
};

// A multi-line record memo; the record side has CR LF line breaks.
class TRecordMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TRecordMemo(QWidget* parent = nullptr);
    std::string RecordText() const;
    void SetRecordText(std::string_view cp1252);

protected:
    // With tabChangesFocus() on, Tab moves on and Ctrl+Tab inserts a tab.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace mirvalo
