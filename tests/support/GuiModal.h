#pragma once
// Answers a modal window that a flow under test opens: the answer runs from the
// event loop once a window of type T is the active modal widget.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace mirvalo::test {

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
