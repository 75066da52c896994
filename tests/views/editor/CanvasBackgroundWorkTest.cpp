// The canvas's background work on the fake clock: the thumbnail sync as one timeline table
// in the edit workspace (recipe changes, drags, render completions, removals and leaving the
// editor against the writes that reach the library and the model's queue), and the histogram and clipping tasks as one table of start and completion orders
// against what the histogram state holds. The measurements are the render layer's own, held
// by the test until it lets them run.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "views/editor/CanvasTestRig.hpp"

namespace quorvel::testing {
namespace {

using Kind = FakeEditorRenderer::Kind;

LibraryFixtureOptions photos(int count) {
    LibraryFixtureOptions options;
    options.photos = count;
    return options;
}

// Lets stragglers from the pool post back; used before asserting that nothing happened.
void quiet(CanvasRig& rig) { rig.settle([] { return false; }, std::chrono::milliseconds(30)); }

// Ends every draft render the canvas is waiting for, so none holds a pool thread.
void finishDrafts(CanvasRig& rig) {
    // Thumbnail calls are left alone because the timeline's own steps end them. Calls that have
    // already ended are skipped so that none is finished twice.
    for (std::size_t i = 0; i < rig.fake->callCount(); ++i) {
        const auto call = rig.fake->call(i);
        if (call.kind != Kind::thumbnail && call.kind != Kind::captured && !rig.fake->ended(i)) rig.fake->finish(i);
    }
}

// The result maps the n-th thumbnail render to its index in the fake's full call list, where draft
// renders lie in between.
std::vector<std::size_t> thumbnailCalls(const CanvasRig& rig) {
    std::vector<std::size_t> calls;
    for (std::size_t i = 0; i < rig.fake->callCount(); ++i)
        if (rig.fake->call(i).kind == Kind::thumbnail) calls.push_back(i);
    return calls;
}

// A file that cannot be opened reads as an empty string, since the iterator is then at its end at
// once.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Thumbnail sync -----------------------------------------------------------------------

enum class Op { exposure, advanceTo, beginDrag, commitDrag, finishThumbnail, failThumbnail, removePhoto, leaveEditor };
// The meaning of `value` depends on the operation: an exposure, an absolute clock time in seconds,
// or the ordinal of a thumbnail render. The other operations ignore it.
struct Step {
    Op op;
    double value = 0;
};

// A render or a write: the recipe's exposure and the clock's time.
struct Event {
    double exposure;
    double time;
    // Doubles are compared exactly, so expected values must be written with the same arithmetic as
    // the steps, such as 0.05 * 20 for the last tick of a 20-tick drag.
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& e) { return out << "{" << e.exposure << " @" << e.time << "}"; }

// Each tick sets the exposure first and then moves the clock by 0.1 s, so the release comes 0.1 s
// after the last change. drag(0.5, 5) sets 0.05 up to 0.25 and releases at 1.0.
std::vector<Step> drag(double from, int ticks) {
    std::vector<Step> steps{{Op::beginDrag}};
    for (int i = 1; i <= ticks; ++i) {
        steps.push_back({Op::exposure, 0.05 * i});
        steps.push_back({Op::advanceTo, from + 0.1 * i});
    }
    steps.push_back({Op::commitDrag});
    return steps;
}

// Each case plays its steps on a fresh rig and collects two lists, renders when they start and
// writes when the catalog reports them. The lists differ where a finished or failed render must
// not reach the library.
TEST(CanvasBackgroundWork, ThumbnailSyncTimeline) {
    struct Case {
        const char* label;
        std::vector<Step> steps;
        std::vector<Event> renders;
        std::vector<Event> writes;
        double baselineExposure;
        // Times the photo went to the model's thumbnail queue.
        long queued = 0;
    };
    // The drag ends at exposure 0.05 * ticks, released at from + 0.1 * ticks.
    std::vector<Step> dragThenRest = drag(0, 20);
    // The release is at 2.0, so the write is due at 3.0. Stopping at 2.99 first would record a
    // render that starts too early with that time, and running on to 6 leaves room for an unwanted
    // second one.
    dragThenRest.insert(dragThenRest.end(),
                        {{Op::advanceTo, 2.99}, {Op::advanceTo, 3}, {Op::finishThumbnail, 0}, {Op::advanceTo, 6}});
    // The change at 2.5 starts the second of rest anew, which moves the render from 3.0 to 3.5.
    std::vector<Step> dragThenChange = drag(0, 20);
    dragThenChange.insert(dragThenChange.end(), {{Op::advanceTo, 2.5}, {Op::exposure, 0.7}, {Op::advanceTo, 3.5},
                                                 {Op::finishThumbnail, 0}, {Op::advanceTo, 6}});
    // The change at 0 would be due at 1.0, but the drag runs from 0.5 to 1.0. Its release sets the
    // new due time of 2.0.
    std::vector<Step> changeThenDrag{{Op::exposure, 0.5}, {Op::advanceTo, 0.5}};
    for (const Step& step : drag(0.5, 5)) changeThenDrag.push_back(step);
    changeThenDrag.insert(changeThenDrag.end(),
                          {{Op::advanceTo, 1.99}, {Op::advanceTo, 2}, {Op::finishThumbnail, 0}, {Op::advanceTo, 5}});
    // The first drag ends at 1.0 and would be due at 2.0. The second runs from 1.5 to 2.0, so only
    // its last exposure, 0.25, is written, at 3.0.
    std::vector<Step> twoDrags = drag(0, 10);
    twoDrags.push_back({Op::advanceTo, 1.5});
    for (const Step& step : drag(1.5, 5)) twoDrags.push_back(step);
    twoDrags.insert(twoDrags.end(),
                    {{Op::advanceTo, 2.99}, {Op::advanceTo, 3}, {Op::finishThumbnail, 0}, {Op::advanceTo, 6}});
    // Leaving at 2.5 falls between the release at 2.0 and the write due at 3.0, so the recipe is
    // still pending.
    std::vector<Step> dragThenLeave = drag(0, 20);
    dragThenLeave.insert(dragThenLeave.end(), {{Op::advanceTo, 2.5}, {Op::leaveEditor}, {Op::advanceTo, 5}});
    // This copy of the finished timeline leaves at 6, after the write at 3, when no recipe is
    // pending.
    std::vector<Step> writeThenLeave = dragThenRest;
    writeThenLeave.push_back({Op::leaveEditor});
    // A render and its write carry the same time wherever the clock stands still between the start
    // and the finish step. A baseline of 0 means that no new recipe became the thumbnail's.
    const std::vector<Case> cases = {
        {"opening a photo writes nothing", {{Op::advanceTo, 5}}, {}, {}, 0},
        {"two changes 0.5 s apart write the second one second later",
         {{Op::exposure, 0.5}, {Op::advanceTo, 0.5}, {Op::exposure, 0.8}, {Op::advanceTo, 1.49},
          {Op::advanceTo, 1.5}, {Op::finishThumbnail, 0}, {Op::advanceTo, 5}},
         {{0.8, 1.5}},
         {{0.8, 1.5}},
         0.8},
        {"a 20-tick drag writes nothing during the drag and its settled recipe a second after the release",
         dragThenRest,
         {{0.05 * 20, 3}},
         {{0.05 * 20, 3}},
         0.05 * 20},
        {"a change within the rest after a release replaces the drag's recipe", dragThenChange, {{0.7, 3.5}},
         {{0.7, 3.5}}, 0.7},
        {"a drag within the rest of a change writes the drag's recipe a second after its release", changeThenDrag,
         {{0.05 * 5, 2}},
         {{0.05 * 5, 2}},
         0.05 * 5},
        {"a new drag within the second after a release postpones the write again", twoDrags, {{0.05 * 5, 3}},
         {{0.05 * 5, 3}}, 0.05 * 5},
        {"an edit during the render drops its JPEG and writes the newer recipe a second later",
         {{Op::exposure, 0.5}, {Op::advanceTo, 1}, {Op::advanceTo, 1.2}, {Op::exposure, 0.9},
          {Op::finishThumbnail, 0}, {Op::advanceTo, 2.2}, {Op::finishThumbnail, 1}, {Op::advanceTo, 5}},
         {{0.5, 1}, {0.9, 2.2}},
         {{0.9, 2.2}},
         0.9},
        {"leaving the editor within the rest after a release hands the drag's recipe to the model's queue",
         dragThenLeave,
         {},
         {},
         0,
         1},
        {"leaving the editor after the write hands nothing over", writeThenLeave, {{0.05 * 20, 3}},
         {{0.05 * 20, 3}}, 0.05 * 20, 0},
        {"the photo removed during its render gets no write",
         {{Op::exposure, 0.5}, {Op::advanceTo, 1}, {Op::removePhoto}, {Op::finishThumbnail, 0}, {Op::advanceTo, 5}},
         {{0.5, 1}},
         {},
         0},
        {"a failed render writes nothing and keeps the baseline",
         {{Op::exposure, 0.5}, {Op::advanceTo, 1}, {Op::failThumbnail, 0}, {Op::advanceTo, 5}},
         {{0.5, 1}},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The second photo keeps the library from being empty in the case that removes the first.
        CanvasRig rig(photos(2));
        const Uuid id = rig.photo(0).id;
        // The path is taken before the steps, because after a removal the photo could no longer be
        // asked for it.
        const std::filesystem::path file = rig.model->catalog().thumbnailWrites({{id, ""}}).at(0).url;
        std::vector<Event> renders, writes;
        int version = 0;
        // The notification names only the property, not the photo. Comparing this photo's version
        // with the last one seen filters out changes that do not concern it.
        Connection written = rig.model->catalog().propertyDidChange.connect([&](CatalogProperty property) {
            if (property != CatalogProperty::thumbnailVersions || rig.model->catalog().thumbnailVersion(id) == version)
                return;
            version = rig.model->catalog().thumbnailVersion(id);
            // The fake's JPEG names its call.
            const std::string bytes = readFile(file);
            // The number after the first space is the fake's call index. It leads from the bytes
            // on disk to the recipe that was rendered, so an outdated JPEG under a new version
            // would show up in `writes`.
            const auto index = std::stoul(bytes.substr(bytes.find(' ') + 1));
            writes.push_back({rig.fake->call(index).recipe.exposure, rig.executor.now()});
        });
        // After each step: what the pool posted back has run, new thumbnail renders are noted
        // at the time they start, and the catalog's file writes are done.
        const auto settleStep = [&] {
            // The order matters: results posted by the pool can start new renders, so they run
            // before the calls are counted. Drafts are then ended so that they do not occupy
            // threads the next step needs.
            quiet(rig);
            finishDrafts(rig);
            const auto calls = thumbnailCalls(rig);
            // The size of `renders` serves as a cursor, so each call is noted once, with the clock
            // time of the step that started it.
            for (std::size_t i = renders.size(); i < calls.size(); ++i)
                renders.push_back({rig.fake->call(calls[i]).recipe.exposure, rig.executor.now()});
            // The empty job runs on the serial queue only after the jobs queued before it, so
            // returning from it means they are done. The drain then delivers what they posted to
            // the executor.
            rig.model->catalog().saveQueue().sync([] {});
            rig.executor.drain();
        };
        // Where the canvas lives: the model leaves the active photo's thumbnail to it there.
        rig.model->setWorkspace(Workspace::edit);
        rig.open(0);
        settleStep();
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::exposure: rig.setExposure(step.value); break;
            // Times in the tables are absolute, so only the difference is advanced. The times in a
            // case must therefore never decrease.
            case Op::advanceTo: rig.executor.advance(step.value - rig.executor.now()); break;
            case Op::beginDrag: rig.model->beginRecipeEdit(); break;
            case Op::commitDrag: rig.model->commitRecipeEdit(); break;
            case Op::finishThumbnail:
            case Op::failThumbnail: {
                const auto n = static_cast<std::size_t>(step.value);
                // The render may still be on its way from the pool, so its start is awaited before
                // its index is looked up.
                ASSERT_TRUE(rig.settle([&] { return thumbnailCalls(rig).size() > n; }));
                const std::size_t call = thumbnailCalls(rig)[n];
                if (step.op == Op::finishThumbnail) rig.fake->finish(call);
                else rig.fake->fail(call, "The render failed.");
                break;
            }
            case Op::removePhoto: rig.model->catalog().removePhotos({id}, false); break;
            case Op::leaveEditor:
                // By the time the canvas disappears, the model is already out of the workspace in
                // which it leaves the active photo's thumbnail to the canvas.
                rig.model->setWorkspace(Workspace::library);
                rig.canvas->disappear();
                break;
            }
            rig.executor.drain();
            settleStep();
        }
        EXPECT_EQ(renders, c.renders);
        EXPECT_EQ(writes, c.writes);
        // Only entries for the edited photo count; the queue may also hold the other one.
        EXPECT_EQ(std::count(rig.queuedThumbnails->begin(), rig.queuedThumbnails->end(), id), c.queued);
        // A removed photo has no baseline to compare. Its file is checked instead, which would
        // reveal a JPEG written after the removal.
        if (rig.model->catalog().photo(id)) {
            ASSERT_TRUE(rig.canvas->baselineRecipeForThumb());
            EXPECT_EQ(rig.canvas->baselineRecipeForThumb()->exposure, c.baselineExposure);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        for (std::size_t call : thumbnailCalls(rig)) EXPECT_EQ(rig.fake->call(call).edge, 512);
    }
}

// ---- Histogram and clipping --------------------------------------------------------------

// The render layer's measurements, each call held until the test lets it run (or fails it).
// A held call that is stopped ends as cancelled at once.
class HeldAnalyses {
public:
    enum class Kind { analysis, clipping };
    struct Call {
        Kind kind;
        Histogram::Clipping clipping;
    };

    // The functions capture the shared state, not `this`, so a call still running on a pool thread
    // keeps the mutex and its entry alive after this object is gone. Each waits in hold() and then
    // runs the real measurement, unless hold() throws.
    CanvasAnalyses make() {
        CanvasAnalyses analyses;
        analyses.analysis = [state = state_](const Image& encoded, Histogram::Clipping clipping, std::stop_token stop) {
            state->hold(Kind::analysis, clipping, stop);
            return Histogram::compute(encoded, clipping, stop);
        };
        analyses.clippingOverlay = [state = state_](const Image& encoded, Histogram::Clipping clipping,
                                                    std::stop_token stop) {
            state->hold(Kind::clipping, clipping, stop);
            return Histogram::clippingImage(encoded, clipping, stop);
        };
        return analyses;
    }
    std::size_t count() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls.size();
    }
    // The entry is copied under the lock, so the caller holds no reference into data that pool
    // threads change.
    Call call(std::size_t index) const {
        std::lock_guard lock(state_->mutex);
        return state_->calls.at(index).call;
    }
    // The call must have started, as an unknown index throws; callers wait on count() first. All
    // calls share one condition, so every waiter is woken and checks its own outcome.
    void release(std::size_t index, bool fail = false) {
        std::lock_guard lock(state_->mutex);
        state_->calls.at(index).outcome = fail ? Outcome::failed : Outcome::released;
        state_->changed.notify_all();
    }
    // True once the call has left hold(), also when it was stopped or failed. The measurement
    // itself may still be running, which is why complete() lets the rig settle afterwards.
    bool returned(std::size_t index) const {
        std::lock_guard lock(state_->mutex);
        return state_->calls.at(index).returned;
    }
    // Calls still held are failed here; otherwise their pool threads would wait for good and
    // whatever joins them would hang.
    ~HeldAnalyses() {
        std::lock_guard lock(state_->mutex);
        for (auto& entry : state_->calls)
            if (entry.outcome == Outcome::held) entry.outcome = Outcome::failed;
        state_->changed.notify_all();
    }

private:
    enum class Outcome { held, released, failed };
    struct Entry {
        Call call;
        Outcome outcome = Outcome::held;
        bool returned = false;
    };
    struct State {
        std::mutex mutex;
        // The `_any` form is needed because only it offers a wait that also ends on a stop token.
        std::condition_variable_any changed;
        // A deque keeps references to its elements valid when more are added at the end. hold()
        // relies on this, as it keeps its entry across the wait while other calls may arrive.
        std::deque<Entry> calls;

        void hold(Kind kind, Histogram::Clipping clipping, std::stop_token stop) {
            std::unique_lock lock(mutex);
            calls.push_back(Entry{{kind, clipping}});
            Entry& entry = calls.back();
            // The wait releases the mutex and ends when the outcome is set or a stop is requested,
            // whichever comes first.
            changed.wait(lock, stop, [&] { return entry.outcome != Outcome::held; });
            entry.returned = true;
            // The stop is checked before the outcome, so a call that was both stopped and released
            // still ends as cancelled.
            if (stop.stop_requested()) throw TaskCancelled();
            if (entry.outcome == Outcome::failed) throw std::runtime_error("analysis failed");
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A 64 x 32 picture: its left half `left`, its right half `right` (grey levels).
DraftPreview picture(std::uint8_t left, std::uint8_t right) {
    DraftPreview draft;
    draft.pixelWidth = 64;
    draft.pixelHeight = 32;
    draft.rgba.resize(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows are packed without padding: pixel (32, 1) starts at byte (64 + 32) * 4 = 384.
            // With picture(0, 255) half of the pixels are black, which gives the 0.5 expected in
            // luma bin 0 below.
            std::uint8_t* p = draft.rgba.data() + (y * 64 + x) * 4;
            p[0] = p[1] = p[2] = x < 32 ? left : right;
            p[3] = 255;
        }
    return draft;
}

// The overlay at the middle of each half: 'B' blue (shadows), 'R' red (highlights), '.'
// clear; "none" without an overlay.
std::string describe(const ImageHandle& overlay) {
    if (!overlay) return "none";
    std::string text;
    // In a 64-pixel wide overlay these are x = 16 and x = 48, well away from the edge between the
    // halves.
    for (const int x : {overlay->width() / 4, overlay->width() * 3 / 4}) {
        const int y = overlay->height() / 2;
        // Alpha is tested first, because the colour of a clear pixel says nothing. Only then do
        // blue and red decide the letter.
        if (overlay->at(x, y, 3) < 0.1f) text += '.';
        else text += overlay->at(x, y, 2) > overlay->at(x, y, 0) ? 'B' : 'R';
    }
    return text;
}

// Member order matters: `held` is declared after `rig` and so destroyed before it, which frees
// threads waiting in a measurement before the rig is taken down.
struct AnalysisRig {
    CanvasRig rig{photos(1)};
    HeldAnalyses held;
    HistogramState& state = *rig.model->histogramState();
    QSignalSpy histograms{&state, &HistogramState::histogramChanged};
    double exposure = 0;

    // The photo open, its first render waiting; the analyses on `pool` when given.
    explicit AnalysisRig(TaskPool* pool = nullptr) {
        PhotoCanvasServices services;
        services.taskPool = pool;
        services.renderer = rig.fake;
        // A fixed thermal state keeps the result independent of the machine that runs the test.
        services.thermalState = [] { return ThermalState::nominal; };
        services.analyses = held.make();
        rig.canvas = std::make_unique<PhotoCanvasController>(*rig.model, std::move(services));
        rig.open(0, 300, 200, 1);
        // The first render stays unfinished for commit() to deliver. EXPECT is used because the
        // ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(rig.waitForCall(1));
    }
    // A committed delivery of `draft` (the first render's, then a recipe change's), and the
    // analysis it starts.
    void commit(DraftPreview draft) {
        // The newest render is delivered if it is still open; otherwise a recipe change starts
        // another. The first commit thus ends call 0; the second sets exposure 0.1, waits until
        // two calls exist and ends call 1.
        std::size_t call = rig.fake->callCount() - 1;
        if (rig.fake->ended(call)) {
            rig.setExposure(exposure += 0.1);
            ASSERT_TRUE(rig.waitForCall(++call + 1));
        }
        // The count is read before the delivery, so the wait below can tell the analysis it starts
        // from earlier ones.
        const std::size_t analyses = held.count();
        rig.fake->finishWith(call, std::move(draft));
        ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering() && held.count() > analyses; }));
    }
    // New switches, and the clipping task they start.
    void setClipping(Histogram::Clipping clipping) {
        const std::size_t tasks = held.count();
        state.setClipping(clipping);
        rig.executor.drain();
        // Without a draft, or with both switches off, no clipping task starts, and waiting for one
        // would fail the test.
        if (rig.canvas->hasDraft() && (clipping.shadows || clipping.highlights)) {
            ASSERT_TRUE(rig.settle([&] { return held.count() > tasks; }));
        }
    }
    // Lets call `index` run (or fail) and applies what it posts back.
    void complete(std::size_t index, bool fail = false) {
        // release() needs an existing entry, so the start is awaited first. A call that was
        // already stopped counts as returned, which lets a case complete it as well.
        ASSERT_TRUE(rig.settle([&] { return held.count() > index; }));
        held.release(index, fail);
        ASSERT_TRUE(rig.settle([&] { return held.returned(index); }));
        quiet(rig);
    }
};

enum class A { commitHalves, commitBlack, shadows, highlights, both, off, complete, fail };
struct AStep {
    A op;
    // The index counts analyses and clipping tasks together in the order they started. After
    // commitHalves, shadows and commitBlack, call 0 is the first analysis, 1 the clipping task and
    // 2 the second analysis.
    std::size_t call = 0;
};

// Each case starts the measurements in one order and ends them in another, then checks that the
// state holds the result that fits the newest draft and switches. Luma bin 0 tells the drafts
// apart: 0.5 for the halves, 1.0 for black.
TEST(CanvasBackgroundWork, AnalysisAndClippingOrders) {
    struct Case {
        const char* label;
        std::vector<AStep> steps;
        int histograms;         // notifications
        float lumaBin0;         // of the histogram stored last (-1: none)
        std::string overlay;    // describe()
        std::size_t clippingTasks;
    };
    // Take the older clipping task that ends last: call 2 has stored "BB" for the black draft, and
    // call 1, made for the halves, would turn it into "B." if it were still applied. In the two
    // cases with changed switches, call 0 measured for shadows and call 1 for highlights, so ".R"
    // must remain in either order.
    const std::vector<Case> cases = {
        {"every committed delivery sets the histogram, an equal one too",
         {{A::commitBlack}, {A::complete, 0}, {A::commitBlack}, {A::complete, 1}}, 2, 1.0f, "none", 0},
        {"the analysis brings the overlay of the switches read when it started",
         {{A::both}, {A::commitHalves}, {A::complete, 0}}, 1, 0.5f, "BR", 0},
        {"both switches off clear the overlay at once",
         {{A::shadows}, {A::commitHalves}, {A::complete, 0}, {A::off}}, 1, 0.5f, "none", 0},
        {"a switch turned on without a draft waits for the next committed delivery",
         {{A::highlights}, {A::commitHalves}, {A::complete, 0}}, 1, 0.5f, ".R", 0},
        {"a switch turned on with a draft recomputes the overlay alone",
         {{A::commitHalves}, {A::complete, 0}, {A::shadows}, {A::complete, 1}}, 1, 0.5f, "B.", 1},
        {"switches changed while an analysis is held: its histogram is stored, its overlay is not",
         {{A::shadows}, {A::commitHalves}, {A::highlights}, {A::complete, 1}, {A::complete, 0}}, 1, 0.5f, ".R", 1},
        {"the same, the analysis ending first",
         {{A::shadows}, {A::commitHalves}, {A::highlights}, {A::complete, 0}, {A::complete, 1}}, 1, 0.5f, ".R", 1},
        {"an older clipping task ending after a newer analysis leaves the analysis's overlay",
         {{A::commitHalves}, {A::complete, 0}, {A::shadows}, {A::commitBlack}, {A::complete, 2}, {A::complete, 1}},
         2, 1.0f, "BB", 1},
        {"a newer analysis stops the older, which stores nothing",
         {{A::commitHalves}, {A::commitBlack}, {A::complete, 1}, {A::complete, 0}}, 1, 1.0f, "none", 0},
        {"a failed analysis changes nothing",
         {{A::shadows}, {A::commitHalves}, {A::complete, 0}, {A::commitBlack}, {A::fail, 1}}, 1, 0.5f, "B.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRig a;
        for (const AStep& step : c.steps) {
            switch (step.op) {
            case A::commitHalves: a.commit(picture(0, 255)); break;
            case A::commitBlack: a.commit(picture(0, 0)); break;
            case A::shadows: a.setClipping({true, false}); break;
            case A::highlights: a.setClipping({false, true}); break;
            case A::both: a.setClipping({true, true}); break;
            case A::off: a.setClipping({false, false}); break;
            case A::complete: a.complete(step.call); break;
            case A::fail: a.complete(step.call, true); break;
            }
            a.rig.executor.drain();
        }
        EXPECT_EQ(a.histograms.count(), c.histograms);
        if (a.state.histogram()) {
            EXPECT_FLOAT_EQ(a.state.histogram()->luma.at(0), c.lumaBin0);
        } else {
            EXPECT_EQ(c.lumaBin0, -1.0f);
        }
        EXPECT_EQ(describe(a.state.clippingOverlay()), c.overlay);
        // Only separate clipping tasks are counted; an overlay that came with an analysis adds
        // none.
        std::size_t clipping = 0;
        for (std::size_t i = 0; i < a.held.count(); ++i) clipping += a.held.call(i).kind == HeldAnalyses::Kind::clipping;
        EXPECT_EQ(clipping, c.clippingTasks);
    }
}

// A delivery is interim when a newer recipe already waits: it is shown but not measured. Here
// render 1 (0.1) ends while 0.2 waits, and render 2 then delivers with nothing behind it.
TEST(CanvasBackgroundWork, InterimDeliveriesAreNotAnalysed) {
    AnalysisRig a;
    a.commit(picture(0, 255));
    ASSERT_EQ(a.held.count(), 1u);
    FakeEditorRenderer& fake = *a.rig.fake;
    a.rig.model->beginRecipeEdit();
    a.rig.setExposure(0.1);
    ASSERT_TRUE(a.rig.waitForCall(2));
    a.rig.setExposure(0.2);  // waits while tick 1 renders
    a.rig.executor.drain();
    // The spy is created after the first commit, so its counts cover only the two deliveries of
    // the drag.
    QSignalSpy drafts(a.rig.canvas.get(), &PhotoCanvasController::draftChanged);
    fake.finishWith(1, picture(0, 0));
    ASSERT_TRUE(a.rig.settle([&] { return drafts.count() == 1; }));  // interim
    ASSERT_TRUE(a.rig.waitForCall(3));
    // An analysis started by mistake would need time to appear, so the rig settles before the
    // count is checked.
    quiet(a.rig);
    EXPECT_EQ(a.held.count(), 1u);
    fake.finishWith(2, picture(0, 0));
    ASSERT_TRUE(a.rig.settle([&] { return drafts.count() == 2; }));  // committed, during the drag too
    ASSERT_TRUE(a.rig.settle([&] { return a.held.count() == 2; }));
    a.rig.model->commitRecipeEdit();
    a.complete(0);
    a.complete(1);
}

TEST(CanvasBackgroundWork, ADragsAnalysisWaitsBehindWorkQueuedAfterIt) {
    // One pool thread, kept busy while a drag's draft is committed: work queued after its
    // analysis on the user-initiated lane (where renders wait) still runs first.
    TaskPool pool(1);
    // The pool is declared before the rig and so outlives the canvas that uses it.
    AnalysisRig a(&pool);
    a.commit(picture(0, 255));
    // A held analysis would occupy the only thread, so the first one must end before the blocking
    // job can run.
    a.complete(0);
    std::promise<void> open;
    std::atomic<bool> busy{false};
    pool.submit(TaskPriority::userInitiated, [&busy, gate = open.get_future().share()] {
        busy = true;
        gate.wait();
    });
    // The blocker must really be running; only then does everything submitted from here on queue
    // up behind it.
    ASSERT_TRUE(a.rig.settle([&] { return busy.load(); }));
    a.rig.model->beginRecipeEdit();
    a.rig.setExposure(0.1);
    ASSERT_TRUE(a.rig.waitForCall(2));
    QSignalSpy drafts(a.rig.canvas.get(), &PhotoCanvasController::draftChanged);
    a.rig.fake->finishWith(1, picture(0, 0));
    ASSERT_TRUE(a.rig.settle([&] { return drafts.count() == 1 && !a.rig.canvas->rendering(); }));
    std::atomic<int> analysesBeforeIt{-1};
    pool.submit(TaskPriority::userInitiated, [&] { analysesBeforeIt = int(a.held.count()); });
    // The gate opens only once the analysis and the later job are both queued, so the pool's
    // choice between them is what the test sees.
    open.set_value();
    // Whichever comes first: the later work, or the analysis (which then holds the thread).
    ASSERT_TRUE(a.rig.settle([&] { return analysesBeforeIt.load() >= 0 || a.held.count() == 2; }));
    // A value of 1 means that only the first analysis had started when the job ran. Had the drag's
    // analysis gone first, it would hold the thread and the value would still be -1.
    EXPECT_EQ(analysesBeforeIt.load(), 1);
    a.complete(1);
    a.rig.model->commitRecipeEdit();
}

// Three kinds of work are open when the canvas goes: a held analysis, a running render and a
// request that waits behind it. None may reach the state afterwards.
TEST(CanvasBackgroundWork, DestroyedDuringAnAnalysisStoresNothingAndCancelsTheWaitingRender) {
    AnalysisRig a;
    a.setClipping({true, false});
    a.commit(picture(0, 255));  // analysis 0 held
    a.rig.setExposure(0.3);     // renders
    ASSERT_TRUE(a.rig.waitForCall(2));
    a.rig.setExposure(0.6);  // waits
    a.rig.executor.drain();
    a.rig.canvas.reset();
    a.rig.executor.drain();
    // The analysis and the render are let go only after the canvas is destroyed, so whatever they
    // still post arrives with no canvas there.
    a.held.release(0);
    a.rig.fake->finish(1);
    quiet(a.rig);
    EXPECT_EQ(a.histograms.count(), 0);
    EXPECT_FALSE(a.state.histogram());
    EXPECT_FALSE(a.state.clippingOverlay());
    EXPECT_EQ(a.rig.fake->callCount(), 2u) << "the waiting request never rendered";
    // The running render must also have been asked to stop, not merely have its result ignored.
    EXPECT_TRUE(a.rig.fake->stopped(1));
}

}  // namespace
}  // namespace quorvel::testing
