/*
 * Hands one job at a time to a second thread and carries its exception back to the waiting caller.
 * The shared fields change under mutex_, and changed_ signals in both directions. A start must be
 * followed by a wait before the next start, which overwrites the job slot and the stored
 * exception.
 */
#include "store/ScanWorker.h"

namespace mirvalo {

ScanWorker::~ScanWorker() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void ScanWorker::StartRaw(void (*run)(void*), void* job) {
    {
        std::lock_guard lock(mutex_);
        run_ = run;
        job_ = job;
        busy_ = true;
        error_ = nullptr;
    }
    if (!thread_.joinable()) {
        // The job is stored first, so a thread that misses the notify still finds it when the
        // predicate is first tested.
        thread_ = std::thread([this] { Loop(); });
    }
    changed_.notify_all();
}

void ScanWorker::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stop_ || (busy_ && run_ != nullptr); });
        if (stop_) {
            return;
        }
        void (*run)(void*) = run_;
        void* job = job_;
        run_ = nullptr;
        lock.unlock();
        std::exception_ptr error;
        try {
            run(job);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        busy_ = false;
        changed_.notify_all();
    }
}

void ScanWorker::Wait() {
    std::unique_lock lock(mutex_);
    // run_ is already null while the job runs, so only busy_ tells its end.
    changed_.wait(lock, [this] { return !busy_; });
    if (error_) {
        std::exception_ptr error = error_;
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

void ScanWorker::WaitQuietly() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    error_ = nullptr;
}

} // namespace mirvalo
