#pragma once
// The About box: program name, version, maker and links.
#include <QDialog>

class QLabel;

namespace mirvalo {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    static QString MailTarget();
    static QString WebTarget();

    // Opens the target kept in the link label's hint.
    void LinkClick(QLabel* link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* MakeLink(const QString& name, const QString& text, const QString& target);
};

} // namespace mirvalo
