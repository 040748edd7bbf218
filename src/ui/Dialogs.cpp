/*
 * Turns each question to the user into one request and hands it to the current provider: the
 * installed one or, with none installed, a Qt-backed one made on first use. The public calls fill
 * in the fields their kind needs and read result and value from the answer. Value questions write
 * the caller's variable only on mrOk, so after a false return it still holds its old content.
 * Choosing a printer is the exception, as without an installed provider it works on the QPrinter
 * directly and never calls Ask. The installed pointer is shared static state without a lock.
 */
#include "ui/Dialogs.h"

#include "ui/Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace mirvalo {

namespace {

// Returns the pointer by reference, so Install can assign through it. As a function-local static
// it is ready on first use, whatever the order in which other statics are set up.
DialogProvider*& Installed() {
    static DialogProvider* provider = nullptr;
    return provider;
}

QMessageBox::Icon ToQtIcon(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Error:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Null when no window of the program is active; Qt then shows the dialog without a parent.
QWidget* Parent() {
    return QApplication::activeWindow();
}

} // namespace

// Only the pointer is kept: the caller still owns the provider and must keep it alive until
// another one, or nullptr, is installed.
void Dialogs::Install(DialogProvider* provider) {
    Installed() = provider;
}

DialogProvider& Dialogs::Provider() {
    static QtDialogProvider qtProvider;
    return Installed() != nullptr ? *Installed() : qtProvider;
}

int Dialogs::Message(const QString& caption, const QString& text, DialogIcon icon,
                     const std::vector<DialogButton>& buttons, int defaultResult) {
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultResult = defaultResult;
    return Provider().Ask(r).result;
}

void Dialogs::ShowMessage(const QString& text) {
    Message(QApplication::applicationDisplayName(), text, DialogIcon::None, OkButton(), mrOk);
}

void Dialogs::ShowMessagePos(const QString& text, int left, int top) {
    MessagePos(QApplication::applicationDisplayName(), text, DialogIcon::None, left, top);
}

void Dialogs::MessagePos(const QString& caption, const QString& text, DialogIcon icon, int left, int top) {
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = OkButton();
    r.defaultResult = mrOk;
    r.positioned = true;
    r.left = left;
    r.top = top;
    Provider().Ask(r);
}

namespace {

// value serves as the initial content of the request and as the place for the answer. Any result
// other than mrOk, even mrYes, counts as a refusal.
bool AskValue(DialogKind kind, const QString& caption, const QString& text, const QString& directory,
              const QString& filter, QString& value, bool fixedPitch = false) {
    DialogRequest r;
    r.fixedPitch = fixedPitch;
    r.kind = kind;
    r.caption = caption;
    r.text = text;
    r.value = value;
    r.directory = directory;
    r.filter = filter;
    const DialogAnswer a = Dialogs::Provider().Ask(r);
    if (a.result != mrOk) {
        return false;
    }
    value = a.value;
    return true;
}

} // namespace

bool Dialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    return AskValue(DialogKind::Input, caption, prompt, {}, {}, value);
}

// Unlike InputQuery it leaves r.value empty: the text already in value is not offered in the box,
// yet it is replaced once the user confirms.
bool Dialogs::PasswordQuery(const QString& caption, const QString& prompt, QString& value) {
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.caption = caption;
    r.text = prompt;
    r.password = true;
    const DialogAnswer a = Dialogs::Provider().Ask(r);
    if (a.result != mrOk) {
        return false;
    }
    value = a.value;
    return true;
}

bool Dialogs::OpenFileName(const QString& caption, const QString& directory, const QString& filter, QString& fileName) {
    return AskValue(DialogKind::OpenFile, caption, {}, directory, filter, fileName);
}

bool Dialogs::SaveFileName(const QString& caption, const QString& directory, const QString& filter, QString& fileName) {
    return AskValue(DialogKind::SaveFile, caption, {}, directory, filter, fileName);
}

bool Dialogs::SelectDirectory(const QString& caption, QString& directory) {
    // directory is both the starting folder and the result. The request holds its own copies, so
    // writing the answer back at the end does not disturb it.
    return AskValue(DialogKind::SelectDirectory, caption, {}, directory, {}, directory);
}

bool Dialogs::ChooseFont(const QString& caption, QString& font) {
    return AskValue(DialogKind::Font, caption, {}, {}, {}, font);
}

bool Dialogs::ChooseFixedFont(const QString& caption, QString& font) {
    return AskValue(DialogKind::Font, caption, {}, {}, {}, font, true);
}

bool Dialogs::ChoosePrinter(QPrinter& printer, const QString& caption) {
    // Qt's print dialog stores the chosen settings in the QPrinter itself, and a DialogRequest has
    // no field for one, so this path cannot go through Ask.
    if (Installed() == nullptr) {
        QPrintDialog dialog(&printer, Parent());
        dialog.setWindowTitle(caption);
        return dialog.exec() == QDialog::Accepted;
    }
    DialogRequest r;
    r.kind = DialogKind::Print;
    r.caption = caption;
    const DialogAnswer a = Provider().Ask(r);
    // mrOk without a file name counts as a cancel, because the output goes to that file. The
    // printer is still unchanged at this point.
    if (a.result != mrOk || a.value.isEmpty()) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(a.value);
    return true;
}

DialogAnswer QtDialogProvider::Ask(const DialogRequest& r) {
    TApplication::WaitForFontConfig(); // a message at start may come before the main window's first text
    // Starts out as mrCancel with an empty value, so a kind that sets nothing reads as cancelled.
    DialogAnswer answer;
    switch (r.kind) {
    case DialogKind::Message: {
        QMessageBox box(ToQtIcon(r.icon), r.caption, r.text, QMessageBox::NoButton, Parent());
        // Messages may quote record texts, which can look like markup.
        box.setTextFormat(Qt::PlainText);
        if (r.positioned) {
            box.move(r.left, r.top);
        }
        // For buttons added by caption the return value of exec() does not carry the caller's
        // numbers, so each button is remembered with its result and looked up afterwards.
        std::vector<std::pair<QAbstractButton*, int>> map;
        for (const DialogButton& b : r.buttons) {
            QPushButton* pb = box.addButton(b.caption, QMessageBox::ActionRole);
            map.emplace_back(pb, b.result);
            if (b.result == r.defaultResult) {
                box.setDefaultButton(pb);
            }
            // Picks the button that Escape and closing the window stand for. A lone button
            // qualifies whatever its result, so closing a plain OK message gives mrOk. When
            // several qualify the last one added wins: with Yes, No, Cancel that is Cancel.
            if (b.result == mrCancel || b.result == mrAbort || b.result == mrNo || r.buttons.size() == 1) {
                box.setEscapeButton(pb);
            }
        }
        box.exec();
        answer.result = mrCancel;
        for (const auto& [button, result] : map) {
            if (box.clickedButton() == button) {
                answer.result = result;
            }
        }
        break;
    }
    case DialogKind::Input: {
        bool ok = false;
        const QString v = QInputDialog::getText(Parent(), r.caption, r.text,
                                                r.password ? QLineEdit::Password : QLineEdit::Normal, r.value, &ok);
        // ok decides, not the text: an empty input that was confirmed is still mrOk.
        answer = {ok ? mrOk : mrCancel, v};
        break;
    }
    case DialogKind::OpenFile: {
        // A suggested name is joined to the folder: "/tmp" and "a.txt" start the dialog at
        // "/tmp/a.txt". Without a name it just opens in the folder.
        const QString dir = r.value.isEmpty() ? r.directory : r.directory + QLatin1Char('/') + r.value;
        const QString f = QFileDialog::getOpenFileName(Parent(), r.caption, dir, r.filter);
        // Qt reports a cancelled file dialog only by an empty name.
        answer = {f.isEmpty() ? mrCancel : mrOk, f};
        break;
    }
    case DialogKind::SaveFile: {
        const QString dir = r.value.isEmpty() ? r.directory : r.directory + QLatin1Char('/') + r.value;
        const QString f = QFileDialog::getSaveFileName(Parent(), r.caption, dir, r.filter);
        answer = {f.isEmpty() ? mrCancel : mrOk, f};
        break;
    }
    case DialogKind::SelectDirectory: {
        const QString d = QFileDialog::getExistingDirectory(Parent(), r.caption, r.directory);
        answer = {d.isEmpty() ? mrCancel : mrOk, d};
        break;
    }
    case DialogKind::Print:
        answer.result = mrCancel; // handled by Dialogs::ChoosePrinter with the printer at hand
        break;
    case DialogKind::Font: {
        bool ok = false;
        QFont initial;
        initial.fromString(r.value);
        // On cancel getFont returns the initial font, so only ok tells whether the user chose one.
        const QFont f =
            QFontDialog::getFont(&ok, initial, Parent(), r.caption,
                                 r.fixedPitch ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions());
        answer = {ok ? mrOk : mrCancel, f.toString()};
        break;
    }
    }
    return answer;
}

} // namespace mirvalo
