#pragma once
// The dialog seam: every message box, question with own button captions, input
// box and file, folder or font dialog goes through here. Production shows Qt's
// dialogs; tests install a scripted provider that records each request and
// answers from a queue.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

class QPrinter;
class QWidget;

namespace mirvalo {

// Modal results, numbered as the program's windows report them.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class DialogIcon { None, Information, Warning, Error, Question };

enum class DialogKind { Message, Input, OpenFile, SaveFile, SelectDirectory, Font, Print };

struct DialogButton {
    QString caption;
    int result = mrNone;
};

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString caption;
    QString text; // message, or the prompt of an input box
    DialogIcon icon = DialogIcon::None;
    std::vector<DialogButton> buttons;
    int defaultResult = mrNone;
    QString value;     // initial value: input text, file name, folder, font description
    QString filter;    // file dialogs: "Beschreibung (*.ext);;..."
    QString directory; // file dialogs: initial folder
    // Messages placed by the program: the top left corner on the screen. The window
    // system may not honour it (Wayland places windows itself).
    bool positioned = false;
    int left = 0;
    int top = 0;
    // Font dialogs: offer fixed-pitch fonts only.
    bool fixedPitch = false;
    // Input boxes: the typed text is not shown (a password).
    bool password = false;
};

struct DialogAnswer {
    int result = mrCancel; // mrOk when a value was chosen
    QString value;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual DialogAnswer Ask(const DialogRequest& request) = 0;
};

class Dialogs {
public:
    // Installs a provider (tests); nullptr restores Qt's dialogs.
    static void Install(DialogProvider* provider);
    static DialogProvider& Provider();

    // A message box with the given buttons; returns the result of the one pressed.
    static int Message(const QString& caption, const QString& text, DialogIcon icon,
                       const std::vector<DialogButton>& buttons, int defaultResult);
    // A plain information message with an OK button.
    static void ShowMessage(const QString& text);
    // The same with its top left corner at (left, top).
    static void ShowMessagePos(const QString& text, int left, int top);
    // A message with an OK button and an icon, its top left corner at (left, top).
    static void MessagePos(const QString& caption, const QString& text, DialogIcon icon, int left, int top);
    // An input box; true and the text when confirmed.
    static bool InputQuery(const QString& caption, const QString& prompt, QString& value);
    // The same for a password: what is typed shows as dots.
    static bool PasswordQuery(const QString& caption, const QString& prompt, QString& value);
    static bool OpenFileName(const QString& caption, const QString& directory, const QString& filter,
                             QString& fileName);
    static bool SaveFileName(const QString& caption, const QString& directory, const QString& filter,
                             QString& fileName);
    static bool SelectDirectory(const QString& caption, QString& directory);
    // font: QFont::toString() form.
    static bool ChooseFont(const QString& caption, QString& font);
    // The same offering fixed-pitch fonts only.
    static bool ChooseFixedFont(const QString& caption, QString& font);
    // The system's print dialog (which also prints to a PDF file). A scripted
    // provider answers with the name of a PDF file to print into.
    static bool ChoosePrinter(QPrinter& printer, const QString& caption);

    static std::vector<DialogButton> OkButton() { return {{QStringLiteral("OK"), mrOk}}; }
};

// Qt's own dialogs, with the main window as parent.
class QtDialogProvider : public DialogProvider {
public:
    DialogAnswer Ask(const DialogRequest& request) override;
};

} // namespace mirvalo
