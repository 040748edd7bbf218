#pragma once
// "Notizen": the free-text notes, a plain-text editor with a fixed-pitch font,
// search, a status bar and optional enciphering with the active password. At most
// one is open; the main window keeps the reference, closing frees it.
#include "notes/NotesFile.h"
#include "notes/NotesSettings.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace mirvalo {

class TMainForm;

// Notes longer than this many characters go into the editor in pieces of about
// this size: the window shows the first piece at once instead of waiting for the
// editor to build every line of a large file.
inline constexpr qsizetype kNotesFillPiece = qsizetype{1} << 19;

class TNotizenForm : public QWidget {
    Q_OBJECT
public:
    explicit TNotizenForm(TMainForm* main);
    static QWidget* Create(TMainForm* main) { return new TNotizenForm(main); }

    QPlainTextEdit* Memo() const { return memo_; }
    QCheckBox* CheckBoxWrap() const { return checkBoxWrap_; }
    QCheckBox* CheckBoxCrypt() const { return checkBoxCrypt_; }
    QAction* ToolButtonSave() const { return toolButtonSave_; }
    QString PanelText(int panel) const;
    bool Modified() const { return modified_; }
    // Large notes reach the editor piece by piece from the event loop; until the
    // last piece is in, the editor is read-only and saving and searching wait.
    bool Filling() const { return fillPos_ < fillText_.size(); }
    NotesAccess Access() const { return access_; }
    const QString& SearchTerm() const { return searchTerm_; }
    // The editor's text with LF line breaks, every character as it stands.
    QString MemoText() const;

    // Handlers, callable from tests.
    void FormShow();
    // Saves in the form CheckBoxCrypt asks for; false when nothing was saved.
    bool ToolButtonSaveClick();
    void CheckBoxCryptChange();
    void CheckBoxWrapChange();
    void ToolButtonFontClick();
    void ToolButtonSearchClick();
    void ToolButtonSearchGoOnClick();
    // Searches for term from the start of the text; the term is kept lower-cased.
    void SearchFromStart(const QString& term);
    // Whether the window may close; asks when the notes were changed.
    bool FormCloseQuery();
    void FormClose();
    // Esc, Ctrl+S, Ctrl+F and F3 wherever the focus is; true when handled.
    bool FormKeyPress(QKeyEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ApplyFont();
    void PlaceWindow(const NotesWindowSettings& s);
    void ShowLocked();
    void LoadNotes(bool enciphered);
    bool SaveNotes(bool enciphered);
    // Asks what to do with enciphered notes while no password is active: true and
    // enciphered set when the save may go on.
    bool ResolveMissingPassword(bool& enciphered);
    void SetCryptChecked(bool checked);
    void SetText(const QString& text);
    void FillMore();
    void SetFillLock(bool locked);
    void MemoChange();
    void UpdateCaret();
    void UpdateLineCount();
    void SelectHit(qsizetype start, qsizetype length);

    TMainForm* main_;
    QToolBar* toolBar_ = nullptr;
    QAction* toolButtonFont_ = nullptr;
    QAction* toolButtonSave_ = nullptr;
    QAction* toolButtonSearch_ = nullptr;
    QAction* toolButtonSearchOn_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QCheckBox* checkBoxWrap_ = nullptr;
    QCheckBox* checkBoxCrypt_ = nullptr;
    QPushButton* bitBtnClose_ = nullptr;
    QLabel* panels_[4] = {};
    NotesFontSetting font_;
    NotesAccess access_ = NotesAccess::Plain;
    QString searchTerm_;
    bool modified_ = false;
    bool loading_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;
    QString fillText_;
    qsizetype fillPos_ = 0;
    // Enabled states of the controls that wait while the editor fills.
    bool saveWasEnabled_ = true;
    bool cryptWasEnabled_ = true;
};

} // namespace mirvalo
