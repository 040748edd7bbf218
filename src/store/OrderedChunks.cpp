/*
 * Keeps threads in step with three counters and a failure flag: next_ deals out chunk numbers,
 * turn_ names the chunk that may take its place, and written_ counts finished chunks. Waiters spin
 * briefly, then sleep on the counter until it changes. Begin resets everything and so must not
 * overlap a running scan.
 */
#include "store/OrderedChunks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirvalo {

void OrderedChunks::Begin(int chunks) {
    chunks_ = chunks;
    next_.store(0, std::memory_order_relaxed);
    turn_.store(0, std::memory_order_relaxed);
    written_.store(0, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_release);
}

int OrderedChunks::Claim() {
    if (failed_.load(std::memory_order_acquire)) {
        return -1;
    }
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    return i < chunks_ ? i : -1;
}

bool OrderedChunks::AwaitValue(std::atomic<int>& value, int wanted, const std::atomic<bool>& failed) {
    // The other thread is usually a moment away from it: look a while before sleeping.
    for (int spin = 0; spin < 4096; ++spin) {
        if (value.load(std::memory_order_acquire) == wanted) {
            return true;
        }
        if (failed.load(std::memory_order_acquire)) {
            return false;
        }
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
    for (;;) {
        const int now = value.load(std::memory_order_acquire);
        if (now == wanted) {
            return true;
        }
        if (failed.load(std::memory_order_acquire)) {
            return false;
        }
        // Sleeps only while the value still equals now, so a change made just after the load is
        // not missed.
        value.wait(now, std::memory_order_acquire);
    }
}

bool OrderedChunks::AwaitTurn(int i) {
    return AwaitValue(turn_, i, failed_);
}

void OrderedChunks::Pass(int i) {
    turn_.store(i + 1, std::memory_order_release);
    turn_.notify_all();
}

bool OrderedChunks::AwaitWritten(int i) {
    return AwaitValue(written_, i, failed_);
}

void OrderedChunks::Written() {
    written_.fetch_add(1, std::memory_order_acq_rel);
    written_.notify_all();
}

// The flag is set before the counters change, so a woken waiter finds it. Adding 1 << 30 moves
// them far from the awaited numbers.
void OrderedChunks::Fail() {
    failed_.store(true, std::memory_order_release);
    // Changed values wake whoever sleeps on them; they then see the failure.
    turn_.fetch_add(1 << 30, std::memory_order_acq_rel);
    turn_.notify_all();
    written_.fetch_add(1 << 30, std::memory_order_acq_rel);
    written_.notify_all();
}

void OrderedChunks::Stop() {
    // Later claims get chunks_ or more and return -1, while chunks already claimed can still
    // finish.
    next_.store(chunks_, std::memory_order_release);
}

} // namespace mirvalo
