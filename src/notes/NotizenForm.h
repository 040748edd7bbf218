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
};

} // namespace mirvalo
