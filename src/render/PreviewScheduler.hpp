#pragma once
// Runs a canvas's preview renders latest-wins: at most one render in flight, at most one
// request waiting behind it (a newer request replaces the waiting one), and results
// delivered or dropped by revision, so a picture older than the one already shown never
// appears. It knows nothing of photos: the caller hands it a request and a work function
// that renders a value of the caller's type.
//
// Threading: the scheduler lives on its executor's thread: make, submit, cancelAll and
// destruction happen there (checked), and every outcome is delivered there, posted, never
// from inside the call that settled it. The work function runs off that thread through
// `startTask` (the shared pool's user-initiated lane by default) and is asked to stop
// through its stop token; it may throw TaskCancelled to give up. Each submitted request
// ends in exactly one outcome.
//
// Usage:
//     auto scheduler = PreviewScheduler<DraftPreview>::make(true, systemThermalState(), {}, services);
//     scheduler->submit(request, [=](const PreviewRequest& r, std::stop_token stop) {
//         return renderer->draftPreview(photo, recipe, r.sizeBudget, true, stop);
//     }, [](PreviewOutcome<DraftPreview> outcome) { /* show or ignore */ });
#include "platform/base/Check.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "render/PreviewRequest.hpp"
#include "render/ThermalState.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <variant>

namespace quorvel {

// A finished render and how long it took; times are uptime seconds read on the
// scheduler's thread.
template <class Value>
struct PreviewDelivery {
    Value value;
    PreviewRequest request;       // as rendered, after any reduction for heat
    double queueSeconds = 0;      // enqueued to started, at least 0
    double renderSeconds = 0;     // started to finished, at least 0
    double latencySeconds = 0;    // issued to finished, at least 0
    bool missedDeadline = false;  // the unclamped latency is above the request's deadline
    bool reducedForHeat = false;
};

template <class Value>
struct PreviewOutcome {
    // committed: the newest revision of its source; interim: an older one, shown because
    // interim delivery is on and nothing newer has been shown; incomplete: see `incomplete`.
    enum class Kind { committed, interim, incomplete };
    Kind kind = Kind::incomplete;
    std::optional<PreviewDelivery<Value>> delivery;  // committed and interim
    PreviewIncomplete incomplete;                    // incomplete only

    static PreviewOutcome ofIncomplete(PreviewIncomplete why) { return {Kind::incomplete, std::nullopt, std::move(why)}; }
};

// The long edge a reduce-when-hot request renders at while the machine is hot: half the
// budget rounded to nearest, never below 640 and never above the budget itself.
inline double thermallyReducedBudget(double sizeBudget) {
    return std::min(std::max(std::round(0.5 * sizeBudget), 640.0), sizeBudget);
}

struct PreviewSchedulerServices {
    // The scheduler's thread. Required.
    MainExecutor* executor = nullptr;
    // System uptime; the shared steady clock when null.
    const Clock* uptime = nullptr;
    // Runs a render body off the executor at user-initiated priority; the shared pool when
    // empty. The body must be run exactly once.
    std::function<void(std::function<void()>)> startTask;
};

template <class Value>
class PreviewScheduler : public std::enable_shared_from_this<PreviewScheduler<Value>> {
public:
    using Work = std::function<Value(const PreviewRequest&, std::stop_token)>;
    using Completion = std::function<void(PreviewOutcome<Value>)>;

    // `thermalState` is read once per started reduce-when-hot job; `onReducedQuality` (may
    // be empty) is told, on the scheduler's thread, when that decision changes.
    static std::shared_ptr<PreviewScheduler> make(bool deliversInterim, ThermalStateProvider thermalState,
                                                  std::function<void(bool)> onReducedQuality,
                                                  PreviewSchedulerServices services) {
        return std::shared_ptr<PreviewScheduler>(new PreviewScheduler(
            deliversInterim, std::move(thermalState), std::move(onReducedQuality), std::move(services)));
    }

    // Settles every open job as cancelled and asks the running render to stop; a render that
    // ends later posts nothing.
    ~PreviewScheduler() {
        if (waiting_) resume(std::move(*waiting_), PreviewIncomplete::cancelled());
        if (running_) {
            running_->stop.request_stop();
            resume(std::move(running_->job), PreviewIncomplete::cancelled());
        }
        mailbox_->close();
    }
    PreviewScheduler(const PreviewScheduler&) = delete;
    PreviewScheduler& operator=(const PreviewScheduler&) = delete;

    // Renders `request` with `work` unless something newer of its source has been accepted
    // or shown, and tells `completion` the outcome. Stopping `callerStop` cancels the
    // request: at once while it waits, through its render's stop token while it runs.
    void submit(const PreviewRequest& request, Work work, Completion completion, std::stop_token callerStop = {}) {
        QUORVEL_CHECK(executor_.isCurrent());
        const Uuid& source = request.sourceID;
        if (auto it = newest_.find(source); it != newest_.end() && request.revision < it->second)
            return deliver(std::move(completion), PreviewIncomplete::superseded());
        if (auto it = shown_.find(source); it != shown_.end() && it->second >= request.revision)
            return deliver(std::move(completion), PreviewIncomplete::superseded());
        if (callerStop.stop_requested()) return deliver(std::move(completion), PreviewIncomplete::cancelled());

        newest_[source] = request.revision;
        const std::uint64_t token = ++tokens_;
        Job job{token, request, std::move(work), std::move(completion), uptime_.now(), nullptr};
        if (callerStop.stop_possible()) {
            // Runs on whichever thread stops the caller, so it only posts the cancellation.
            job.callerCancelled = std::make_unique<std::stop_callback<std::function<void()>>>(
                callerStop, std::function<void()>([weak = this->weak_from_this(), executor = &executor_, token] {
                    executor->post([weak, token] {
                        if (auto self = weak.lock()) self->cancel(token);
                    });
                }));
        }
        enqueue(std::move(job));
    }

    // Cancels the waiting and the running job; starts nothing.
    void cancelAll() {
        QUORVEL_CHECK(executor_.isCurrent());
        if (waiting_) {
            Job job = std::move(*waiting_);
            waiting_.reset();
            resume(std::move(job), PreviewIncomplete::cancelled());
        }
        if (running_) markCancelled(*running_);
    }

    bool deliversInterim() const { return deliversInterim_; }

private:
    struct Job {
        std::uint64_t token = 0;
        PreviewRequest request;
        Work work;
        Completion completion;
        double enqueuedAt = 0;
        std::unique_ptr<std::stop_callback<std::function<void()>>> callerCancelled;
    };
    struct Running {
        Job job;
        std::stop_source stop;
        double startedAt = 0;
        PreviewRequest effective;
        bool reduced = false;
        bool cancelled = false;
        bool superseded = false;
    };
    // The work's value, or what it threw.
    using Result = std::variant<std::exception_ptr, Value>;

    PreviewScheduler(bool deliversInterim, ThermalStateProvider thermalState,
                     std::function<void(bool)> onReducedQuality, PreviewSchedulerServices services)
        : deliversInterim_(deliversInterim),
          thermalState_(std::move(thermalState)),
          onReducedQuality_(std::move(onReducedQuality)),
          executor_(*services.executor),
          mailbox_(std::make_shared<ExecutorMailbox>(*services.executor)),
          uptime_(services.uptime ? *services.uptime : SteadyClock::shared()),
          startTask_(std::move(services.startTask)) {
        QUORVEL_CHECK(services.executor != nullptr);
        if (!startTask_)
            startTask_ = [](std::function<void()> body) {
                TaskPool::shared().submit(TaskPriority::userInitiated, std::move(body));
            };
    }

    void enqueue(Job job) {
        if (waiting_) {
            Job replaced = std::move(*waiting_);
            waiting_.reset();
            resume(std::move(replaced), PreviewIncomplete::superseded());
        }
        if (running_ && !running_->cancelled) {
            if (running_->job.request.sourceID != job.request.sourceID) {
                markCancelled(*running_);
            } else if (!deliversInterim_ && !running_->superseded) {
                running_->superseded = true;
                running_->stop.request_stop();
            }
        }
        waiting_ = std::move(job);
        startNext();
    }

    void cancel(std::uint64_t token) {
        if (waiting_ && waiting_->token == token) {
            Job job = std::move(*waiting_);
            waiting_.reset();
            resume(std::move(job), PreviewIncomplete::cancelled());
        } else if (running_ && running_->job.token == token) {
            markCancelled(*running_);
        }
    }

    static void markCancelled(Running& running) {
        running.cancelled = true;
        running.stop.request_stop();
    }

    void startNext() {
        if (running_ || !waiting_) return;
        Job job = std::move(*waiting_);
        waiting_.reset();
        PreviewRequest effective = job.request;
        bool reduced = false;
        if (effective.thermalPolicy == PreviewThermalPolicy::reduceWhenHot) {
            const ThermalState state = thermalState_ ? thermalState_() : ThermalState::nominal;
            reduced = state == ThermalState::serious || state == ThermalState::critical;
            if (reduced) effective.sizeBudget = thermallyReducedBudget(effective.sizeBudget);
            if (reduced != lastReduced_) {
                lastReduced_ = reduced;
                if (onReducedQuality_) onReducedQuality_(reduced);
            }
        }
        running_.emplace(Running{std::move(job), {}, uptime_.now(), effective, reduced, false, false});
        startTask_([weak = this->weak_from_this(), mailbox = mailbox_, token = running_->job.token,
                    work = running_->job.work, effective, stop = running_->stop.get_token()] {
            Result result;
            try {
                result.template emplace<Value>(work(effective, stop));
            } catch (...) {
                result.template emplace<std::exception_ptr>(std::current_exception());
            }
            // Nothing is posted once the scheduler is gone: its owner may be gone by then, and
            // the executor with it. The mailbox closes with the scheduler, so the check and the
            // post are one step (a scheduler seen alive may otherwise go before the post).
            mailbox->post([weak, token, result = std::move(result)]() mutable {
                if (auto self = weak.lock()) self->finish(token, std::move(result));
            });
        });
    }

    void finish(std::uint64_t token, Result result) {
        if (!running_ || running_->job.token != token) return;
        Running running = std::move(*running_);
        running_.reset();
        const double completion = uptime_.now();
        const Uuid& source = running.job.request.sourceID;
        const std::uint64_t revision = running.job.request.revision;
        const auto newest = newest_.find(source);
        const auto shown = shown_.find(source);

        auto outcome = [&]() -> PreviewOutcome<Value> {
            if (running.cancelled) return PreviewOutcome<Value>::ofIncomplete(PreviewIncomplete::cancelled());
            if (running.superseded) return PreviewOutcome<Value>::ofIncomplete(PreviewIncomplete::superseded());
            if (auto* error = std::get_if<std::exception_ptr>(&result)) {
                if (newest != newest_.end() && newest->second > revision && !isCancellation(*error))
                    return PreviewOutcome<Value>::ofIncomplete(PreviewIncomplete::superseded());
                return PreviewOutcome<Value>::ofIncomplete(describe(*error));
            }
            if (shown != shown_.end() && shown->second >= revision)
                return PreviewOutcome<Value>::ofIncomplete(PreviewIncomplete::superseded());
            const bool isNewest = newest == newest_.end() || revision >= newest->second;
            if (!isNewest && !deliversInterim_)
                return PreviewOutcome<Value>::ofIncomplete(PreviewIncomplete::superseded());
            shown_[source] = revision;
            const double latency = completion - running.job.request.issuedAt;
            PreviewDelivery<Value> delivery{std::get<Value>(std::move(result)),
                                            running.effective,
                                            std::max(running.startedAt - running.job.enqueuedAt, 0.0),
                                            std::max(completion - running.startedAt, 0.0),
                                            std::max(latency, 0.0),
                                            latency > running.job.request.deadline,
                                            running.reduced};
            using Kind = typename PreviewOutcome<Value>::Kind;
            return {isNewest ? Kind::committed : Kind::interim, std::move(delivery), {}};
        }();
        resume(std::move(running.job), std::move(outcome));
        startNext();
    }

    static bool isCancellation(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const TaskCancelled&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // A cancellation, or `failed` with the error's own sentence.
    static PreviewIncomplete describe(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const TaskCancelled&) {
            return PreviewIncomplete::cancelled();
        } catch (const std::exception& e) {
            return PreviewIncomplete::failed(e.what());
        } catch (...) {
            return PreviewIncomplete::failed("The preview could not be rendered.");
        }
    }

    void resume(Job job, PreviewOutcome<Value> outcome) {
        job.callerCancelled.reset();
        deliver(std::move(job.completion), std::move(outcome));
    }
    void resume(Job job, PreviewIncomplete why) { resume(std::move(job), PreviewOutcome<Value>::ofIncomplete(std::move(why))); }

    void deliver(Completion completion, PreviewOutcome<Value> outcome) {
        if (!completion) return;
        executor_.post([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
            completion(std::move(outcome));
        });
    }
    void deliver(Completion completion, PreviewIncomplete why) {
        deliver(std::move(completion), PreviewOutcome<Value>::ofIncomplete(std::move(why)));
    }

    const bool deliversInterim_;
    const ThermalStateProvider thermalState_;
    const std::function<void(bool)> onReducedQuality_;
    MainExecutor& executor_;
    // The render tasks' way back to executor_, closed when the scheduler goes.
    const std::shared_ptr<ExecutorMailbox> mailbox_;
    const Clock& uptime_;
    std::function<void(std::function<void()>)> startTask_;

    std::optional<Running> running_;
    std::optional<Job> waiting_;
    std::unordered_map<Uuid, std::uint64_t> newest_;  // highest revision accepted per source
    std::unordered_map<Uuid, std::uint64_t> shown_;   // revision last delivered per source
    std::uint64_t tokens_ = 0;
    bool lastReduced_ = false;
};

}  // namespace quorvel
