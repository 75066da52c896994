#pragma once
// Shared bookkeeping of the executors: a FIFO of ready jobs plus timers ordered by due time
// and then by posting order. Not thread-safe; the owner locks.
#include "platform/concurrency/MainExecutor.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace quorvel {

class JobQueue {
public:
    struct Entry {
        MainExecutor::Job job;
        TimerHandle handle;  // empty for plain posts
    };

    void post(MainExecutor::Job job) { ready_.push_back({std::move(job), {}}); }

    TimerHandle postAt(double due, MainExecutor::Job job) {
        TimerHandle handle = TimerHandle::make();
        timers_.emplace(std::make_pair(due, nextSequence_++), Entry{std::move(job), handle});
        return handle;
    }

    // Moves the timers due at `now` to the ready list, earliest first.
    void promoteDue(double now) {
        while (!timers_.empty() && timers_.begin()->first.first <= now) {
            ready_.push_back(std::move(timers_.begin()->second));
            timers_.erase(timers_.begin());
        }
    }

    // The next job to run, skipping cancelled timers; the caller runs it after unlocking.
    std::optional<MainExecutor::Job> takeReady() {
        while (!ready_.empty()) {
            Entry entry = std::move(ready_.front());
            ready_.pop_front();
            if (entry.handle.claim()) return std::move(entry.job);
        }
        return std::nullopt;
    }

    bool hasReady() const { return !ready_.empty(); }

    // The due time of the earliest timer still pending, dropping cancelled ones on the way.
    std::optional<double> nextDue() {
        while (!timers_.empty() && timers_.begin()->second.handle.isCancelled()) timers_.erase(timers_.begin());
        if (timers_.empty()) return std::nullopt;
        return timers_.begin()->first.first;
    }

    std::size_t pendingCount() const {
        std::size_t count = 0;
        for (const auto& e : ready_)
            if (!e.handle.isCancelled()) ++count;
        for (const auto& [key, e] : timers_)
            if (!e.handle.isCancelled()) ++count;
        return count;
    }

private:
    std::deque<Entry> ready_;
    std::map<std::pair<double, std::uint64_t>, Entry> timers_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace quorvel
