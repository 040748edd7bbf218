#pragma once
// The one source of "now", "today", the millisecond tick count and pauses.
// Tests fix the clock; while it is fixed, Sleep advances the tick count at once
// instead of waiting, so no test waits for real seconds.
#include <QDate>
#include <QDateTime>
#include <cstdint>

namespace mirvalo {

class Clock {
public:
    static QDateTime Now();
    static QDate Today();
    static std::int64_t TickCount(); // milliseconds, monotonic
    static void Sleep(int ms);

    // Test double. Fix() freezes now and switches ticks and sleeps to virtual time.
    static void Fix(const QDateTime& now);
    static void Fix(const QDate& today) { Fix(QDateTime(today, QTime(10, 0))); }
    static void AdvanceDays(int days);
    static void AdvanceMonths(int months);
    static void AdvanceMs(std::int64_t ms);
    static void Release();
    static bool IsFixed();
};

// Fixes the clock for a scope and releases it afterwards.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& now) { Clock::Fix(now); }
    explicit FixedClock(const QDate& today) { Clock::Fix(today); }
    ~FixedClock() { Clock::Release(); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace mirvalo
