#pragma once
// The small window shown while the program waits for a database directory that
// is not there (a network drive not yet connected): which path it waits for, and
// a button to stop waiting. Without it the wait of up to a minute shows nothing.
#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

namespace mirvalo {

class TDataBase;

class TDbWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TDbWaitForm(const std::string& directory, QWidget* parent = nullptr);
    // Lets the window react; false once the user has stopped the wait.
    bool Tick();
    void BitBtnAbbrechenClick() { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

// db.Open(timeoutMs), with the wait window up while the directory is missing.
bool OpenWithWaitWindow(TDataBase& db, int timeoutMs);

} // namespace mirvalo
