#pragma once
// "Statistik": counts appointments and contacts, showing each number as soon as
// its pass over the file is done.
#include <QDialog>
#include <array>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mirvalo {

class TMainForm;

class TStatistikForm : public QDialog {
    Q_OBJECT
public:
    explicit TStatistikForm(TMainForm* main);

    void TimerTimer();
    bool Counting() const { return counting_; }
    bool Done() const { return done_; }
    // The value label of a step (1..19) and the two "nach Reorganisation verbleiben:".
    QLabel* StepLabel(int step) const { return values_[static_cast<std::size_t>(step)]; }
    QLabel* RemainingAppointments() const { return remainLeft_; }
    QLabel* RemainingContacts() const { return remainRight_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QTimer* Timer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    TMainForm* main_;
    bool counting_ = false;
    bool done_ = false;
    std::array<QLabel*, 20> values_{};
    QLabel* remainLeft_;
    QLabel* remainRight_;
    QProgressBar* progress_;
    QPushButton* close_;
    QTimer* timer_;
};

} // namespace mirvalo
