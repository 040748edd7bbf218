/*
 * Serves real time until Fix switches one shared static state to virtual time, which Sleep and the
 * Advance calls then move by hand; Release switches back.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace mirvalo {

namespace {

struct ClockState {
    bool fixed = false;
    QDateTime now;
    std::int64_t ticks = 0;
};

ClockState& State() {
    static ClockState state;
    return state;
}

QElapsedTimer& RealTicks() {
    // Starts on the first call, so real ticks count from about 0 then.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

QDateTime Clock::Now() {
    return State().fixed ? State().now : QDateTime::currentDateTime();
}

QDate Clock::Today() {
    return Now().date();
}

std::int64_t Clock::TickCount() {
    return State().fixed ? State().ticks : RealTicks().elapsed();
}

void Clock::Sleep(int ms) {
    if (ms <= 0) {
        return;
    }
    if (State().fixed) {
        State().ticks += ms;
        State().now = State().now.addMSecs(ms);
        return;
    }
    QThread::msleep(static_cast<unsigned long>(ms));
}

void Clock::Fix(const QDateTime& now) {
    State().fixed = true;
    State().now = now;
    State().ticks = 1'000'000;
}

void Clock::AdvanceDays(int days) {
    // Leaves the ticks alone, unlike AdvanceMs, which moves both.
    State().now = State().now.addDays(days);
}
void Clock::AdvanceMonths(int months) {
    // QDateTime clips the day to the month's length: one month after 31 January is the last day of
    // February.
    State().now = State().now.addMonths(months);
}

void Clock::AdvanceMs(std::int64_t ms) {
    State().ticks += ms;
    State().now = State().now.addMSecs(ms);
}

void Clock::Release() {
    State().fixed = false;
}
bool Clock::IsFixed() {
    return State().fixed;
}

} // namespace mirvalo
