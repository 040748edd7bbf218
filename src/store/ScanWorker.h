#pragma once
// A second thread for the scans of large files: one half of the file is scanned
// there while the calling thread scans the other. The thread is started on first
// use and then waits for the next job, so a calendar step neither starts a thread
// nor allocates.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace mirvalo {

class ScanWorker {
public:
    ScanWorker() = default;
    ~ScanWorker();
    ScanWorker(const ScanWorker&) = delete;
    ScanWorker& operator=(const ScanWorker&) = delete;

    // Runs job() on the worker thread; job must stay alive until Wait() returns.
    template <typename Job> void Start(Job& job) {
        StartRaw([](void* j) { (*static_cast<Job*>(j))(); }, &job);
    }
    // Returns once the job has ended; rethrows what it threw.
    void Wait();
    // Waits for the job without rethrowing (when the caller is already failing).
    void WaitQuietly() noexcept;

private:
    void StartRaw(void (*run)(void*), void* job);
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    void (*run_)(void*) = nullptr;
    void* job_ = nullptr;
    bool busy_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_; // last: started after the members it uses
};

} // namespace mirvalo
