/*
 * Builds a small modal-style information dialog in its constructor: a framed panel with two
 * pictures beside lines of text and two links, and a centred button below that closes it. The
 * links are plain labels: each carries its full target in its tooltip, and the dialog watches them
 * through its event filter. A mouse release on one passes from the filter to the click handler,
 * which hands the tooltip's text to the desktop to open.
 */
#include "app/AboutBoxForm.h"

#include "ui/Fonts.h"
#include "ui/Placement.h"
#include "ui/ToolIcons.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mirvalo {

QString TAboutBox::MailTarget() {
    return QStringLiteral("mailto:mirvalo@example.org?subject=Mirvalo");
}
QString TAboutBox::WebTarget() {
    return QStringLiteral("https://mirvalo.example.org");
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setProperty("Tag", 0);
    setFont(FormFont());

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* pictures = new QVBoxLayout;
    // The image number also ends up in the object name, giving ProgramIcon4 and ProgramIcon16.
    // Scaling keeps the proportions within 48 by 48, so a 32 by 16 picture would become 48 by 24.
    for (int image : {4, 16}) {
        auto* pic = new QLabel(panel);
        pic->setObjectName(QStringLiteral("ProgramIcon%1").arg(image));
        pic->setPixmap(ToolImage(image).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pictures->addWidget(pic);
    }
    pictures->addStretch();

    auto* texts = new QVBoxLayout;
    // A pixelSize of 0 leaves the label with the font it inherits from the dialog; bold counts
    // only together with a size above 0.
    auto addLine = [panel, texts](const QString& name, const QString& text, int pixelSize = 0, bool bold = false) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(name);
        if (pixelSize > 0) {
            l->setFont(MakeFont(QStringLiteral("MS Sans Serif"), pixelSize, bold));
        }
        texts->addWidget(l);
    };
    addLine(QStringLiteral("ProductName"), QStringLiteral("Mirvalo"), 22, true);
    addLine(QStringLiteral("Version"), QStringLiteral("Version 2.0"));
    addLine(QStringLiteral("Copyright"), QStringLiteral("20.10. 2022"));
    addLine(QStringLiteral("Maker"), QStringLiteral("Ein Programm des Mirvalo-Teams"));
    addLine(QStringLiteral("Contact"), QStringLiteral("Fragen und Anregungen gern per E-Mail oder über die Webseite:"));
    texts->addWidget(MakeLink(QStringLiteral("MailLink"), QStringLiteral("mirvalo@example.org"), MailTarget()));
    texts->addWidget(MakeLink(QStringLiteral("WebLink"), QStringLiteral("mirvalo.example.org"), WebTarget()));

    auto* panelLayout = new QHBoxLayout(panel);
    // Adding the column layouts here also makes the panel the parent of the link labels, which
    // MakeLink creates as children of the dialog.
    panelLayout->addLayout(pictures);
    panelLayout->addSpacing(12);
    panelLayout->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("OK!"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The size must be settled from the finished layout before the dialog is placed.
    adjustSize();
    CentreOnScreen(this);
}

QLabel* TAboutBox::MakeLink(const QString& name, const QString& text, const QString& target) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setToolTip(target); // the hint keeps the target
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    l->setPalette(pal);
    l->setCursor(Qt::PointingHandCursor);
    // Without this filter the label would only look like a link, as QLabel has no clicked signal.
    l->installEventFilter(this);
    return l;
}

void TAboutBox::LinkClick(QLabel* link) {
    // The tooltip is the only place the target is kept, so changing its wording changes what
    // opens.
    QDesktopServices::openUrl(QUrl(link->toolTip()));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* l = qobject_cast<QLabel*>(watched)) {
            LinkClick(l);
            // Returning true ends the event here; everything else goes on to QDialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mirvalo
