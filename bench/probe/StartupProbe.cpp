// The program's start as the user has it, ended at the first painted calendar,
// or a bare Qt window ended at its first paint: the two sides of the start
// benchmark (bench/StartupBench.cpp runs this program and times it).
//
//   mirvalo_startup_probe mirvalo   the real start (settings, database, main
//                                   window, start calendar) up to the calendar's
//                                   first paint
//   mirvalo_startup_probe bare      QApplication and one empty window up to its
//                                   first paint
//
// Either ends with exit code 0 right after that paint; nothing is written.
#include "app/MainForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <unistd.h>

namespace {

// Ends the process once a paint of the watched widget has been handled.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString objectName) : name_(std::move(objectName)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == name_) {
            QTimer::singleShot(0, [] { ::_exit(0); }); // after this paint has been handled
        }
        return false;
    }

private:
    QString name_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    if (std::strcmp(argv[1], "bare") == 0) {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        FirstPaint painted(QStringLiteral("BareWindow"));
        app.installEventFilter(&painted);
        QWidget window;
        window.setObjectName(QStringLiteral("BareWindow"));
        window.resize(400, 300);
        window.show();
        return QApplication::exec();
    }
    if (std::strcmp(argv[1], "mirvalo") == 0) {
        int qtArgc = 1;
        mirvalo::TApplication app(qtArgc, argv);
        FirstPaint painted(QStringLiteral("PaintBox"));
        app.installEventFilter(&painted);
        mirvalo::RunProgram(app);
        return 3; // the calendar was never painted
    }
    return 2;
}
