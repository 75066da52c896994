/*
 * Spreads tasks over a fixed set of threads fed from two lanes under one mutex. enqueue() puts a
 * task in a lane or cancels it on the spot, and work() takes the next one, claims it and keeps it
 * in running_ while it runs. cancelAll() and the destructor gather both lanes and running_ under
 * the lock, then cancel the lot outside it.
 */
#include "platform/concurrency/TaskPool.hpp"

#include <algorithm>

namespace quorvel {

TaskPool::TaskPool(std::size_t threads) {
    // hardware_concurrency() may return 0 when the count is unknown; the pool then gets 2 threads.
    if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
    // Sized before the first thread starts, because each worker writes to its own slot by index.
    running_.resize(threads);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this, i] { work(i); });
}

TaskPool::~TaskPool() {
    std::deque<std::shared_ptr<concurrency::detail::TaskBase>> toCancel;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        toCancel.swap(userInitiated_);
        for (auto& t : utility_) toCancel.push_back(std::move(t));
        utility_.clear();
        for (auto& t : running_)
            if (t) toCancel.push_back(t);
    }
    wake_.notify_all();
    for (auto& t : toCancel) t->cancel();
    for (auto& w : workers_) w.join();
}

TaskPool& TaskPool::shared() {
    static TaskPool pool;
    return pool;
}

void TaskPool::cancelAll() {
    std::deque<std::shared_ptr<concurrency::detail::TaskBase>> toCancel;
    std::unique_lock lock(mutex_);
    // A count rather than a flag: when two calls overlap, enqueue() keeps refusing tasks until
    // both have finished.
    ++cancellingAll_;
    toCancel.swap(userInitiated_);
    for (auto& t : utility_) toCancel.push_back(std::move(t));
    utility_.clear();
    for (auto& t : running_)
        if (t) toCancel.push_back(t);
    lock.unlock();
    // Outside the lock: a cancelled task drops what it holds, and a destructor there may submit.
    for (auto& t : toCancel) t->cancel();
    toCancel.clear();
    lock.lock();
    const auto busy = [](const std::shared_ptr<concurrency::detail::TaskBase>& task) { return task != nullptr; };
    settled_.wait(lock, [&] { return std::none_of(running_.begin(), running_.end(), busy); });
    --cancellingAll_;
}

void TaskPool::enqueue(TaskPriority priority, std::shared_ptr<concurrency::detail::TaskBase> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && cancellingAll_ == 0) {
            (priority == TaskPriority::userInitiated ? userInitiated_ : utility_).push_back(std::move(task));
            // Null now means accepted; a task still set after this block was refused and gets
            // cancelled.
            task = nullptr;
        }
    }
    if (task) {
        // Outside the lock, for the same reason as in cancelAll.
        task->cancel();
        return;
    }
    wake_.notify_one();
}

void TaskPool::work(std::size_t index) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !userInitiated_.empty() || !utility_.empty(); });
        if (stopping_) return;
        // utility_ is served only while userInitiated_ is empty.
        auto& lane = userInitiated_.empty() ? utility_ : userInitiated_;
        auto task = std::move(lane.front());
        lane.pop_front();
        // Cancelled or taken over by a waiter in the meantime: nothing to do.
        if (!task->claim()) continue;
        // Pop, claim and this store share one hold of the mutex, so cancelAll() can't miss a task
        // on its way from a lane to a worker.
        running_[index] = task;
        lock.unlock();
        task->run();
        lock.lock();
        running_[index].reset();
        settled_.notify_all();
    }
}

}  // namespace quorvel
