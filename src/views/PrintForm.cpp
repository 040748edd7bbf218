/*
 * Lets the user choose how a list is put out, then appends it to the print file or prints it in
 * pages. PrintList leads the way: it shows the dialog, has the rows and the text built from the
 * answers, and passes the same text to either output. The dialog checks its input when OK is
 * pressed and hands over values only after that. Each output path reports its own failures, so a
 * false result needs no further message from the caller.
 */
#include "views/PrintForm.h"
#include "ui/Accessible.h"

#include "platform/Cp1252.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"
#include "views/ListForm.h"
#include "views/PrintLayout.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QVBoxLayout>

namespace mirvalo {

TPrintForm::TPrintForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Ausgabe-Auswahl"));
    // The title bar has no close button; the dialog ends through its buttons or the keyboard.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* group = new QGroupBox(QStringLiteral("Ausgabemedium"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QVBoxLayout(group);
    printer_ = new QRadioButton(QStringLiteral("Drucker"), group);
    printer_->setObjectName(QStringLiteral("RadioButtonPrinter"));
    file_ = new QRadioButton(QStringLiteral("Datei (siehe Optionen/Drucken)"), group);
    file_->setObjectName(QStringLiteral("RadioButtonFile"));
    file_->setChecked(true);
    gl->addWidget(printer_);
    gl->addWidget(file_);
    bems_ = new QCheckBox(QStringLiteral("mit Bemerkungen / Kontakten"), this);
    bems_->setObjectName(QStringLiteral("CheckBoxBems"));
    bems_->setChecked(true);
    dispo_ = new QCheckBox(QStringLiteral("mit Dispositions-Freiraum:"), this);
    dispo_->setObjectName(QStringLiteral("CheckBoxDispo"));
    dispoCount_ = new QLineEdit(QStringLiteral("2"), this);
    dispoCount_->setObjectName(QStringLiteral("EditDispoCount"));
    dispoCount_->setMaxLength(1);
    dispoCount_->setFixedWidth(30);
    // The pattern lets the field be empty, so that its digit can be deleted and retyped. Collect
    // is what refuses an empty field.
    dispoCount_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), dispoCount_));
    // Matches the unticked box at the start; from then on CheckBoxDispoClick keeps the two in
    // step.
    dispoCount_->setEnabled(false);
    NameControl(dispoCount_, QStringLiteral("Dispositions-Freiraum, Leerzeilen"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbruch"), this);
    cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    auto* dispoRow = new QHBoxLayout;
    dispoRow->addWidget(dispo_);
    dispoRow->addWidget(dispoCount_);
    dispoRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(bems_);
    layout->addLayout(dispoRow);
    layout->addLayout(buttons);
    // Taken after all controls are in the layout, since sizeHint is computed from them.
    setFixedSize(sizeHint());
    connect(dispo_, &QCheckBox::toggled, this, &TPrintForm::CheckBoxDispoClick);
    connect(ok, &QPushButton::clicked, this, &TPrintForm::BitBtnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A negative count means this list offers no free lines: the box is disabled and stays unticked,
// so Collect gives 0.
void TPrintForm::Prepare(int dispoCount) {
    dispo_->setEnabled(dispoCount >= 0);
    if (dispoCount >= 0) {
        dispoCount_->setText(QString::number(dispoCount));
    }
}

void TPrintForm::CheckBoxDispoClick() {
    dispoCount_->setEnabled(dispo_->isChecked());
}

// Returns false before any argument is written, with the focus in the empty field. The count is
// required only while its box is ticked.
bool TPrintForm::Collect(bool& toFile, bool& withRemarks, int& dispoCount) {
    if (dispo_->isChecked() && dispoCount_->text().isEmpty()) {
        dispoCount_->setFocus();
        return false;
    }
    toFile = file_->isChecked();
    withRemarks = bems_->isChecked();
    dispoCount = dispo_->isChecked() ? dispoCount_->text().toInt() : 0;
    return true;
}

void TPrintForm::BitBtnOKClick() {
    // The values are thrown away; the call serves as the check that keeps the dialog open on bad
    // input.
    bool f = false, w = false;
    int d = 0;
    if (Collect(f, w, d)) {
        done(mrOk);
    }
}

// dispoCount goes in as the proposal and comes out as the choice. On cancel all three arguments
// keep the caller's values.
int TPrintForm::Execute(bool& toFile, bool& withRemarks, int& dispoCount) {
    Prepare(dispoCount);
    CentreOver(this, parentWidget(), 0);
    if (exec() != mrOk) {
        return mrCancel;
    }
    // Cannot fail here, because the OK button ends the dialog only after a successful Collect.
    Collect(toFile, withRemarks, dispoCount);
    return mrOk;
}

namespace {

// Appends block to the print file as one whole: the file is rewritten beside
// itself and replaces the old one only when complete.
bool AppendToPrintFile(const QString& path, const std::string& block) {
    // A missing file is created empty first, so that reading the old content below works the same
    // in both cases. The handle closes at the end of this block.
    if (!QFileInfo::exists(path)) {
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly)) {
            Dialogs::Message(
                QStringLiteral("Achtung"),
                QStringLiteral("Beim Neuanlagen der \"Printerdatei\" gab es einen Fehler - Siehe Optionen!"),
                DialogIcon::None, Dialogs::OkButton(), mrOk);
            return false;
        }
    }
    QFile old(path);
    QSaveFile out(path);
    // Without the fallback, a folder that permits no temporary file makes the open fail instead of
    // having the old file overwritten directly.
    out.setDirectWriteFallback(false);
    bool ok = old.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    if (ok) {
        // The old content goes first and the new block after it. A short write of the block counts
        // as failure, and then commit is not reached.
        ok = out.write(old.readAll()) >= 0 &&
             out.write(block.data(), static_cast<qint64>(block.size())) == static_cast<qint64>(block.size());
        // Closed before the commit, because Windows does not replace a file that is still open.
        old.close();
        ok = ok && out.commit();
    }
    if (!ok) {
        out.cancelWriting();
        Dialogs::Message(QStringLiteral("Achtung"),
                         QStringLiteral("Die Druckdatei \"%1\" konnte nicht geschrieben werden: %2")
                             .arg(path, out.errorString().isEmpty() ? old.errorString() : out.errorString()),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
    }
    return ok;
}

} // namespace

bool PrintLines(QPrinter& printer, const std::string& text) {
    QPainter p;
    if (!p.begin(&printer)) {
        return false;
    }
    const QFont font = MakeFont(QStringLiteral("Courier New"), 9, false);
    p.setFont(QFont(font.family(), 9));
    // Measured for the printer and not the screen, so line heights are in the same device pixels
    // as the page rectangle.
    const QFontMetrics fm(p.font(), &printer);
    const int lineHeight = fm.lineSpacing();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Two lines are kept free: the page number stands in the lower one, the upper separates it
    // from the text. With a height of 1000 and lines of 50, text ends at 900 and the footer starts
    // at 950.
    const int footer = 2 * lineHeight;
    const int usable = page.height() - footer;
    // Blocks: the lines of one record, up to and with its empty line.
    std::vector<std::vector<QString>> blocks(1);
    for (const std::string& line : SplitPrintLines(text)) {
        blocks.back().push_back(QString::fromStdString(line));
        // The empty line closes its block. If the text ends with one, the last block stays empty
        // and draws nothing.
        if (line.empty()) {
            blocks.emplace_back();
        }
    }
    int y = 0;
    int pageNo = 1;
    const auto footerLine = [&] {
        p.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight), Qt::AlignHCenter,
                   QStringLiteral("Seite %1").arg(pageNo));
    };
    for (const auto& block : blocks) {
        const int height = static_cast<int>(block.size()) * lineHeight;
        // A block that does not fit in the rest of the page moves to the next one as a whole. At
        // the top of a page (y is 0) it does not, or a block too long for any page would leave an
        // empty one behind.
        if (y > 0 && y + height > usable) {
            footerLine();
            printer.newPage();
            ++pageNo;
            y = 0;
        }
        for (const QString& line : block) {
            // With lines of 50 and 900 usable, the line at y 850 still fits exactly; the one at
            // 900 goes to a new page.
            if (y + lineHeight > usable) { // a block longer than a page breaks inside
                footerLine();
                printer.newPage();
                ++pageNo;
                y = 0;
            }
            // drawText takes the baseline, so the ascent is added to the line's top edge.
            p.drawText(0, y + fm.ascent(), line);
            y += lineHeight;
        }
    }
    // The loop writes a footer only when it leaves a page, so the last page gets its number here.
    footerLine();
    return p.end();
}

bool PrintList(TListForm* list) {
    TMainForm& main = *TMainForm::Instance();
    bool toFile = true;
    bool withRemarks = true;
    // Only lists of full weeks offer free lines, proposing 2; -1 disables the choice in the
    // dialog.
    int dispoCount = list->Params().FullWeeks ? 2 : -1;
    {
        TPrintForm dialog(list);
        if (dialog.Execute(toFile, withRemarks, dispoCount) != mrOk) {
            return false;
        }
    }
    // Clamped so that -1, the mark for "not offered", cannot get into the layout as a count.
    const TKalRecList rows = PrintRows(list->Entries(), list->Params(), std::max(0, dispoCount));
    PrintOptions options;
    options.WithRemarks = withRemarks;
    options.DispoCount = std::max(0, dispoCount);
    std::string text;
    {
        BusyCursor busy;
        text = BuildPrintText(list->Params(), rows, options, main.DataBase(), main.ActivePassword());
    }
    if (toFile) {
        const QString path = QString::fromStdString(main.Settings().PrintFileName);
        // The failure has already been shown by AppendToPrintFile, so no second message follows.
        if (!AppendToPrintFile(path, text)) {
            return false;
        }
        // The print file may be one the user never chose (the home folder when there
        // is no desktop folder): the message names it.
        Dialogs::Message(QStringLiteral("Drucken"), PrintFileWrittenText(path), DialogIcon::Information,
                         Dialogs::OkButton(), mrOk);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(list->windowTitle());
    // Without a chosen printer the printing ends here silently, and the result is false as with a
    // cancelled dialog.
    if (!Dialogs::ChoosePrinter(printer, QStringLiteral("Drucken"))) {
        return false;
    }
    if (!PrintLines(printer, text)) {
        Dialogs::Message(QStringLiteral("Achtung"), QStringLiteral("Der Drucker konnte nicht angesprochen werden."),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        return false;
    }
    return true;
}

} // namespace mirvalo
