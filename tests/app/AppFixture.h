#pragma once
// A program folder of its own (MIRVALO_HOME) with the clock fixed, for window tests
// of the main window.
#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/CoreTestDir.h"
#include "support/GuiScriptedDialogs.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace mirvalo::test {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("MIRVALO_HOME", QByteArray::fromStdString(home.Path()));
        ResetProgramFolder();
        Clock::Fix(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    }
    void TearDown() override {
        Clock::Release();
        qunsetenv("MIRVALO_HOME");
        ResetProgramFolder();
    }
    TIniFile Ini() const { return TIniFile(QString::fromStdString(home.File("Mirvalo.ini"))); }

    TestDir home;
    ScriptedDialogs dialogs;
};

// Calls step with the database wait window each time the event loop turns while
// it is up (the wait runs its own loop), for as long as the object lives.
class WaitWindowWatch {
public:
    explicit WaitWindowWatch(std::function<void(QWidget* window)> step) : step_(std::move(step)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("DbWaitForm") && w->isVisible()) {
                    step_(w);
                }
            }
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> step_;
    QTimer timer_;
};

// A running main window on the test's program folder, for the window tests.
class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        main = std::make_unique<TMainForm>();
        ASSERT_FALSE(main->ConnectFailed());
    }
    void TearDown() override {
        main.reset();
        ProgramTest::TearDown();
    }
    TDataBase& Db() { return main->DataBase(); }

    std::unique_ptr<TMainForm> main;
};

} // namespace mirvalo::test
