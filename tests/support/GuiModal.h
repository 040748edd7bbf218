#pragma once
// Answers the program's own modal windows as they appear: every time a modal
// window is up, the next step runs on it (the step ends the window). A step left
// over at the end fails the test.
#include <QApplication>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace mirvalo::test {

class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;
    ModalScript() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    ~ModalScript() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " modal step(s) never ran"; }
    ModalScript& Then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    // Modal windows seen, in order, by object name.
    const QStringList& Seen() const { return seen_; }

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        seen_ << modal->objectName();
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected modal window " << modal->objectName().toStdString();
            modal->close();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(modal);
    }
    QTimer timer_;
    std::deque<Step> steps_;
    QStringList seen_;
};

// Answers one modal window of type T that a flow under test opens: the answer
// runs from the event loop once a window of type T is the active modal widget.
template <typename T> void WhenModal(std::function<void(T*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(0);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, tries] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (++*tries > 10000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected modal window never opened";
        }
    });
    timer->start();
}

} // namespace mirvalo::test
