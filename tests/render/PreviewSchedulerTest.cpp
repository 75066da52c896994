// The latest-wins preview scheduler, driven by a manual executor and render tasks the test
// runs by hand: no threads, no sleeps.
#include "render/PreviewScheduler.hpp"

#include "platform/concurrency/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Runs the scheduler on a single thread, with each render started and finished at moments the test
// picks. A submitted request goes through the executor to the scheduler, which hands a render body
// to the harness's task queue; runTask runs the oldest body and drains the executor so the outcome
// comes back. Outcomes are stored by label as short strings, which lets a test compare a whole
// result at once. Time moves only when a test advances the manual clock, and the heat is a plain
// field that tests set before they submit.
std::string describe(const PreviewOutcome<int>& outcome) {
    using Kind = PreviewOutcome<int>::Kind;
    // The delivery is dereferenced only for the two kinds that carry a value; an incomplete
    // outcome falls out to the second switch, which names the reason.
    switch (outcome.kind) {
    case Kind::committed: return "committed " + std::to_string(outcome.delivery->value);
    case Kind::interim: return "interim " + std::to_string(outcome.delivery->value);
    case Kind::incomplete: break;
    }
    switch (outcome.incomplete.kind) {
    case PreviewIncomplete::Kind::superseded: return "superseded";
    case PreviewIncomplete::Kind::cancelled: return "cancelled";
    case PreviewIncomplete::Kind::failed: return "failed: " + outcome.incomplete.message;
    }
    return "?";
}

// Work renders revision x 10 unless told to throw; outcomes are kept by label.
struct Harness {
    explicit Harness(bool interim) {
        // The callbacks capture this, so a harness must stay where it was built. The last one only
        // queues the body, which is what separates a render that has started from one whose work
        // has run.
        scheduler = PreviewScheduler<int>::make(
            interim, [this] { return thermal; }, [this](bool reduced) { reducedCalls.push_back(reduced); },
            {&executor, &executor.clock(), [this](std::function<void()> body) { tasks.push_back(std::move(body)); }});
    }

    PreviewRequest request(const Uuid& source, std::uint64_t revision, double budget = 1000,
                           PreviewThermalPolicy policy = PreviewThermalPolicy::fixed) {
        return {source, revision, budget, 1.0, policy, executor.now()};
    }

    void submit(const std::string& label, const PreviewRequest& r, std::function<int()> body = nullptr,
                std::stop_token callerStop = {}) {
        // Set before submitting, because the outcome may arrive during the drain below and would
        // otherwise be overwritten. A label still pending after the drain has had no outcome yet.
        outcomes[label] = "pending";
        scheduler->submit(
            r,
            [this, label, body](const PreviewRequest& effective, std::stop_token stop) {
                // Recorded when the work runs, not when it is submitted, so a stop requested
                // between the two shows up here and a request that was dropped while waiting never
                // appears in rendered.
                rendered.push_back(label);
                stopRequested[label] = stop.stop_requested();
                // Taken from the request handed to the work, whose budget may be lower than the
                // one submitted.
                budgets[label] = effective.sizeBudget;
                // Revision 3 gives 30, so the outcome text shows which revision was delivered.
                return body ? body() : int(effective.revision * 10);
            },
            [this, label](PreviewOutcome<int> outcome) {
                outcomes[label] = describe(outcome);
                if (outcome.delivery) deliveries.insert_or_assign(label, *outcome.delivery);
            },
            callerStop);
        executor.drain();
    }

    // Runs the oldest started render to its end and lets its completion come back.
    void runTask() {
        // A failed ASSERT leaves only this helper and the calling test goes on, but it does keep
        // front() off an empty queue.
        ASSERT_FALSE(tasks.empty());
        // Taken off the queue before it runs, so tasks holds only renders whose work has yet to
        // run.
        auto body = std::move(tasks.front());
        tasks.pop_front();
        body();
        executor.drain();
    }

    ManualExecutor executor;
    std::deque<std::function<void()>> tasks;
    ThermalState thermal = ThermalState::nominal;
    std::vector<bool> reducedCalls;
    std::map<std::string, std::string> outcomes;
    std::map<std::string, bool> stopRequested;
    std::map<std::string, double> budgets;
    std::map<std::string, PreviewDelivery<int>> deliveries;
    std::vector<std::string> rendered;
    // Declared last and so destroyed first, while the executor and the fields its callbacks write
    // to still exist.
    std::shared_ptr<PreviewScheduler<int>> scheduler;
};

TEST(PreviewScheduler, ThreeQuickRequestsOfOnePhoto) {
    struct Case {
        const char* label;
        bool interim;
        const char* r1;
        bool r1Stopped;
    };
    const Case cases[] = {
        {"interim on: r1 finishes and is shown", true, "interim 10", false},
        // r1's work ignores the stop and returns a value; it is still dropped.
        {"interim off: r1 is stopped and dropped", false, "superseded", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h(c.interim);
        const Uuid photo = Uuid::random();
        h.submit("r1", h.request(photo, 1));
        h.submit("r2", h.request(photo, 2));
        // Only one request waits at a time: r3 takes the place of r2, which settles at once
        // without having rendered.
        h.submit("r3", h.request(photo, 3));
        EXPECT_EQ(h.outcomes["r2"], "superseded");
        EXPECT_EQ(h.outcomes["r1"], "pending");
        ASSERT_EQ(h.tasks.size(), 1u);  // r3 waits for r1's work to return
        h.runTask();
        EXPECT_EQ(h.outcomes["r1"], c.r1);
        EXPECT_EQ(h.stopRequested["r1"], c.r1Stopped);
        EXPECT_EQ(h.outcomes["r3"], "pending");
        // This task is r3, started only when r1's work came back.
        h.runTask();
        EXPECT_EQ(h.outcomes["r3"], "committed 30");
        EXPECT_EQ(h.rendered, (std::vector<std::string>{"r1", "r3"}));
        // Shown now: resubmitting r3 is refused without rendering.
        h.submit("r3 again", h.request(photo, 3));
        EXPECT_EQ(h.outcomes["r3 again"], "superseded");
        EXPECT_TRUE(h.tasks.empty());
    }
}

TEST(PreviewScheduler, AnotherPhotoCancelsTheRenderInFlight) {
    Harness h(true);
    const Uuid a = Uuid::random(), b = Uuid::random();
    h.submit("a", h.request(a, 1));
    h.submit("b", h.request(b, 2));
    ASSERT_EQ(h.tasks.size(), 1u);
    h.runTask();
    // Interim delivery is on, yet the value 10 is dropped because it belongs to another photo. The
    // reason is cancelled, not superseded as for a newer revision of the same photo.
    EXPECT_EQ(h.outcomes["a"], "cancelled");
    EXPECT_TRUE(h.stopRequested["a"]);
    h.runTask();
    EXPECT_EQ(h.outcomes["b"], "committed 20");
}

TEST(PreviewScheduler, SameRevisionTwiceRendersTwiceAndShowsOnce) {
    Harness h(true);
    const Uuid photo = Uuid::random();
    h.submit("first", h.request(photo, 5));
    // Revision 5 is not shown yet, so an equal one is accepted and waits. By the time it has
    // rendered, the first has been committed and the result is no longer newer than what is shown.
    h.submit("second", h.request(photo, 5));
    h.runTask();
    h.runTask();
    EXPECT_EQ(h.outcomes["first"], "committed 50");
    EXPECT_EQ(h.outcomes["second"], "superseded");
    EXPECT_EQ(h.rendered.size(), 2u);
}

// An error is reported with its message only when nothing newer waits; otherwise the request
// counts as superseded. TaskCancelled gives cancelled in both situations. Either way the waiting
// request still gets its render afterwards.
TEST(PreviewScheduler, WorkErrors) {
    struct Case {
        const char* label;
        bool newerPending;
        std::function<int()> body;
        const char* expected;
    };
    const Case cases[] = {
        {"error alone", false, [] () -> int { throw std::runtime_error("The picture could not be decoded."); },
         "failed: The picture could not be decoded."},
        {"error while a newer revision waits", true, [] () -> int { throw std::runtime_error("x"); }, "superseded"},
        {"the work gave up", false, [] () -> int { throw TaskCancelled(); }, "cancelled"},
        {"the work gave up while a newer revision waits", true, [] () -> int { throw TaskCancelled(); }, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h(true);
        const Uuid photo = Uuid::random();
        h.submit("old", h.request(photo, 1), c.body);
        if (c.newerPending) h.submit("new", h.request(photo, 2));
        h.runTask();
        EXPECT_EQ(h.outcomes["old"], c.expected);
        if (c.newerPending) {
            h.runTask();
            EXPECT_EQ(h.outcomes["new"], "committed 20");
        }
    }
}

// Heat halves the budget, but not below 640, and never raises it: 4096 gives 2048, 1000 would give
// 500 and is held at 640, and 600 stays 600. That last one still counts as reduced, since the flag
// tells of the decision and not of a changed number.
TEST(PreviewScheduler, ReducesReduceWhenHotBudgetsUnderHeat) {
    using P = PreviewThermalPolicy;
    using T = ThermalState;
    struct Case {
        T state;
        P policy;
        double budget;
        double rendered;
        bool reduced;
    };
    const Case cases[] = {
        {T::serious, P::reduceWhenHot, 4096, 2048, true},  {T::critical, P::reduceWhenHot, 1280, 640, true},
        {T::serious, P::reduceWhenHot, 1000, 640, true},   {T::critical, P::reduceWhenHot, 600, 600, true},
        {T::serious, P::reduceWhenHot, 1281, 641, true},   // 640.5 rounds away from zero
        {T::nominal, P::reduceWhenHot, 4096, 4096, false}, {T::fair, P::reduceWhenHot, 4096, 4096, false},
        {T::critical, P::fixed, 4096, 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(thermalStateName(c.state)) + " " + std::to_string(c.budget) +
                     (c.policy == P::fixed ? " fixed" : " reduceWhenHot"));
        Harness h(true);
        h.thermal = c.state;
        h.submit("r", h.request(Uuid::random(), 1, c.budget, c.policy));
        h.runTask();
        EXPECT_EQ(h.budgets["r"], c.rendered);
        ASSERT_EQ(h.deliveries.count("r"), 1u);
        // The delivery carries the request as rendered, not as submitted.
        EXPECT_EQ(h.deliveries.at("r").request.sizeBudget, c.rendered);
        EXPECT_EQ(h.deliveries.at("r").reducedForHeat, c.reduced);
    }
}

// The decisions are false, true, true, none and false. The starting state counts as not reduced,
// so only the second and the last step are told.
TEST(PreviewScheduler, ReducedQualityIsToldOnlyWhenTheDecisionChanges) {
    Harness h(true);
    const Uuid photo = Uuid::random();
    std::uint64_t revision = 0;
    const struct {
        ThermalState state;
        PreviewThermalPolicy policy;
    } steps[] = {
        {ThermalState::nominal, PreviewThermalPolicy::reduceWhenHot},  // false, as before: silent
        {ThermalState::serious, PreviewThermalPolicy::reduceWhenHot},  // true
        {ThermalState::critical, PreviewThermalPolicy::reduceWhenHot}, // still true: silent
        {ThermalState::nominal, PreviewThermalPolicy::fixed},          // not read, not a decision
        {ThermalState::fair, PreviewThermalPolicy::reduceWhenHot},     // false
    };
    for (const auto& step : steps) {
        h.thermal = step.state;
        // The revision must rise with each step, because one that is already shown would be
        // refused without rendering and leave runTask with nothing to run.
        h.submit("r", h.request(photo, ++revision, 2000, step.policy));
        h.runTask();
    }
    EXPECT_EQ(h.reducedCalls, (std::vector<bool>{true, false}));
}

TEST(PreviewScheduler, DeliveryTimesOnTheUptimeClock) {
    Harness h(true);
    h.executor.clock().advanceTo(10);
    PreviewRequest r = h.request(Uuid::random(), 1);
    r.deadline = 0.15;
    r.issuedAt = 9.9;  // issued before it reached the scheduler
    h.submit("late", r);
    // The render started at 10 during submit, so these 0.2 seconds count as render time although
    // the work has not run yet.
    h.executor.clock().advance(0.2);
    h.runTask();
    ASSERT_EQ(h.deliveries.count("late"), 1u);
    const PreviewDelivery<int>& d = h.deliveries.at("late");
    // Queue time starts when the scheduler gets the request, not at issuedAt, which would give
    // 0.1. Latency does start there: 10.2 - 9.9 = 0.3.
    EXPECT_DOUBLE_EQ(d.queueSeconds, 0.0);
    EXPECT_NEAR(d.renderSeconds, 0.2, 1e-9);
    EXPECT_NEAR(d.latencySeconds, 0.3, 1e-9);
    EXPECT_TRUE(d.missedDeadline);
    // A missed deadline marks the delivery but does not withhold it.
    EXPECT_EQ(h.outcomes["late"], "committed 10");
}

TEST(PreviewScheduler, Cancelling) {
    Harness h(true);
    h.scheduler->cancelAll();  // idle: nothing happens
    EXPECT_EQ(h.executor.pendingCount(), 0u);

    const Uuid photo = Uuid::random();
    h.submit("running", h.request(photo, 1));
    h.submit("waiting", h.request(photo, 2));
    // A waiting request can settle at once, while a running one is settled only when its work
    // returns, and the value it returns is then dropped.
    h.scheduler->cancelAll();
    h.executor.drain();
    EXPECT_EQ(h.outcomes["waiting"], "cancelled");
    EXPECT_EQ(h.outcomes["running"], "pending");  // until its work returns
    h.runTask();
    EXPECT_EQ(h.outcomes["running"], "cancelled");
    EXPECT_TRUE(h.tasks.empty());

    // The caller's own stop: before submitting, while waiting, while running.
    std::stop_source before, waiting, running;
    before.request_stop();
    h.submit("stopped before", h.request(photo, 3), nullptr, before.get_token());
    EXPECT_EQ(h.outcomes["stopped before"], "cancelled");
    h.submit("stopped running", h.request(photo, 4), nullptr, running.get_token());
    h.submit("stopped waiting", h.request(photo, 5), nullptr, waiting.get_token());
    waiting.request_stop();
    running.request_stop();
    // The stops are requested outside the harness helpers, so this drain is needed to bring back
    // the waiting request's outcome.
    h.executor.drain();
    EXPECT_EQ(h.outcomes["stopped waiting"], "cancelled");
    h.runTask();
    EXPECT_TRUE(h.stopRequested["stopped running"]);
    EXPECT_EQ(h.outcomes["stopped running"], "cancelled");
    // Neither the request stopped beforehand nor the one stopped while waiting has left a render
    // behind.
    EXPECT_TRUE(h.tasks.empty());
}

TEST(PreviewScheduler, TearingDownSettlesOpenRequests) {
    Harness h(true);
    const Uuid photo = Uuid::random();
    h.submit("running", h.request(photo, 1));
    h.submit("waiting", h.request(photo, 2));
    // Unlike cancelAll, dropping the scheduler settles the running request too, without waiting
    // for its work.
    h.scheduler.reset();
    h.executor.drain();
    EXPECT_EQ(h.outcomes["running"], "cancelled");
    EXPECT_EQ(h.outcomes["waiting"], "cancelled");
    // The body must still be runnable once the scheduler is gone, and its value must not turn the
    // outcome into committed 10.
    h.runTask();  // the render's late return finds nobody to tell
    EXPECT_EQ(h.outcomes["running"], "cancelled");
}

}  // namespace
}  // namespace quorvel
