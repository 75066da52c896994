#pragma once
// The main executor on Qt's event loop: the production executor of the application model,
// usable without any views (Qt Core only). Jobs run on the thread that created it.
#include <QObject>

#include <memory>
#include <mutex>

#include "platform/concurrency/MainExecutor.hpp"

class QThread;

namespace quorvel {

class QtMainExecutor final : public MainExecutor {
public:
    // Create on the thread that runs the Qt event loop, and destroy it there.
    QtMainExecutor();
    // Drops the jobs still queued or waiting for their time. What they hold is destroyed here,
    // and a post made from such a destructor (or from another thread meanwhile) is dropped too.
    ~QtMainExecutor() override;

    // Thread-safe.
    void post(Job job) override;
    // Thread-safe. Millisecond resolution, rounded up, on a precise timer.
    TimerHandle postAfter(double seconds, Job job) override;
    bool isCurrent() const override;

private:
    void startTimer(double seconds, TimerHandle handle, Job job);

    QThread* const thread_;
    // Guards closed_ and every use of context_ off its thread.
    std::mutex mutex_;
    bool closed_ = false;
    // Receives the queued calls and parents the timers, so both go with it.
    std::unique_ptr<QObject> context_;
};

}  // namespace quorvel
