// The smart trip import runner on a real catalog, with a scripted analysis whose photos are
// held until the test lets them finish, so every ordering is chosen, not raced.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "appmodel/TestCatalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "intelligence/SmartTripImportRunner.hpp"

namespace quorvel {
namespace {

using testing::TestCatalog;

// The analysis and original reader of the runner, scripted per file name. A held photo's
// analysis waits until it is released or stopped; a missing one's original cannot be read.
class Script {
public:
    // Fill these sets directly only while no analysis is running: workers read held under the
    // mutex, but missing and undecodable without it.
    std::set<std::string> held;
    std::set<std::string> missing;
    std::set<std::string> undecodable;

    void release(const std::string& name) {
        std::lock_guard lock(mutex_);
        // Waiters share one condition variable, so all are woken and each checks whether its own
        // name is still held.
        held.erase(name);
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        held.clear();
        changed_.notify_all();
    }
    std::vector<std::string> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    // The peak over this object's whole life; forgetStarts does not reset it.
    int maxInFlight() const { return maxInFlight_; }
    void forgetStarts() {
        std::lock_guard lock(mutex_);
        started_.clear();
    }

    SmartTripImportRunner::ReadOriginal reader() {
        // The returned function keeps a pointer to this Script, as the one from analysis() does,
        // so the Script must outlive the runner's use of it.
        return [this](const CatalogPhoto& photo) {
            // A missing photo fails here, before analysis() is reached, so it doesn't appear in
            // started() and holding it has no effect.
            if (missing.count(photo.filename))
                throw std::runtime_error("The original of " + photo.filename +
                                         " can't be found. Was its disk or card removed?");
            CapturedPhoto captured;
            captured.id = photo.id;
            // The file name serves as the photo's bytes; analysis() turns them back into the name
            // to know which photo it was given.
            captured.originalData = shareBytes(std::vector<std::uint8_t>(photo.filename.begin(), photo.filename.end()));
            return captured;
        };
    }

    SmartTripImportRunner::Analyze analysis() {
        return [this](const SharedBytes& bytes, const TripContext& trip, const LookRecipe& recipe, std::stop_token stop) {
            const std::string name(bytes->begin(), bytes->end());
            const int now = ++inFlight_;
            int seen = maxInFlight_;
            // Raises the peak only if this count is higher. A failed exchange reloads seen: with
            // now at 2 and the peak meanwhile set to 2 by another thread, the loop ends without
            // writing.
            while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
            }
            // Lowers the count on every way out, the throws included; a missed decrement would
            // make later peaks too high.
            struct Leave {
                std::atomic<int>& count;
                ~Leave() { --count; }
            } leave{inFlight_};
            {
                std::unique_lock lock(mutex_);
                // Recorded before the wait, so a held photo already counts as started and
                // waitForStarts can see it.
                started_.push_back(name);
                // This overload also wakes on a stop request, so stopping ends a held analysis
                // without a release. Its result is ignored because the check after the block tells
                // the two apart.
                changed_.wait(lock, stop, [&] { return !held.count(name); });
            }
            if (stop.stop_requested()) throw TaskCancelled();
            if (undecodable.count(name)) throw SmartImport::AnalysisError::unreadableImage();
            LookRecipe result = recipe;
            // The mark by which the tests recognise an analysed photo. 0.25 is exact in binary, so
            // it can be compared with ==.
            result.exposure = 0.25;
            return SmartImportResult{result, "cinema", "Cinema: " + trip.name, false};
        };
    }

private:
    // Guards held and started_; mutable because the const started() locks it.
    mutable std::mutex mutex_;
    // The plain condition_variable has no wait that takes a stop token.
    std::condition_variable_any changed_;
    std::vector<std::string> started_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

class RecordingHost final : public SmartTripImportHost {
public:
    explicit RecordingHost(Catalog& catalog) : catalog_(catalog) {}
    Catalog& catalog() override { return catalog_; }
    void applyRecipes(const std::unordered_map<Uuid, LookRecipe>& recipes) override {
        chunks.push_back(recipes.size());
        catalog_.setRecipes(recipes);
    }
    void setMessage(std::string text) override { messages.push_back(std::move(text)); }

    std::vector<std::size_t> chunks;
    std::vector<std::string> messages;

private:
    Catalog& catalog_;
};

class SmartTripImportRunnerTest : public ::testing::Test {
public:
    // Declaration order matters: the runner is built from the executor, the pool and the script's
    // functions, so they come before it and are destroyed after it. Likewise progress precedes
    // watching, whose callback writes to it.
    TestCatalog library;
    Script script;
    TaskPool pool{4};
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(*library.catalog);
    std::unique_ptr<SmartTripImportRunner> runner = std::make_unique<SmartTripImportRunner>(
        library.executor, pool, script.analysis(), script.reader());
    std::vector<std::string> progress;  // every value announced; "-" for none
    Connection watching = runner->progressDidChange.connect(
        [this] { progress.push_back(runner->progress().value_or("-")); });
    TripContext trip{Uuid::random(), "Lisbon", "", Date(760000000)};

    void TearDown() override {
        // Held analyses are let go first, so that none is still waiting for a release when the
        // runner is destroyed.
        script.releaseAll();
        runner.reset();
    }

    std::vector<Uuid> addPhotos(int count, const std::string& prefix = "p") {
        std::vector<CatalogPhoto> photos;
        std::vector<Uuid> ids;
        for (int i = 1; i <= count; ++i) {
            CatalogPhoto photo = TestCatalog::photo(prefix + std::to_string(i) + ".jpg");
            // File names repeat between calls, so the id is what keeps one row's p1.jpg apart from
            // the next row's.
            photo.id = Uuid::random();
            ids.push_back(photo.id);
            photos.push_back(photo);
        }
        EXPECT_TRUE(library.add(photos));
        return ids;
    }
    void holdAll(int count, const std::string& prefix = "p") {
        // These are the names addPhotos gives for the same prefix. Call it before enqueue, or a
        // worker may get past the wait unheld.
        for (int i = 1; i <= count; ++i) script.held.insert(prefix + std::to_string(i) + ".jpg");
    }

    // Runs the main executor until `done` holds (10 s at most).
    void runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "timed out";
                return;
            }
            // Work queued for the main executor runs on the test's own thread, inside drain(). The
            // sleep comes only when nothing was queued, to give the workers time.
            if (library.executor.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void runToEnd() {
        // A message from an earlier run already meets the second condition, so a later run relies
        // on the first. That works because enqueue announces progress before it returns.
        runUntil([&] { return !runner->progress() && !host->messages.empty(); });
    }
    void waitForStarts(std::size_t n) {
        runUntil([&] { return script.started().size() >= n; });
    }
    std::optional<CatalogPhoto> photo(const Uuid& id) { return library.catalog->photo(id); }
};

TEST_F(SmartTripImportRunnerTest, ProgressOfARun) {
    const auto ids = addPhotos(3);
    holdAll(3);
    runner->enqueue(ids, trip, host);
    EXPECT_EQ(progress, (std::vector<std::string>{"Preparing looks \u00B7 0 of 3"}));
    library.executor.drain();
    // Two analyses start and the third waits for a slot. The number is the count of finished
    // photos plus one, not the photo's place, so p2 also reads "1 of 3".
    EXPECT_EQ(progress, (std::vector<std::string>{"Preparing looks \u00B7 0 of 3", "Analyzing 1 of 3 \u00B7 p1.jpg",
                                                  "Analyzing 1 of 3 \u00B7 p2.jpg"}));
    waitForStarts(2);
    script.release("p2.jpg");
    runUntil([&] { return progress.size() == 4; });
    EXPECT_EQ(progress.back(), "Analyzing 2 of 3 \u00B7 p3.jpg");
    script.releaseAll();
    runToEnd();
    EXPECT_EQ(progress.back(), "-");
    EXPECT_EQ(host->messages, (std::vector<std::string>{"Automatic looks applied to 3 photos."}));
    for (const Uuid& id : ids) {
        EXPECT_EQ(photo(id)->recipe.exposure, 0.25);
        ASSERT_TRUE(photo(id)->importAnalysis);
        EXPECT_EQ(photo(id)->importAnalysis->summary, "Cinema: Lisbon");
    }

    // One photo: no singular form.
    runner->enqueue(addPhotos(1, "single"), trip, host);
    runToEnd();
    EXPECT_EQ(host->messages.back(), "Automatic looks applied to 1 photos.");
}

TEST_F(SmartTripImportRunnerTest, PhotosEnqueuedDuringARunJoinItBehindTheOlderOnes) {
    const auto first = addPhotos(20);
    holdAll(20);
    runner->enqueue(first, trip, host);
    for (int i = 1; i <= 10; ++i) {
        // Each photo is released only once it and the next one are running, so they finish one at
        // a time and in order. After i = 1, p2 and p3 are running and the last line starts with
        // "Analyzing 2 of 20".
        waitForStarts(std::size_t(std::min(i + 1, 20)));
        script.release("p" + std::to_string(i) + ".jpg");
        runUntil([&] { return progress.back().starts_with("Analyzing " + std::to_string(std::min(i + 1, 20)) + " of"); });
    }
    runner->enqueue(addPhotos(4, "late"), trip, host);
    // Ten are done and four join: the total grows to 24 and the finished ones stay counted, as it
    // is still the same run.
    EXPECT_EQ(progress.back(), "Preparing looks \u00B7 10 of 24");
    script.releaseAll();
    runToEnd();
    // The order the loop took them in, as its progress lines name them.
    std::vector<std::string> taken;
    // The file name is what follows the last space. started() would not do here, because two
    // workers may record their names in either order.
    for (const std::string& line : progress)
        if (line.starts_with("Analyzing ")) taken.push_back(line.substr(line.rfind(' ') + 1));
    std::vector<std::string> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back("p" + std::to_string(i) + ".jpg");
    for (int i = 1; i <= 4; ++i) expected.push_back("late" + std::to_string(i) + ".jpg");
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(host->messages.back(), "Automatic looks applied to 24 photos.");
    EXPECT_LE(script.maxInFlight(), 2);
}

TEST_F(SmartTripImportRunnerTest, AppliesInChunksOf25) {
    const auto ids = addPhotos(60);
    runner->enqueue(ids, trip, host);
    runToEnd();
    // Two full chunks, then the remaining 10 when the run ends.
    EXPECT_EQ(host->chunks, (std::vector<std::size_t>{25, 25, 10}));
    for (const Uuid& id : ids) EXPECT_TRUE(photo(id)->importAnalysis);
    EXPECT_EQ(host->messages.back(), "Automatic looks applied to 60 photos.");
}

TEST_F(SmartTripImportRunnerTest, NeverMoreThanTwoAnalysesAtOnce) {
    // Only the first group is held, so a1 and a2 block both slots while the other 28 photos queue
    // up.
    holdAll(10, "a");
    runner->enqueue(addPhotos(10, "a"), trip, host);
    runner->enqueue(addPhotos(10, "b"), trip, host);
    waitForStarts(2);
    runner->enqueue(addPhotos(10, "c"), trip, host);
    script.releaseAll();
    runToEnd();
    EXPECT_EQ(script.started().size(), 30u);
    EXPECT_LE(script.maxInFlight(), 2);
    // A single report for three enqueue calls shows that they became one run.
    EXPECT_EQ(host->messages, (std::vector<std::string>{"Automatic looks applied to 30 photos."}));
}

// Skips, failures and stops: each row drives its own timeline over photos p1...p4, all held.
TEST_F(SmartTripImportRunnerTest, SkipsFailuresAndStops) {
    struct Row {
        const char* label;
        // Called after enqueue and one drain. It has to let the run end, by releasing or stopping,
        // or runToEnd times out.
        std::function<void(SmartTripImportRunnerTest&, const std::vector<Uuid>&)> timeline;
        std::string report;
        std::vector<bool> analysed;  // per photo: carries the analysis's recipe and result
        std::set<std::string> missing = {};
        std::set<std::string> undecodable = {};
    };
    const auto releaseInOrder = [](SmartTripImportRunnerTest& t, const std::vector<Uuid>&) { t.script.releaseAll(); };
    const auto userEdit = [](SmartTripImportRunnerTest& t, const Uuid& id) {
        // Goes straight to the catalog and past the host, so the edit does not show up in
        // host->chunks.
        t.library.catalog->setRecipes({{id, TestCatalog::editedRecipe(-1)}});
    };
    const std::vector<Row> rows{
        {"edited before its result",
         [&](SmartTripImportRunnerTest& t, const std::vector<Uuid>& ids) {
             // p1 and p2 are running and held, so the edit to p2 falls between its start and its
             // result.
             t.waitForStarts(2);
             userEdit(t, ids[1]);
             t.script.releaseAll();
         },
         "Automatic looks applied to 3 photos. 1 already edited or removed; left unchanged.", {true, false, true, true}},
        {"removed before its result",
         [&](SmartTripImportRunnerTest& t, const std::vector<Uuid>& ids) {
             t.waitForStarts(2);
             t.library.catalog->removePhotos({ids[0]}, false);
             t.script.releaseAll();
         },
         "Automatic looks applied to 3 photos. 1 already edited or removed; left unchanged.", {false, true, true, true}},
        {"edited between its result and its chunk",
         [&](SmartTripImportRunnerTest& t, const std::vector<Uuid>& ids) {
             // p1's result is collected but not yet applied, since four photos don't fill a chunk
             // of 25. The edit lands in that gap and must survive, so checking the photo only when
             // its result arrives would not be enough.
             t.waitForStarts(2);
             t.script.release("p1.jpg");
             t.runUntil([&] { return t.progress.back().starts_with("Analyzing 2 of 4"); });
             userEdit(t, ids[0]);
             t.script.releaseAll();
         },
         "Automatic looks applied to 3 photos. 1 already edited or removed; left unchanged.", {false, true, true, true}},
        {"two missing originals",
         [&](SmartTripImportRunnerTest& t, const std::vector<Uuid>&) {
             t.waitForStarts(2);
             t.script.release("p1.jpg");  // p3 fails only once p1 is done, then p4
             // "3 of 4" means that two are finished, p1 and the failed p3, while p2 is still held.
             // p3 is therefore the first failure; the report counts both but quotes only that one.
             t.runUntil([&] { return t.progress.back().starts_with("Analyzing 3 of 4"); });
             t.script.releaseAll();
         },
         "Automatic looks applied to 2 photos. 2 couldn't be analyzed: p3.jpg: The original of p3.jpg can't be found. "
         "Was its disk or card removed?",
         {true, true, false, false},
         {"p3.jpg", "p4.jpg"}},
        {"an undecodable original", releaseInOrder,
         "Automatic looks applied to 3 photos. 1 couldn't be analyzed: p4.jpg: The image could not be decoded for "
         "Smart Import.",
         {true, true, true, false},
         {},
         {"p4.jpg"}},
        {"stopped with two running",
         [&](SmartTripImportRunnerTest& t, const std::vector<Uuid>&) {
             // After the stop p1's result is still applied, p2 and p3 are cancelled while held,
             // and p4 is left alone. The cancelled ones are not reported as failures.
             t.waitForStarts(2);
             t.script.release("p1.jpg");
             t.waitForStarts(3);  // p1 collected, p2 and p3 running
             t.runner->stopAnalysis();
         },
         "Automatic looks applied to 1 photos. Stopped; remaining originals are ready for manual editing.",
         {true, false, false, false}},
        {"nothing happens", releaseInOrder, "Automatic looks applied to 4 photos.", {true, true, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        script.missing = row.missing;  // no analysis runs now
        script.undecodable = row.undecodable;
        host->messages.clear();
        // Names left from the previous row would satisfy waitForStarts too early.
        script.forgetStarts();
        const auto ids = addPhotos(4);
        holdAll(4);
        runner->enqueue(ids, trip, host);
        library.executor.drain();
        row.timeline(*this, ids);
        runToEnd();
        EXPECT_EQ(host->messages, (std::vector<std::string>{row.report}));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            // A photo that the timeline removed is skipped below, so its entry in analysed is not
            // compared.
            const std::optional<CatalogPhoto> current = photo(ids[i]);
            if (!current) continue;  // removed
            EXPECT_EQ(bool(current->importAnalysis), row.analysed[i]);
            EXPECT_EQ(current->recipe.exposure == 0.25, row.analysed[i]);
        }
        // The next row adds the same file names again. The stopped row also leaves p2.jpg to
        // p4.jpg held, which releaseAll clears.
        library.catalog->removePhotos(std::unordered_set<Uuid>(ids.begin(), ids.end()), false);
        script.releaseAll();
    }
}

TEST_F(SmartTripImportRunnerTest, PhotosEnqueuedWhileStoppingStartANewRun) {
    holdAll(3);
    runner->enqueue(addPhotos(3), trip, host);
    // With two analyses held, the old run is still winding down when the new photos arrive.
    waitForStarts(2);
    runner->stopAnalysis();
    runner->enqueue(addPhotos(5, "n"), trip, host);
    EXPECT_EQ(progress.back(), "Stopping previous analysis \u00B7 5 new photos waiting");
    // The new photos are not held and the old ones end through the stop, so both runs finish
    // without a release.
    runUntil([&] { return host->messages.size() == 2; });
    EXPECT_EQ(host->messages.front(),
              "Automatic looks applied to 0 photos. Stopped; remaining originals are ready for manual editing.");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Preparing looks \u00B7 0 of 5"), progress.end());
    EXPECT_EQ(host->messages.back(), "Automatic looks applied to 5 photos.");
    EXPECT_FALSE(runner->progress());
}

TEST_F(SmartTripImportRunnerTest, UnknownIdsAndAGoneHost) {
    // Ids the catalog doesn't know leave nothing to do, and then neither progress nor a report
    // appears.
    runner->enqueue({Uuid::random(), Uuid::random()}, trip, host);
    library.executor.drain();
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(host->messages.empty());

    const auto ids = addPhotos(3);
    holdAll(3);
    runner->enqueue(ids, trip, host);
    waitForStarts(2);
    const std::weak_ptr<RecordingHost> watched = host;
    // The host expires at once, which shows that the runner does not keep it alive during a run.
    host.reset();
    EXPECT_TRUE(watched.expired());
    script.releaseAll();
    // runToEnd would read host->messages, and host is empty here.
    runUntil([&] { return !runner->progress(); });
    library.executor.drain();
    for (const Uuid& id : ids) EXPECT_FALSE(photo(id)->importAnalysis);
    // Only the two analyses already running had started; the third photo is not begun once the
    // host is gone.
    EXPECT_LE(script.started().size(), 2u);
    host = std::make_shared<RecordingHost>(*library.catalog);  // for TearDown
}

}  // namespace
}  // namespace quorvel
