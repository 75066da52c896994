#pragma once
// The main executor on Qt's event loop: the production executor of the application model,
// usable without any views (Qt Core only). Jobs run on the thread that created it.
#include <QObject>

#include <memory>

#include "platform/concurrency/MainExecutor.hpp"

namespace quorvel {

class QtMainExecutor final : public MainExecutor {
public:
    // Create on the thread that runs the Qt event loop.
    QtMainExecutor();
    ~QtMainExecutor() override;

    // Thread-safe.
    void post(Job job) override;
    // Thread-safe. Millisecond resolution, rounded up, on a precise timer.
    TimerHandle postAfter(double seconds, Job job) override;
    bool isCurrent() const override;

private:
    void startTimer(double seconds, TimerHandle handle, Job job);

    // Receives the queued calls and owns the timers; jobs still queued when it is destroyed
    // are dropped by Qt.
    std::unique_ptr<QObject> context_;
};

}  // namespace quorvel
