#include "ui/StatusText.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>

namespace mirvalo {

namespace {

class TStatusTextAccessible : public QAccessibleWidget {
public:
    explicit TStatusTextAccessible(TStatusText* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const TStatusText*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* StatusTextAccessible(const QString&, QObject* object) {
    if (auto* panel = qobject_cast<TStatusText*>(object)) {
        return new TStatusTextAccessible(panel);
    }
    return nullptr;
}

} // namespace

TStatusText::TStatusText(int width, QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = (QAccessible::installFactory(&StatusTextAccessible), true);
    Q_UNUSED(factoryInstalled);
    setFixedWidth(width);
}

void TStatusText::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    update();
    // Asking for the accessible interface allocates even with no screen reader
    // running, so the notice goes out only when one is.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QSize TStatusText::sizeHint() const {
    // A laid-out line is a pixel higher than the font's rounded height at some
    // sizes; a label measures its text this way, and the panel stands in for one.
    const int line =
        fontMetrics().boundingRect(QRect(0, 0, minimumWidth(), 2000), Qt::AlignLeft, QStringLiteral(" ")).height();
    const QMargins m = contentsMargins();
    return QSize(minimumWidth(), line + m.top() + m.bottom());
}

QSize TStatusText::minimumSizeHint() const {
    return sizeHint();
}

void TStatusText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    style()->drawItemText(&p, contentsRect(), align, palette(), isEnabled(), text_, foregroundRole());
}

} // namespace mirvalo
