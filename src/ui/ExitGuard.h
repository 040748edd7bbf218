#pragma once
// The silent check on leaving a field: when the user leaves a field whose input is
// invalid, the focus goes back to it without a message. The user is never trapped:
// moving to one of the escape controls (Cancel), closing the window, pressing
// Escape or switching to another window is always allowed.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace mirvalo {

class ExitGuard : public QObject {
    Q_OBJECT
public:
    // check runs when field loses the focus; it may rewrite the field and returns
    // whether the input may stand.
    ExitGuard(QWidget* field, std::function<bool()> check, QList<QWidget*> escapes);
    // Runs the check as leaving would; gives the focus back when it fails.
    bool Leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* field_;
    std::function<bool()> check_;
    QList<QPointer<QWidget>> escapes_;
};

} // namespace mirvalo
