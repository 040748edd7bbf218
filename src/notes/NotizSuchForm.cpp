/*
 * Asks for a search term in a modal dialog and remembers what was entered. AskSearchTerm loads the
 * history through FormShow, runs the dialog and hands back the term. Every way of closing passes
 * through done, which saves through FormClose before the dialog ends. history_ is the working copy
 * for one showing, and changed_ and closed_ tell FormClose whether there is something to write.
 */
#include "notes/NotizSuchForm.h"

#include "notes/NotesSearch.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvalo {

TNotizSuchForm::TNotizSuchForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("NotizSuchForm"));
    setWindowTitle(QStringLiteral("In Notizen suchen"));
    // CustomizeWindowHint turns off the default title bar buttons, so only the hints named here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    auto* label = new QLabel(QStringLiteral("Suchbegriff eingeben:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    comboBox_ = new QComboBox(this);
    comboBox_->setObjectName(QStringLiteral("ComboBox"));
    comboBox_->setEditable(true);
    comboBox_->setInsertPolicy(QComboBox::NoInsert); // the history decides what is kept
    comboBox_->setMaxCount(kSearchHistoryMax);
    comboBox_->setMinimumWidth(300);
    // The typed text is completed from the history to the end of the entry.
    comboBox_->completer()->setCompletionMode(QCompleter::InlineCompletion);
    comboBox_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    label->setBuddy(comboBox_);
    auto* search = new QPushButton(QStringLiteral("Suchen"), this);
    search->setObjectName(QStringLiteral("BitBtnSuch"));
    search->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("BitBtnAbbruch"));
    // Otherwise Abbrechen would become the default button while it has the focus, and Enter would
    // cancel.
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(comboBox_);
    layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, &TNotizSuchForm::BitBtnSuchClick);
    // reject calls the virtual done, so cancelling also runs FormClose.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNotizSuchForm::FormShow() {
    const TIniFile ini(QString::fromStdString(SettingsFileName()));
    history_ = ReadSearchHistory(ini);
    // Both flags start anew at each showing; a closed_ left true from the last one would keep
    // FormClose from saving.
    changed_ = false;
    closed_ = false;
    comboBox_->clear();
    comboBox_->addItems(history_);
    // Filling an empty box selects its first entry. The selection is cleared and the text set
    // last, so the box shows the last search and not the newest history entry.
    comboBox_->setCurrentIndex(-1);
    comboBox_->setEditText(ReadLastSearch(ini));
    comboBox_->lineEdit()->selectAll();
    comboBox_->setFocus();
}

int TNotizSuchForm::AskSearchTerm(QString& term) {
    FormShow();
    CentreOver(this, parentWidget(), 0);
    const int result = exec() == mrOk ? mrOk : mrCancel;
    // Read after the dialog has closed; BitBtnSuchClick left the trimmed term in the box.
    term = result == mrOk ? comboBox_->currentText() : QString();
    return result;
}

void TNotizSuchForm::BitBtnSuchClick() {
    const QString term = comboBox_->currentText().trimmed();
    // A term of blanks only counts as cancelling and does not enter the history.
    if (term.isEmpty()) {
        done(mrCancel);
        return;
    }
    // Moves the term to the top before the box is refilled, so index 0 is the term itself.
    PushSearchTerm(history_, term);
    comboBox_->clear();
    comboBox_->addItems(history_);
    comboBox_->setCurrentIndex(0);
    // Puts the trimmed term in the edit field, since FormClose and AskSearchTerm both read the box
    // and not this local value.
    comboBox_->setEditText(term);
    changed_ = true;
    done(mrOk);
}

void TNotizSuchForm::done(int result) {
    // Esc, the close box and both buttons all end here.
    FormClose();
    // Comes after the save, and narrows the result to the two values that AskSearchTerm tells
    // apart.
    QDialog::done(result == mrOk ? mrOk : mrCancel);
}

void TNotizSuchForm::FormClose() {
    // A second call in the same showing must not write again.
    if (closed_) {
        return;
    }
    closed_ = true;
    const QString text = comboBox_->currentText();
    // Cancelling with an empty box keeps the stored last search. Cancelling with text in it stores
    // that text as the last search, but leaves the history as it was loaded.
    if (text.isEmpty() && !changed_) {
        return;
    }
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    WriteSearchState(ini, text, history_);
}

} // namespace mirvalo
