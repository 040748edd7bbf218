/*
 * Runs the notes window: loads the notes file into an editor, searches it and writes it back plain
 * or enciphered. On the first show the settings give font, place and form, and the form together
 * with the active password decides between loading the text and showing a locked notice. Long
 * texts go in piece by piece from the event loop, and until the last piece is in, loading_ mutes
 * change tracking while editing, saving and searching stay locked. A save runs through SaveNotes,
 * which writes the file and then the settings, and brings check box, access_ and modified_ in line
 * with what was written. Closing asks about unsaved changes first, then stores wrap mode and
 * window place.
 */
#include "notes/NotizenForm.h"
#include "ui/Accessible.h"

#include "app/MainForm.h"
#include "notes/NotesSearch.h"
#include "notes/NotizSuchForm.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/WindowPlace.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace mirvalo {

namespace {

// Takes the place of the notes in the editor when they cannot be deciphered, so it must never
// reach the file; ShowLocked sees to that.
const QString kLockedText = QStringLiteral("######## Achtung ########\nZur Bearbeitung von verschlüsselten Notizen\n"
                                           "muss das Passwort eingegeben worden sein !!");
const QString kSaveFailed = QStringLiteral("Beim Speichern ist ein Fehler aufgetreten !!");

// Where the window is laid out before the settings place it.
const NotesWindowSettings kDesign = [] {
    NotesWindowSettings d;
    d.left = 100;
    // The constructor takes the 120 off again and lays the window out at 100; as the fallback for
    // missing settings the top is 220.
    d.top = 100 + 120;
    d.width = 700;
    d.height = 500;
    return d;
}();

// Draws the letters centred on a transparent 24 by 24 pixmap, the icon size set for the toolbar,
// so the icon needs no scaling there.
QIcon LetterIcon(const QString& letters) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont f = MakeFont(QStringLiteral("MS Sans Serif"), 14, true);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

// Red sits in the lowest byte, the reverse of Qt's own QRgb order: 0x00FF8000 gives red 0, green
// 128, blue 255. The top byte is ignored.
QColor ColorOf(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of ColorOf for opaque colours; alpha is dropped. Red 255, green 128, blue 0 becomes
// 0x000080FF.
int BgrOf(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

// Builds the controls but reads neither settings nor notes; that waits for the first show. With
// WA_DeleteOnClose an accepted close also deletes the object, so no pointer to the window may be
// used after that.
TNotizenForm::TNotizenForm(TMainForm* main) : QWidget(main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("NotizenForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 1);
    setWindowTitle(QStringLiteral("Notizen"));
    // CustomizeWindowHint switches off the default title bar buttons, so the ones wanted are
    // listed one by one; maximize is not among them.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    BuildControls();
    setGeometry(kDesign.left, kDesign.top - 120, kDesign.width, kDesign.height);
}

void TNotizenForm::BuildControls() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setIconSize(QSize(24, 24));
    const auto addButton = [this](const QString& name, const QIcon& icon, const QString& hint) {
        QAction* a = toolBar_->addAction(icon, hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        return a;
    };
    toolButtonFont_ =
        addButton(QStringLiteral("ToolButtonFont"), LetterIcon(QStringLiteral("Aa")), QStringLiteral("Schriftart"));
    toolButtonSave_ = addButton(QStringLiteral("ToolButtonSave"), style()->standardIcon(QStyle::SP_DialogSaveButton),
                                QStringLiteral("Sichern (STRG S)"));
    toolButtonSearch_ = addButton(QStringLiteral("ToolButtonSearch"), LetterIcon(QStringLiteral("?")),
                                  QStringLiteral("Suchen (STRG F)"));
    toolButtonSearchOn_ = addButton(QStringLiteral("ToolButtonSearchOn"), LetterIcon(QStringLiteral("?>")),
                                    QStringLiteral("Weitersuchen (F3)"));
    connect(toolButtonFont_, &QAction::triggered, this, &TNotizenForm::ToolButtonFontClick);
    connect(toolButtonSave_, &QAction::triggered, this, [this] { ToolButtonSaveClick(); });
    connect(toolButtonSearch_, &QAction::triggered, this, &TNotizenForm::ToolButtonSearchClick);
    connect(toolButtonSearchOn_, &QAction::triggered, this, &TNotizenForm::ToolButtonSearchGoOnClick);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    NameControl(memo_, QStringLiteral("Notizen"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The selection of a search hit stays visible while a message has the focus.
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    memo_->setPalette(pal);
    // The editor has the focus most of the time and would get the keys first; the filter lets
    // FormKeyPress see them before it.
    memo_->installEventFilter(this);
    connect(memo_, &QPlainTextEdit::textChanged, this, &TNotizenForm::MemoChange);
    connect(memo_, &QPlainTextEdit::cursorPositionChanged, this, &TNotizenForm::UpdateCaret);

    checkBoxWrap_ = new QCheckBox(QStringLiteral("autom. Zeilenumbruch"), this);
    checkBoxWrap_->setObjectName(QStringLiteral("CheckBoxWrap"));
    checkBoxCrypt_ = new QCheckBox(QStringLiteral("verschlüsseln"), this);
    checkBoxCrypt_->setObjectName(QStringLiteral("CheckBoxCrypt"));
    bitBtnClose_ = new QPushButton(QStringLiteral("Schließen"), this);
    bitBtnClose_->setObjectName(QStringLiteral("BitBtnClose"));
    bitBtnClose_->setAutoDefault(false);
    connect(checkBoxWrap_, &QCheckBox::toggled, this, &TNotizenForm::CheckBoxWrapChange);
    // toggled also fires when code sets the box, and the slot saves the notes at once. Code that
    // only wants to show a state must go through SetCryptChecked.
    connect(checkBoxCrypt_, &QCheckBox::toggled, this, &TNotizenForm::CheckBoxCryptChange);
    connect(bitBtnClose_, &QPushButton::clicked, this, &QWidget::close);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    // Minimum widths of the four panels, in order: caret column, caret line, number of lines,
    // number of characters. The update methods address the panels by these indexes.
    const int widths[4] = {50, 50, 100, 150};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panels_[i]->setMinimumWidth(widths[i]);
        statusBar->addWidget(panels_[i]);
    }
    panels_[0]->setText(QStringLiteral("x: 1"));
    panels_[1]->setText(QStringLiteral("y: 1"));

    auto* row = new QHBoxLayout;
    row->addWidget(checkBoxWrap_);
    row->addWidget(checkBoxCrypt_);
    row->addStretch();
    row->addWidget(bitBtnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(toolBar_);
    layout->addWidget(memo_, 1);
    auto* rowHolder = new QWidget(this);
    rowHolder->setLayout(row);
    layout->addWidget(rowHolder);
    layout->addWidget(statusBar);
    memo_->setFocus();
}

// The index is not checked; panel must be 0 to 3.
QString TNotizenForm::PanelText(int panel) const {
    return panels_[panel]->text();
}

// Each separator is replaced by exactly one character, so an index into the result is also a
// position in the document. SelectHit relies on this when it turns a search hit into a selection.
QString TNotizenForm::MemoText() const {
    // The raw text keeps every character (the plain text form turns non-breaking
    // blanks into blanks); only the editor's own line separators become LF.
    QString text = memo_->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = u'\n';
        }
    }
    return text;
}

// A show event can come more than once, for instance after the window was hidden. The flag keeps a
// later one from reading the file again over text being edited.
void TNotizenForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

// Applies the settings, then picks one of three ways to fill the editor. Check boxes are set with
// their signals blocked, because opening the window must not trigger a save.
void TNotizenForm::FormShow() {
    const TIniFile ini(QString::fromStdString(SettingsFileName()));
    const NotesWindowSettings s = ReadNotesSettings(ini, kDesign);
    font_ = s.font;
    ApplyFont();
    PlaceWindow(s);
    SetCryptChecked(s.encrypt);
    if (s.wrap) {
        // With the signal blocked CheckBoxWrapChange does not run, so the wrap mode is set by hand
        // below.
        const QSignalBlocker block(checkBoxWrap_);
        checkBoxWrap_->setChecked(true);
        memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }
    const std::string& password = main_->ActivePassword();
    access_ = NotesAccessFor(s.encrypt, ReadNotesSecret(ini), password);
    switch (access_) {
    case NotesAccess::Locked:
        ShowLocked();
        break;
    case NotesAccess::Enciphered:
        LoadNotes(true);
        break;
    case NotesAccess::Plain:
        // Without a password there is nothing to encipher with, so the box is off. This has to
        // come before LoadNotes: a long text locks the box while it fills, and SetFillLock
        // restores the state it found.
        checkBoxCrypt_->setEnabled(!password.empty());
        LoadNotes(false);
        break;
    }
    modified_ = false;
    memo_->setFocus();
}

// Puts font_ on the editor. The style is a sum of bits: 5 is bold (1) plus underline (4). The
// colour goes into the existing palette, so the highlight colours set in BuildControls stay.
void TNotizenForm::ApplyFont() {
    QFont f = MakePointFont(font_.name, font_.size);
    f.setStyleHint(QFont::Monospace); // an unknown family falls back to a fixed-pitch one
    f.setBold((font_.style & kFontBold) != 0);
    f.setItalic((font_.style & kFontItalic) != 0);
    f.setUnderline((font_.style & kFontUnderline) != 0);
    f.setStrikeOut((font_.style & kFontStrikeOut) != 0);
    memo_->setFont(f);
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Text, ColorOf(font_.color));
    memo_->setPalette(pal);
}

void TNotizenForm::PlaceWindow(const NotesWindowSettings& s) {
    QRect wanted(s.left, s.top, s.width, s.height);
    // A place no screen shows (another monitor, a hostile value) gives way to the design place.
    bool visible = false;
    // Overlapping the usable area of one screen by any part is enough to count as visible.
    for (const QScreen* screen : QGuiApplication::screens()) {
        visible = visible || screen->availableGeometry().intersects(wanted);
    }
    if (!visible) {
        // Only the place changes; the stored size is kept.
        wanted.moveTo(kDesign.left, kDesign.top);
    }
    RestorePlace(this, wanted.topLeft(), wanted.size());
}

// The file is not even read here. Switching off the save button is what protects it:
// ToolButtonSaveClick, which Ctrl+S also goes through, refuses when the button is disabled, so the
// notice cannot overwrite the notes.
void TNotizenForm::ShowLocked() {
    loading_ = true;
    memo_->setPlainText(kLockedText);
    loading_ = false;
    memo_->setReadOnly(true);
    toolButtonSave_->setEnabled(false);
    checkBoxCrypt_->setEnabled(false);
}

// A piece ends at a line break, so that no piece splits a surrogate pair.
namespace {
// Gives the end of the piece starting at from: the first line break at least kNotesFillPiece
// characters on, or the end of the text. The break itself opens the next piece. If the piece
// length were 10, a text of 20 characters with breaks at 4 and 13 would be cut into 0 to 13 and 13
// to 20. A very long last line goes in whole.
qsizetype PieceEnd(const QString& text, qsizetype from) {
    if (text.size() - from <= kNotesFillPiece) {
        return text.size();
    }
    const qsizetype nl = text.indexOf(u'\n', from + kNotesFillPiece);
    return nl < 0 ? text.size() : nl;
}
} // namespace

// Replaces the editor's text. The first piece goes in at once, so the start of the notes is there
// to read; the rest follows through FillMore. For a long text this returns with loading_ still
// true, and FillMore clears it after the last piece.
void TNotizenForm::SetText(const QString& text) {
    loading_ = true;
    fillText_ = text;
    fillPos_ = PieceEnd(text, 0);
    // Straight into the document: the editor's own setPlainText would apply its
    // character format to every line of the notes once more.
    memo_->document()->setPlainText(text.left(fillPos_));
    // The notes open with the caret at their start (the text went in before it).
    memo_->setTextCursor(QTextCursor(memo_->document()));
    UpdateCaret();
    if (Filling()) {
        SetFillLock(true);
        // A zero timer lets the event loop handle painting and input between pieces. As this is
        // the timer's context object, nothing is called once the window has been deleted.
        QTimer::singleShot(0, this, &TNotizenForm::FillMore);
        return;
    }
    fillText_.clear();
    fillPos_ = 0;
    // Must be cleared before MemoChange, which otherwise returns without counting. MemoChange in
    // turn marks the notes as modified, so that flag is reset last.
    loading_ = false;
    MemoChange(); // counters
    modified_ = false;
}

// Appends one piece and schedules itself again until the text is complete, then finishes in the
// same way as the short path of SetText.
void TNotizenForm::FillMore() {
    if (!Filling()) {
        return;
    }
    const qsizetype end = PieceEnd(fillText_, fillPos_);
    QTextDocument* doc = memo_->document();
    // With undo on, each piece would be an undo step and Ctrl+Z could take loaded notes out again.
    // Switching it off also clears the undo history, which costs nothing because the editor is
    // read-only during the fill.
    doc->setUndoRedoEnabled(false);
    // A cursor of its own, so the insertion does not go through the visible caret or the user's
    // selection.
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(fillText_.mid(fillPos_, end - fillPos_));
    doc->setUndoRedoEnabled(true);
    fillPos_ = end;
    if (Filling()) {
        QTimer::singleShot(0, this, &TNotizenForm::FillMore);
        return;
    }
    fillText_.clear();
    fillPos_ = 0;
    SetFillLock(false);
    loading_ = false;
    MemoChange();
    modified_ = false;
}

// Locks or unlocks everything that needs the complete text; a save during the fill would cut the
// notes short. Unlocking brings back the states found at locking, so a cipher box that was off for
// want of a password stays off. Calls must come in pairs: a second lock in a row would remember
// the disabled states.
void TNotizenForm::SetFillLock(bool locked) {
    if (locked) {
        saveWasEnabled_ = toolButtonSave_->isEnabled();
        cryptWasEnabled_ = checkBoxCrypt_->isEnabled();
    }
    memo_->setReadOnly(locked);
    toolButtonSave_->setEnabled(!locked && saveWasEnabled_);
    checkBoxCrypt_->setEnabled(!locked && cryptWasEnabled_);
    toolButtonSearch_->setEnabled(!locked);
    toolButtonSearchOn_->setEnabled(!locked);
}

// The bytes are read and deciphered in one go; only the insertion into the editor is split up. The
// busy cursor therefore ends with the first piece.
void TNotizenForm::LoadNotes(bool enciphered) {
    const BusyCursor busy;
    std::string bytes;
    ReadNotesFile(NotesFileName(), bytes); // missing or unreadable: empty notes
    SetText(enciphered ? DecipherNotes(bytes, main_->ActivePassword()) : PlainNotesText(bytes));
}

// Asks what to do when enciphered notes are to be saved but no password is active. True means the
// save may go on, and enciphered is then false if the user chose plain notes. False means nothing
// may be written.
bool TNotizenForm::ResolveMissingPassword(bool& enciphered) {
    const int answer = Dialogs::Message(
        QStringLiteral("Achtung!"),
        QStringLiteral("ACHTUNG !!\nDas Password ist inzwischen entfernt worden !!\nDie Notizen werden "
                       "verschlüsselt gespeichert, sobald das Password wieder eingegeben ist."),
        DialogIcon::Warning,
        {{QStringLiteral("Password eingeben"), mrRetry},
         {QStringLiteral("Unverschlüsselt speichern"), mrIgnore},
         {QStringLiteral("Abbrechen"), mrCancel}},
        mrRetry);
    if (answer == mrIgnore) {
        enciphered = false;
        return true;
    }
    if (answer != mrRetry) {
        return false;
    }
    main_->MenuPWDeingebenClick();
    // The password prompt may have been left without a password, so the active one is looked at
    // again instead of assuming success.
    if (main_->ActivePassword().empty()) {
        Dialogs::Message(QStringLiteral("Achtung!"),
                         QStringLiteral("Ohne Password werden die Notizen nicht gespeichert."), DialogIcon::Information,
                         Dialogs::OkButton(), mrOk);
        return false;
    }
    return true;
}

// Saves the editor's text in the form asked for and returns whether it was written. Each question
// comes before the file is touched, so a refusal leaves file and settings as they were, and
// modified_ stays set.
bool TNotizenForm::SaveNotes(bool enciphered) {
    if (enciphered && main_->ActivePassword().empty() && !ResolveMissingPassword(enciphered)) {
        return false;
    }
    const QString text = MemoText();
    if (enciphered && !NotesFitCp1252(text)) {
        const int answer = Dialogs::Message(
            QStringLiteral("Achtung!"),
            QStringLiteral("Die Notizen enthalten Zeichen, die verschlüsselt nicht gespeichert werden können;\n"
                           "sie werden dabei zu \"?\".\nTrotzdem verschlüsselt speichern?"),
            DialogIcon::Warning, {{QStringLiteral("Ja"), mrYes}, {QStringLiteral("Nein"), mrNo}}, mrNo);
        if (answer != mrYes) {
            return false;
        }
    }
    // Fetched after the questions, since ResolveMissingPassword may have led to a password being
    // entered.
    const std::string& password = main_->ActivePassword();
    try {
        const BusyCursor busy;
        // The file comes first: if writing it fails, the exception skips the settings and they
        // still describe the old file.
        WriteNotesFile(NotesFileName(), enciphered ? EncipherNotes(text, password) : PlainNotesBytes(text));
        TIniFile ini(QString::fromStdString(SettingsFileName()));
        WriteNotesForm(ini, enciphered, password);
    } catch (const FileError& e) {
        Dialogs::Message(QStringLiteral("Notizen"), kSaveFailed + u'\n' + QString::fromStdString(e.GermanMessage()),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        return false;
    }
    // The form written can differ from the box: with the box ticked, no password active and plain
    // saving chosen, enciphered is false by now and the tick has to go.
    SetCryptChecked(enciphered);
    access_ = enciphered ? NotesAccess::Enciphered : NotesAccess::Plain;
    modified_ = false;
    return true;
}

// Shows a state without acting on it. Unblocked, the change would reach CheckBoxCryptChange and
// save the notes.
void TNotizenForm::SetCryptChecked(bool checked) {
    const QSignalBlocker block(checkBoxCrypt_);
    checkBoxCrypt_->setChecked(checked);
}

// Returns true only if the notes were written. The button's enabled state is the guard for the
// keyboard and the close question too, as neither is stopped by a greyed button.
bool TNotizenForm::ToolButtonSaveClick() {
    if (!toolButtonSave_->isEnabled()) {
        return false;
    }
    return SaveNotes(checkBoxCrypt_->isChecked());
}

// Ticking or clearing the box rewrites the file at once in the new form, including edits not saved
// before. By the time this runs the box has already changed, so on failure the old state is the
// opposite of wanted.
void TNotizenForm::CheckBoxCryptChange() {
    const bool wanted = checkBoxCrypt_->isChecked();
    if (!SaveNotes(wanted)) {
        SetCryptChecked(!wanted); // the box shows the form the file has
    }
}

void TNotizenForm::CheckBoxWrapChange() {
    memo_->setLineWrapMode(checkBoxWrap_->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    UpdateLineCount();
    UpdateCaret();
}

// Lets the user pick a font, applies it and stores it right away, independent of saving the notes.
// description carries the current font in and the chosen one out; cancelling or an unreadable
// description changes nothing.
void TNotizenForm::ToolButtonFontClick() {
    QString description = memo_->font().toString();
    if (!Dialogs::ChooseFixedFont(QStringLiteral("Schriftart"), description)) {
        return;
    }
    QFont chosen;
    if (!chosen.fromString(description)) {
        return;
    }
    font_.name = FontNameToStore(font_.name, chosen.family(), MapFontFamily(font_.name));
    // pointSize is -1 for a font sized in pixels; that and sizes outside 4 to 144 leave the old
    // size in place.
    if (chosen.pointSize() >= kNotesMinFontSize && chosen.pointSize() <= kNotesMaxFontSize) {
        font_.size = chosen.pointSize();
    }
    font_.style = (chosen.bold() ? kFontBold : 0) | (chosen.italic() ? kFontItalic : 0) |
                  (chosen.underline() ? kFontUnderline : 0) | (chosen.strikeOut() ? kFontStrikeOut : 0);
    // The font description holds no colour, so the one in use is read back from the editor and
    // stored unchanged.
    font_.color = BgrOf(memo_->palette().color(QPalette::Text));
    ApplyFont();
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    WriteNotesFont(ini, font_);
}

void TNotizenForm::ToolButtonSearchClick() {
    if (Filling()) {
        return;
    }
    QString term;
    {
        // The inner block destroys the dialog before the search starts, so it is gone when a
        // "nicht gefunden" message appears. An empty term, as after a cancelled dialog, starts no
        // search.
        TNotizSuchForm dialog(this);
        dialog.AskSearchTerm(term);
    }
    if (!term.isEmpty()) {
        SearchFromStart(term);
    }
}

// The anchor goes to the start of the hit and the caret to its end, which is where searching on
// continues.
void TNotizenForm::SelectHit(qsizetype start, qsizetype length) {
    QTextCursor cursor(memo_->document());
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
    memo_->setTextCursor(cursor);
    memo_->ensureCursorVisible();
}

// Searches from the top whatever the caret's place. The term is kept even without a hit, so F3
// repeats it.
void TNotizenForm::SearchFromStart(const QString& term) {
    searchTerm_ = term.toLower();
    const NotesHit hit = FindInNotes(MemoText(), searchTerm_);
    if (!hit.Found()) {
        Dialogs::ShowMessage(QStringLiteral("nicht gefunden: ") + searchTerm_);
        return;
    }
    SelectHit(hit.start, hit.length);
}

void TNotizenForm::ToolButtonSearchGoOnClick() {
    if (searchTerm_.isEmpty() || Filling()) {
        return;
    }
    QTextCursor cursor = memo_->textCursor();
    // Starting at the end of the selection steps past the current hit: one at 10 with length 3
    // continues from 13. Hits therefore do not overlap; "aa" in "aaaa" is found at 0 and 2. The
    // search does not wrap round to the start.
    const int from = cursor.selectionEnd();
    cursor.setPosition(from);
    memo_->setTextCursor(cursor);
    const NotesHit hit = FindInNotes(MemoText(), searchTerm_, from);
    if (!hit.Found()) {
        Dialogs::ShowMessage(QStringLiteral("nicht (mehr) gefunden: ") + searchTerm_);
        return;
    }
    SelectHit(hit.start, hit.length);
}

// Runs on every change of the text. During loading it does nothing, so that filling the editor
// neither marks the notes as modified nor recounts for each piece.
void TNotizenForm::MemoChange() {
    if (loading_) {
        return;
    }
    modified_ = true;
    UpdateLineCount();
    // The document counts a closing paragraph separator that is not part of the text, hence minus
    // 1: empty notes show 0. A line break counts as one character.
    panels_[3]->setText(QStringLiteral("Zeichen: %1").arg(memo_->document()->characterCount() - 1));
}

// Blocks are lines of the text, so a line wrapped over several rows counts once and empty notes
// have one line.
void TNotizenForm::UpdateLineCount() {
    panels_[2]->setText(QStringLiteral("Zeilen: %1").arg(memo_->document()->blockCount()));
}

// Qt counts from 0, the panels from 1. The column is counted from the start of the text line, also
// on a wrapped row.
void TNotizenForm::UpdateCaret() {
    const QTextCursor cursor = memo_->textCursor();
    panels_[0]->setText(QStringLiteral("x: %1").arg(cursor.positionInBlock() + 1));
    panels_[1]->setText(QStringLiteral("y: %1").arg(cursor.blockNumber() + 1));
}

void TNotizenForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateLineCount();
}

// Handles the window's shortcuts and returns whether the key was used up. Escape counts only
// without modifiers, while the Ctrl keys and F3 also work with others held, such as Ctrl+Shift+S.
bool TNotizenForm::FormKeyPress(QKeyEvent* event) {
    const int key = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
    } else if (ctrl && key == Qt::Key_S) {
        ToolButtonSaveClick();
    } else if (ctrl && key == Qt::Key_F) {
        ToolButtonSearchClick();
    } else if (key == Qt::Key_F3) {
        ToolButtonSearchGoOnClick();
    } else {
        return false;
    }
    return true;
}

// Reached when a control other than the editor has the focus and passes the key on; the editor's
// keys come through eventFilter.
void TNotizenForm::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyPress(event)) {
        QWidget::keyPressEvent(event);
    }
}

bool TNotizenForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_ && event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event))) {
        // True stops the event here, so the editor does not also act on a shortcut.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns whether the window may close. Discarding allows it, and saving allows it only if the
// save succeeded; a failed or refused save keeps the window open with the text in it.
bool TNotizenForm::FormCloseQuery() {
    if (!modified_) {
        return true;
    }
    const int answer =
        Dialogs::Message(QStringLiteral("Achtung!"),
                         QStringLiteral("Die Notizen wurden geändert!\nWirklich verwerfen?"), DialogIcon::Warning,
                         {{QStringLiteral("Nein!"), mrNo},
                          {QStringLiteral("Ja: Verwerfen"), mrYes},
                          {QStringLiteral("Besser: Speichern"), mrOk}},
                         mrNo);
    if (answer == mrYes) {
        return true;
    }
    return answer == mrOk && ToolButtonSaveClick();
}

// Fills in just what WriteNotesWindow stores. The font was stored when it was chosen, and the form
// when the notes were saved.
void TNotizenForm::FormClose() {
    NotesWindowSettings s;
    s.wrap = checkBoxWrap_->isChecked();
    const QPoint place = RememberedPlace(this);
    s.top = place.y();
    s.left = place.x();
    s.width = width();
    s.height = height();
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    WriteNotesWindow(ini, s);
}

void TNotizenForm::closeEvent(QCloseEvent* event) {
    // A window that agreed to close is not asked again (the program's close asks
    // it first and then closes all windows).
    if (!closing_) {
        if (!FormCloseQuery()) {
            // An ignored close event keeps the window open and, despite WA_DeleteOnClose, alive.
            event->ignore();
            return;
        }
        closing_ = true;
        FormClose();
    }
    event->accept();
}

} // namespace mirvalo
