#pragma once
// The application object: its top-level handler shows file errors (and any other
// error an event handler lets escape) in a German message box, and the program goes on.
#include <QApplication>

namespace mirvalo {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message of the error currently being handled.
    static void ShowException(const std::exception_ptr& error);
    // Loads Qt's German translations so standard buttons speak German.
    static void InstallGermanTranslations(QCoreApplication& app);
};

} // namespace mirvalo
