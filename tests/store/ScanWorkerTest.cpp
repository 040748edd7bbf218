#include "store/ScanWorker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace mirvalo {
namespace {

// The helper thread runs one job at a time, hands back what the job threw, and
// takes the next job after a failed one.
TEST(ScanWorker, RunsJobsInTurnAndHandsBackTheirErrors) {
    ScanWorker worker;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    int sum = 0;
    for (int i = 1; i <= 100; ++i) {
        auto job = [&] {
            sum += i;
            ranOn = std::this_thread::get_id();
        };
        worker.Start(job);
        worker.Wait();
    }
    EXPECT_EQ(sum, 5050);
    EXPECT_NE(ranOn, caller);

    auto failing = [] { throw std::runtime_error("Lesefehler"); };
    worker.Start(failing);
    EXPECT_THROW(worker.Wait(), std::runtime_error);
    worker.Start(failing);
    worker.WaitQuietly(); // the error is dropped, not kept for the next job

    bool ran = false;
    auto next = [&] { ran = true; };
    worker.Start(next);
    EXPECT_NO_THROW(worker.Wait());
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace mirvalo
