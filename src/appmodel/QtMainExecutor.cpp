#include "appmodel/QtMainExecutor.hpp"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <climits>
#include <cmath>
#include <utility>

namespace quorvel {

QtMainExecutor::QtMainExecutor() : thread_(QThread::currentThread()), context_(std::make_unique<QObject>()) {}

QtMainExecutor::~QtMainExecutor() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Destroying the context destroys the queued calls and the timers, and with them the last
    // reference to whatever their jobs captured; a destructor there may post again. Were that
    // post let through, Qt would queue an event for the context it is freeing, and decrement a
    // counter in its freed memory when the application ends.
    context_.reset();
}

void QtMainExecutor::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            QMetaObject::invokeMethod(context_.get(), std::move(job), Qt::QueuedConnection);
            return;
        }
    }
    // Closed: the job is destroyed outside the lock, as its destructor may post.
    job = nullptr;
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
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            // A child of the context, so a timer still waiting is destroyed with the executor
            // rather than holding its job until it fires.
            auto* timer = new QTimer(context_.get());
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, context_.get(), [timer, job = std::move(job)] {
                timer->deleteLater();
                job();
            });
            timer->start(interval);
            return;
        }
    }
    job = nullptr;
}

bool QtMainExecutor::isCurrent() const { return QThread::currentThread() == thread_; }

}  // namespace quorvel
