#include "appmodel/QtMainExecutor.hpp"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <climits>
#include <cmath>
#include <utility>

namespace quorvel {

QtMainExecutor::QtMainExecutor() : context_(std::make_unique<QObject>()) {}

QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(Job job) {
    QMetaObject::invokeMethod(context_.get(), std::move(job), Qt::QueuedConnection);
}

TimerHandle QtMainExecutor::postAfter(double seconds, Job job) {
    TimerHandle handle = TimerHandle::make();
    auto guarded = [handle, job = std::move(job)]() mutable {
        if (handle.claim()) job();
    };
    // A job due now queues behind the jobs already posted, like a plain post.
    if (!(seconds > 0.0)) {
        post(std::move(guarded));
    } else if (isCurrent()) {
        startTimer(seconds, handle, std::move(guarded));
    } else {
        // Qt timers belong to the thread that starts them, so the loop's thread starts it.
        post([this, seconds, handle, guarded = std::move(guarded)]() mutable {
            startTimer(seconds, handle, std::move(guarded));
        });
    }
    return handle;
}

void QtMainExecutor::startTimer(double seconds, TimerHandle handle, Job job) {
    if (handle.isCancelled()) return;
    const double ms = std::ceil(seconds * 1000.0);
    const int interval = ms >= double(INT_MAX) ? INT_MAX : int(ms);
    QTimer::singleShot(interval, Qt::PreciseTimer, context_.get(), std::move(job));
}

bool QtMainExecutor::isCurrent() const { return QThread::currentThread() == context_->thread(); }

}  // namespace quorvel
