#pragma once
// A one-way gate for tests: threads wait until the test opens it, and once open it stays
// open, so a late waiter never blocks.
#include <condition_variable>
#include <mutex>

namespace quorvel::testing {

class Latch {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace quorvel::testing
