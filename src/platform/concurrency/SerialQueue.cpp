/*
 * Runs jobs in the order they were queued, on one dedicated thread. async() appends under the
 * mutex and wakes work(), which takes the front job and runs it with the mutex released, so a job
 * can itself call async(). The destructor sets a flag that lets work() leave only once the deque
 * is empty.
 */
#include "platform/concurrency/SerialQueue.hpp"

#include <pthread.h>

#include <stdexcept>

namespace quorvel {

namespace {
thread_local SerialQueue* currentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string name, TaskPriority priority) : name_(std::move(name)), priority_(priority) {
    thread_ = std::thread([this] { work(); });
    // Thread names are capped at 15 bytes; the tail of "Quorvel.catalog.save" says more.
    std::string shortName = name_.size() > 15 ? name_.substr(name_.size() - 15) : name_;
    pthread_setname_np(thread_.native_handle(), shortName.c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::waitUntilIdle() {
    if (isCurrent()) throw std::logic_error("SerialQueue::waitUntilIdle called from its own queue: " + name_);
    std::unique_lock lock(mutex_);
    // A running job has already left jobs_, so an empty deque alone doesn't mean the queue is
    // idle.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool SerialQueue::isCurrent() const { return currentQueue == this; }

SerialQueue* SerialQueue::current() { return currentQueue; }

void SerialQueue::work() {
    currentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) break;  // stopping and drained
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        // Destroys the job's captures while the mutex is free and busy_ is still true, so their
        // destructors may call async() and waitUntilIdle() doesn't return before they are gone.
        job = nullptr;
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace quorvel
