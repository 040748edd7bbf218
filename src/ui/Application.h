#pragma once
// The application object: its top-level handler shows file errors (and any other
// error an event handler lets escape) in a German message box, and the program goes on.
#include <QApplication>

namespace mirvalo {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message of the error currently being handled.
    static void ShowException(const std::exception_ptr& error);
    // Loads Qt's German translations so standard buttons speak German.
    static void InstallGermanTranslations(QCoreApplication& app);
    // Waits until fontconfig, begun on a thread of its own when the application
    // was made, is ready: called before the first text is measured, so that Qt
    // does not read the same configuration a second time beside it.
    static void WaitForFontConfig();
};

} // namespace mirvalo
