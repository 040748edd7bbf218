#pragma once
// A status bar panel that shows one line of plain text, as a label in a status bar
// looks. Unlike a label it tells assistive technology about a new text only while
// one is listening, so a window that rewrites its status on every step does not
// pay for accessibility nobody uses. Screen readers still read the text: the
// panel's accessible name is its text.
#include <QString>
#include <QWidget>

namespace mirvalo {

class TStatusText : public QWidget {
    Q_OBJECT
public:
    // The panel keeps the width it is made with; it is one line of its font high.
    explicit TStatusText(int width, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace mirvalo
