// AI Cull and Auto Film of AppModel on a real catalog and undo history: a scripted scorer
// and a scripted film choice for the rules, the real scorer on generated originals once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "intelligence/PhotoCullingScorer.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/TestImages.hpp"

namespace quorvel::testing {

namespace {

using Score = PhotoCullingScore;
using F = PhotoFlag;

// One photo of a scripted run: its score (none: it fails to decode), its flag when the run
// starts, and what the user does to it while the run goes on.
struct Shot {
    std::optional<Score> score;
    F atStart = F::none;
    std::optional<F> flaggedDuringRun;
    bool removedDuringRun = false;
};

// Sets sharpness alone, so such a photo is ranked by sharpness instead of aesthetics; 900 beats an
// aesthetics of 0.5 in the cases below.
Score sharp(double sharpness) { return Score{.sharpness = sharpness}; }
Score aesthetic(double aesthetics) { return Score{.aesthetics = aesthetics}; }  // rank: aesthetics + 0.04

// A run's photos: the given ones, then plain photos that are neither candidates nor rejects.
std::vector<Shot> run(std::vector<Shot> shots, std::size_t size) {
    while (shots.size() < size) shots.push_back({sharp(30)});
    // The filler's sharpness of 30 is above the blur limit, since 20 escapes rejection below, and
    // too low to be picked: in the ten-photo cases the free pick places stay empty.
    return shots;
}

// A model with a scripted or the real scorer. The scripted one runs off the main thread and reads
// during and script there, so tests set both before start and change the script again only after
// settle has seen the run end.
struct Cull {
    ModelHarness h;
    AppModel* model = nullptr;
    std::vector<Uuid> ids;
    std::mutex mutex;
    std::map<std::string, std::optional<Score>> script;  // by path
    std::atomic<int> calls{0};
    // Runs inside the scorer (off the main thread) before it answers, with the call's index.
    std::function<void(int)> during;
    // The running cull's handle, taken by start. Cancelling it cancels the model's run, which lets
    // during do so from the scoring thread without calling the model.
    std::optional<CullTask> task;

    explicit Cull(bool realScorer = false) {
        h.useLibraryFolder();
        AppModelEnvironment env = h.environment();
        env.runAICull = nullptr;
        if (realScorer) {
            env.scoreForCull = [](const std::filesystem::path& path, std::stop_token stop) {
                return PhotoCullingScorer::shared().score(path, stop);
            };
        } else {
            env.scoreForCull = [this](const std::filesystem::path& path, std::stop_token) {
                const int call = calls++;
                // Called before the lock is taken, so a hook may post, cancel or throw without
                // holding the script.
                if (during) during(call);
                std::lock_guard lock(mutex);
                const std::optional<Score>& s = script.at(path.string());
                // Thrown as the real scorer's own error type, which the run counts as a failed
                // photo before it goes on.
                if (!s) throw PhotoCullingScorer::ScoringError(PhotoCullingScorer::ScoringError::Kind::unreadable);
                return *s;
            };
        }
        h.model = std::make_unique<AppModel>(env);
        model = h.model.get();
        model->launch();
    }

    void add(const std::vector<Shot>& shots) {
        std::vector<CatalogPhoto> photos;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            CatalogPhoto p = TestCatalog::photo("IMG_" + std::to_string(i) + ".jpg");
            // One day apart, in list order: photo 0 on 1 March, photo 11 on 12 March. Twelve is
            // the longest list used here; beyond 31 the day would leave March.
            p.captureDate = day(2025, 3, 1 + static_cast<int>(i));
            p.flag = shots[i].atStart;
            p.rating = 2;
            script[p.path] = shots[i].score;
            photos.push_back(p);
            ids.push_back(p.id);
        }
        model->catalog().addPhotos(photos, Uuid::random(), false);
    }
    void start() {
        model->startAICull(ids);
        // Taken before the executor is drained, so it is set before the first scorer call: a
        // cancel straight after start expects no calls at all.
        task = model->cullTask();
    }
    // Runs the main executor until the run has ended; the deadline only guards against a hang
    // (the real scorer under the sanitizers on a loaded machine takes over a minute).
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < deadline) {
            h.executor.drain();
            if (!model->cullTask()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // FAIL leaves settle but not the test that called it, so the checks after it still run.
        FAIL() << "the AI Cull never ended";
    }
    CatalogPhoto photo(std::size_t i) const { return *model->catalog().photo(ids[i]); }
    // Removed photos are left out and the later ones move up: three shots with the first removed
    // give two flags.
    std::vector<F> flags() const {
        std::vector<F> out;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (model->catalog().photo(ids[i])) out.push_back(photo(i).flag);
        return out;
    }
};

const std::string kCancelled = "AI Cull cancelled. No flags changed.";
// The wording has no singular: finished(1, 1) says "1 picks".
std::string finished(int picks, int rejected) {
    return "AI Cull finished \u00B7 " + std::to_string(picks) + " picks \u00B7 " + std::to_string(rejected) + " rejected";
}

}  // namespace

TEST(AppModelAICull, PickAndRejectRules) {
    struct Case {
        const char* label;
        std::vector<Shot> shots;
        std::vector<F> flags;  // at the end, of the photos still held
        // Picks and rejected count flags the run itself set. A photo the user had picked or
        // rejected is analyzed, but adds to neither.
        CullSummary summary;
    };
    auto flagsOf = [](std::size_t n, std::map<std::size_t, F> set) {
        std::vector<F> out(n, F::none);
        for (const auto& [i, f] : set) out[i] = f;
        return out;
    };
    // The numbers fit these limits: n photos allow n / 4 picks rounded up, so 8 give 2 and 9, 10
    // or 12 give 3. In a pair the best rank has to be above 0.09, as 0.11 is picked and 0.09 is
    // not, while among ten photos 0.05 is picked as the first. Sharpness 19.9 rejects and 20 does
    // not; eyes at 0.3 reject and 0.35 do not. The capped sharpness bonus is worth 0.2: -0.11 +
    // 0.2 = 0.09.
    const std::vector<Case> cases = {
        {"10 photos ranked 0.3, 0.25, 0.02: k = 3, the third below the pick score",
         run({{aesthetic(0.26)}, {aesthetic(0.21)}, {aesthetic(-0.02)}}, 10),
         flagsOf(10, {{0, F::pick}, {1, F::pick}}), {.analyzed = 10, .picks = 2}},
        {"10 photos ranked 0.05, 0.04: the first is picked as none was before it",
         run({{aesthetic(0.0)}, {aesthetic(0.01)}}, 10), flagsOf(10, {{1, F::pick}}), {.analyzed = 10, .picks = 1}},
        {"2 photos, best rank 0.08: no pick", run({{aesthetic(0.04)}}, 2), flagsOf(2, {}), {.analyzed = 2}},
        {"2 photos, best rank 0.12: one pick", run({{aesthetic(0.08)}}, 2), flagsOf(2, {{0, F::pick}}),
         {.analyzed = 2, .picks = 1}},
        {"2 photos without aesthetics at sharpness 150: no pick", {{sharp(150)}, {sharp(150)}}, flagsOf(2, {}),
         {.analyzed = 2}},
        {"12 photos, one sharpness-only at 900 ranks first", run({{aesthetic(0.5)}, {aesthetic(0.4)}, {sharp(900)}}, 12),
         flagsOf(12, {{0, F::pick}, {2, F::pick}, {1, F::pick}}), {.analyzed = 12, .picks = 3}},
        {"8 photos: k = 2", run({{sharp(300)}, {sharp(400)}, {sharp(500)}}, 8), flagsOf(8, {{1, F::pick}, {2, F::pick}}),
         {.analyzed = 8, .picks = 2}},
        {"9 photos: k = 3", run({{sharp(300)}, {sharp(400)}, {sharp(500)}, {sharp(200)}}, 9),
         flagsOf(9, {{0, F::pick}, {1, F::pick}, {2, F::pick}}), {.analyzed = 9, .picks = 3}},
        {"1 photo sharpness-only: a small run picks none", {{sharp(500)}}, {F::none}, {.analyzed = 1}},
        {"1 photo with aesthetics 0.5: k = 1, picked", {{aesthetic(0.5)}}, {F::pick}, {.analyzed = 1, .picks = 1}},
        {"no eyes or sharpness: aesthetics 0.07 ranks 0.11", run({{aesthetic(0.07)}}, 2), flagsOf(2, {{0, F::pick}}),
         {.analyzed = 2, .picks = 1}},
        {"sharpness bonus capped at 300: -0.11 ranks 0.09", run({{Score{.sharpness = 3000, .aesthetics = -0.11}}}, 2),
         flagsOf(2, {}), {.analyzed = 2}},
        {"eyes 0.3, no flag: rejected and a blink",
         {{Score{.eyesOpen = 0.3, .sharpness = 500, .aesthetics = 0.9}}, {Score{.eyesOpen = 0.35, .sharpness = 20}}},
         {F::reject, F::none}, {.analyzed = 2, .rejected = 1, .blinks = 1}},
        {"user pick at sharpness 12 stays a pick, blurry but not rejected", {{sharp(12), F::pick}, {sharp(19.9)}},
         {F::pick, F::reject}, {.analyzed = 2, .rejected = 1, .blurry = 2}},
        {"user reject at start is kept, not picked", run({{aesthetic(0.9), F::reject}}, 4), flagsOf(4, {{0, F::reject}}),
         {.analyzed = 4}},
        {"pick at start, unflagged during the run: no new flag", run({{aesthetic(0.9), F::pick, F::none}}, 4),
         flagsOf(4, {}), {.analyzed = 4}},
        {"rejected by the user during the run: kept; the next best is picked",
         run({{aesthetic(0.9), F::none, F::reject}, {aesthetic(0.8)}}, 4), flagsOf(4, {{0, F::reject}, {1, F::pick}}),
         {.analyzed = 4, .picks = 1}},
        {"removed during the run: left out, its blur still counted",
         {{sharp(5), F::none, std::nullopt, true}, {aesthetic(0.5)}, {sharp(10)}}, {F::pick, F::reject},
         {.analyzed = 2, .picks = 1, .rejected = 1, .blurry = 2}},
        {"failures: no score, no flag, counted", {{std::nullopt}, {aesthetic(0.5)}, {std::nullopt}},
         {F::none, F::pick, F::none}, {.analyzed = 1, .picks = 1, .failed = 2}},
        {"all fail", {{std::nullopt}, {std::nullopt}, {std::nullopt}}, flagsOf(3, {}), {.failed = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Cull cull;
        cull.add(c.shots);
        // The user's changes land on the main executor while the last photo is being scored.
        cull.during = [&cull, &c](int call) {
            // The call index counts from 0, so with four shots the edits are posted at call 3.
            if (static_cast<std::size_t>(call) + 1 != c.shots.size()) return;
            // This runs on the scoring thread, so the catalog edits are posted to the main
            // executor, where the rest of the test touches the catalog. Posting before the scorer
            // answers queues them before the last score comes back.
            cull.h.executor.post([&cull, &c] {
                for (std::size_t i = 0; i < c.shots.size(); ++i) {
                    if (c.shots[i].flaggedDuringRun)
                        cull.model->catalog().setFlag({cull.ids[i]}, *c.shots[i].flaggedDuringRun);
                    if (c.shots[i].removedDuringRun) cull.model->catalog().removePhotos({cull.ids[i]}, false);
                }
            });
        };
        // The edits made during a run go straight to the catalog and add no step, so one more step
        // is expected in those cases too.
        const std::size_t stepsBefore = cull.model->undoStack().size();
        cull.start();
        cull.settle();

        EXPECT_EQ(cull.flags(), c.flags);
        EXPECT_EQ(cull.model->cullSummary(), c.summary);
        EXPECT_EQ(cull.model->message(), finished(static_cast<int>(c.summary.picks), static_cast<int>(c.summary.rejected)));
        EXPECT_FALSE(cull.model->cullProgress());
        EXPECT_FALSE(cull.model->cullTask());
        for (std::size_t i = 0; i < c.shots.size(); ++i) {
            const auto p = cull.model->catalog().photo(cull.ids[i]);
            if (!p) continue;
            // Failed photos have an empty scripted score, so this also checks that none was stored
            // for them.
            EXPECT_EQ(p->cullingScore.toOptional(), c.shots[i].score) << "photo " << i;
            EXPECT_EQ(p->rating, 2) << "photo " << i;
        }
        // With no photo scored there is nothing to take back, so no step is recorded and the
        // banner offers no undo.
        if (c.summary.analyzed == 0) {
            EXPECT_EQ(cull.model->undoStack().size(), stepsBefore);
            EXPECT_FALSE(cull.model->canUndoAICull());
        } else {
            ASSERT_EQ(cull.model->undoStack().size(), stepsBefore + 1);
            // The step covers the photos that received a score, not just the flagged ones: 10
            // entries for 2 picks in the first case.
            EXPECT_EQ(cull.model->undoStack().back().size(), static_cast<std::size_t>(c.summary.analyzed));
            EXPECT_TRUE(cull.model->canUndoAICull());
        }
    }
}

TEST(AppModelAICull, EmptyListFinishesAtOnce) {
    Cull cull;
    // runAICull is called directly, so the progress and task that mark a running cull are set by
    // hand; the checks below then show that the run clears them.
    cull.model->setCullProgress(CullProgress{.total = 0});
    cull.model->setCullTask(CullTask{});
    cull.model->runAICull({}, *cull.model->cullTask());
    EXPECT_EQ(cull.model->message(), finished(0, 0));
    // An empty run counts as finished and leaves a summary of zeros, where a cancelled one leaves
    // none.
    EXPECT_EQ(cull.model->cullSummary(), CullSummary{});
    EXPECT_FALSE(cull.model->cullProgress());
    EXPECT_FALSE(cull.model->cullTask());
    EXPECT_TRUE(cull.model->undoStack().empty());
}

TEST(AppModelAICull, CancellationChangesNothing) {
    // The two middle moments cancel at the same call and differ in how the scorer then ends: by
    // returning its score, or by throwing TaskCancelled.
    enum class Stop { beforeFirst, duringSecondScoreReturns, duringSecondScorerStops, duringLast };
    const std::vector<std::pair<const char*, Stop>> cases = {
        {"before the first photo", Stop::beforeFirst},
        {"while the second photo is scored; the run sees it after", Stop::duringSecondScoreReturns},
        {"while the second photo is scored; the scorer stops", Stop::duringSecondScorerStops},
        {"while the last photo is scored", Stop::duringLast},
    };
    for (const auto& [label, moment] : cases) {
        SCOPED_TRACE(label);
        Cull cull;
        // Left to finish, this run would set flags: sharpness 5 and eyes at 0.1 are rejects, and
        // sharpness 500 takes the one pick that four photos allow. Unchanged flags thus prove the
        // cancel.
        cull.add({{aesthetic(0.9)}, {sharp(5)}, {Score{.eyesOpen = 0.1}}, {sharp(500)}});
        cull.during = [&cull, moment = moment](int call) {
            const bool now = (call == 1 && (moment == Stop::duringSecondScoreReturns ||
                                            moment == Stop::duringSecondScorerStops)) ||
                             (call == 3 && moment == Stop::duringLast);
            if (!now) return;
            cull.task->cancel();
            // Has to be taken for a cancel and not for an unreadable photo, which would be counted
            // as failed while the run went on.
            if (moment == Stop::duringSecondScorerStops) throw TaskCancelled();
        };
        cull.start();
        if (moment == Stop::beforeFirst) cull.model->cancelAICull();
        cull.settle();

        // The photo being scored is the last one asked for: cancelling at call 1 leaves 2 calls,
        // at call 3 it leaves 4.
        EXPECT_EQ(cull.calls.load(), moment == Stop::beforeFirst ? 0 : moment == Stop::duringLast ? 4 : 2);
        EXPECT_EQ(cull.flags(), std::vector<F>(4, F::none));
        // Scores finished before the cancel are dropped as well; with duringLast, that is three.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(cull.photo(i).cullingScore.toOptional()) << i;
        EXPECT_TRUE(cull.model->undoStack().empty());
        EXPECT_EQ(cull.model->message(), kCancelled);
        EXPECT_FALSE(cull.model->cullProgress());
        EXPECT_FALSE(cull.model->cullSummary());
        EXPECT_FALSE(cull.model->cullTask());
        EXPECT_FALSE(cull.model->canUndoAICull());
    }
}

TEST(AppModelAICull, ProgressIsPublishedAfterEachPhoto) {
    Cull cull;
    cull.add({{sharp(5)}, {std::nullopt}, {Score{.eyesOpen = 0.2, .sharpness = 1}}});
    std::vector<CullProgress> seen;
    // A repeat of the last progress is dropped, so extra changed signals do not alter the list.
    QObject::connect(cull.model, &AppModel::changed, [&] {
        if (cull.model->cullProgress() && (seen.empty() || seen.back() != *cull.model->cullProgress()))
            seen.push_back(*cull.model->cullProgress());
    });
    cull.start();
    cull.settle();
    // Photos done, total, blurry, blinks: the failed second photo raises just the first number,
    // and the third photo raises both counts, to 2 and 1.
    EXPECT_EQ(seen, (std::vector<CullProgress>{{0, 3, 0, 0}, {1, 3, 1, 0}, {2, 3, 1, 0}, {3, 3, 2, 1}}));
}

TEST(AppModelAICull, BannerUndoOnlyUndoesTheCullsOwnStep) {
    Cull cull;
    cull.add({{aesthetic(0.9)}, {sharp(5)}, {sharp(100)}});
    cull.start();
    cull.settle();
    ASSERT_TRUE(cull.model->canUndoAICull());
    cull.model->setSelection({cull.ids[2]});
    cull.model->setActiveID(cull.ids[2]);
    // This puts a rating step on top of the cull's, and the banner may take back the top step only
    // if it is its own.
    cull.model->setRating(4);  // a later step of its own
    EXPECT_FALSE(cull.model->canUndoAICull());
    const std::size_t steps = cull.model->undoStack().size();
    cull.model->undoAICull();
    EXPECT_EQ(cull.model->undoStack().size(), steps);
    EXPECT_TRUE(cull.model->cullSummary());  // nothing undone, so the summary stays
    EXPECT_EQ(cull.flags(), (std::vector<F>{F::none, F::reject, F::pick}));  // sharpness 100 outranks 0.94

    // A run that records nothing right after one that did leaves nothing for the banner.
    cull.model->undo();
    ASSERT_TRUE(cull.model->canUndoAICull());
    cull.script[cull.photo(0).path] = std::nullopt;
    cull.script[cull.photo(1).path] = std::nullopt;
    cull.script[cull.photo(2).path] = std::nullopt;
    cull.start();
    cull.settle();
    EXPECT_EQ(cull.model->cullSummary(), CullSummary{.failed = 3});
    // The top step is still the first run's, but the summary now held is the second run's, so the
    // banner offers no undo.
    EXPECT_FALSE(cull.model->canUndoAICull());
    cull.model->undoAICull();
    EXPECT_EQ(cull.flags(), (std::vector<F>{F::none, F::reject, F::pick}));  // sharpness 100 outranks 0.94
}

namespace {

// A 1600 x 1200 grey checkerboard of `cell`-px squares, optionally with a Gaussian blur of
// `sigma` px: the board is a product of two square waves, so its blur is the product of the
// waves' blurs.
Rgb8 checkerboard(int cell, double sigma = 0) {
    // One axis of the board as values from -1 to 1, blurred along its length.
    auto wave = [cell, sigma](int length) {
        std::vector<double> out(static_cast<std::size_t>(length));
        // Three sigmas hold almost the whole bell curve: sigma 20 reaches 60 px to each side.
        // Sigma 0 gives radius 0, so the one sample is the pixel itself.
        const int radius = static_cast<int>(std::ceil(3 * sigma));
        for (int x = 0; x < length; ++x) {
            double sum = 0, weight = 0;
            for (int d = -radius; d <= radius; ++d) {
                const int at = std::clamp(x + d, 0, length - 1);
                // With sigma 0 the formula would divide 0 by 0, hence the plain weight of 1.
                const double w = sigma > 0 ? std::exp(-d * d / (2 * sigma * sigma)) : 1;
                // With 16 px squares, positions 0 to 15 give -1 and 16 to 31 give 1.
                sum += w * ((at / cell) % 2 ? 1.0 : -1.0);
                weight += w;
            }
            // Dividing by the sum of the weights makes up for the cut-off tails and keeps the
            // result between -1 and 1.
            out[static_cast<std::size_t>(x)] = sum / weight;
        }
        return out;
    };
    Rgb8 picture{.width = 1600, .height = 1200, .pixels = {}};
    const auto across = wave(picture.width), down = wave(picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // The product lies between -1 and 1, so the grey stays within 28 to 228 and fits the
            // byte. Unblurred, the corner square is -1 times -1, thus 228.
            const auto v = static_cast<std::uint8_t>(
                std::lround(128 + 100 * across[static_cast<std::size_t>(x)] * down[static_cast<std::size_t>(y)]));
            picture.pixels.insert(picture.pixels.end(), {v, v, v});
        }
    return picture;
}

}  // namespace

TEST(AppModelAICull, RealScorerEndToEnd) {
    Cull cull(true);
    // Sigma 20 is wider than the 16 px squares, so the third picture is almost flat grey away from
    // its edges and should fall under the blur limit.
    const std::vector<std::pair<std::string, Rgb8>> files = {
        {"fine.jpg", checkerboard(16)}, {"coarse.jpg", checkerboard(32)}, {"blurred.jpg", checkerboard(16, 20)}};
    std::vector<CatalogPhoto> photos;
    // A score from before the run, given to photo 1, so the undo can be seen to restore old scores
    // and not just clear them.
    const Score earlier = sharp(77);
    for (std::size_t i = 0; i < files.size(); ++i) {
        CatalogPhoto p = TestCatalog::photo(files[i].first);
        p.path = (cull.h.library.path() / files[i].first).string();
        const Bytes jpeg = makeJpeg(files[i].second, 92);
        std::ofstream(p.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        p.captureDate = day(2025, 3, 1 + static_cast<int>(i));
        p.rating = 3;
        if (i == 1) p.cullingScore = earlier;
        photos.push_back(p);
        cull.ids.push_back(p.id);
    }
    cull.model->catalog().addPhotos(photos, Uuid::random(), false);
    cull.start();
    cull.settle();

    // The finer board wins the one pick three photos allow, the coarser goes without, and the
    // blurred one is rejected.
    EXPECT_EQ(cull.flags(), (std::vector<F>{F::pick, F::none, F::reject}));
    EXPECT_EQ(cull.model->message(), finished(1, 1));
    ASSERT_TRUE(cull.model->cullSummary());
    EXPECT_EQ(cull.model->cullSummary()->analyzed, 3);
    EXPECT_EQ(cull.model->cullSummary()->blurry, 1);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cull.photo(i).rating, 3);
        EXPECT_TRUE(cull.photo(i).cullingScore.toOptional()) << i;
    }
    ASSERT_EQ(cull.model->undoStack().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<UndoChange::Culling>(cull.model->undoStack().back().values));

    ASSERT_TRUE(cull.model->canUndoAICull());
    ASSERT_TRUE(cull.model->cullSummary());
    int notified = 0;
    QObject::connect(cull.model, &AppModel::canUndoAICullChanged, [&notified] { ++notified; });
    cull.model->undoAICull();
    EXPECT_FALSE(cull.model->cullSummary());  // the banner goes with its run's step
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(cull.flags(), std::vector<F>(3, F::none));
    EXPECT_FALSE(cull.photo(0).cullingScore.toOptional());
    EXPECT_EQ(cull.photo(1).cullingScore.toOptional(), earlier);
    EXPECT_FALSE(cull.photo(2).cullingScore.toOptional());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cull.photo(i).rating, 3);
    EXPECT_FALSE(cull.model->canUndoAICull());
}

namespace {

// A model whose film choice is scripted by photo id. The hook only answers; the answers take
// effect on the model as settle drains the main executor.
struct AutoFilm {
    ModelHarness h;
    AppModel* model = nullptr;
    std::vector<Uuid> ids;
    std::mutex mutex;
    std::map<Uuid, std::optional<PhotoLook>> looks;
    std::atomic<int> calls{0};

    AutoFilm() {
        h.useLibraryFolder();
        AppModelEnvironment env = h.environment();
        env.autoFilm = [this](const CatalogPhoto& photo, std::stop_token) {
            std::optional<PhotoLook> look;
            {
                std::lock_guard lock(mutex);
                look = looks.at(photo.id);
            }
            // Raised before the answer is returned, so a full count does not yet mean that the
            // answers have been applied.
            ++calls;
            return look;
        };
        h.model = std::make_unique<AppModel>(env);
        model = h.model.get();
        model->launch();
    }
    // Runs the main executor until every analysis asked for has come back.
    void settle(int expectedCalls) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Running out of time is no failure here; the caller's checks on calls or recipes then
        // show it.
        while (calls.load() < expectedCalls && std::chrono::steady_clock::now() < deadline) {
            h.executor.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The count says nothing about the last answer's way back, so about 100 ms more of
        // draining lets it arrive and be applied.
        for (int i = 0; i < 50; ++i) {
            h.executor.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    LookRecipe recipe(const Uuid& id) const { return model->catalog().photo(id)->recipe; }
};

}  // namespace

TEST(AppModelAutoFilm, ChosenLooksBecomeOneStep) {
    LookRecipe strong = uneditedLookRecipe();
    strong.look = PhotoLook::kiosk;
    strong.strength = 1.0;
    strong.exposure = 0.7;
    LookRecipe alreadyPortrait = uneditedLookRecipe();
    alreadyPortrait.look = PhotoLook::portrait;
    alreadyPortrait.strength = defaultStrength(PhotoLook::portrait);

    struct Case {
        const char* label;
        std::vector<LookRecipe> recipes;
        std::vector<std::optional<PhotoLook>> looks;
        std::optional<std::string> message;
    };
    const std::string portraitName(displayName(PhotoLook::portrait));
    const std::vector<Case> cases = {
        {"one photo, portrait", {strong}, {PhotoLook::portrait}, "Auto chose " + portraitName},
        {"three photos, a look for two", {strong, strong, uneditedLookRecipe()},
         {PhotoLook::portrait, std::nullopt, PhotoLook::neon}, "Auto chose films for 2 photos"},
        {"the look it has already still counts", {alreadyPortrait}, {PhotoLook::portrait}, "Auto chose " + portraitName},
        {"no look for any photo", {strong, strong}, {std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AutoFilm af;
        std::vector<CatalogPhoto> photos;
        for (std::size_t i = 0; i < c.recipes.size(); ++i) {
            CatalogPhoto p = TestCatalog::photo("IMG_" + std::to_string(i) + ".jpg");
            p.recipe = c.recipes[i];
            af.looks[p.id] = c.looks[i];
            af.ids.push_back(p.id);
            photos.push_back(p);
        }
        af.model->catalog().addPhotos(photos, Uuid::random(), false);
        const std::size_t thumbnailsBefore = af.h.thumbnailRequests.size();
        std::vector<Uuid> asked = af.ids;
        asked.insert(asked.begin() + 1, Uuid::random());  // unknown to the catalog: skipped
        af.model->autoChooseFilms(asked);
        af.settle(static_cast<int>(c.recipes.size()));

        EXPECT_EQ(af.calls.load(), static_cast<int>(c.recipes.size()));
        // One chosen film is named, more are counted, and none leaves no message: three photos
        // with two looks say 2.
        EXPECT_EQ(af.model->message(), c.message);
        std::vector<Uuid> changed;
        for (std::size_t i = 0; i < c.recipes.size(); ++i) {
            LookRecipe expected = c.recipes[i];
            // Look and strength are replaced, the strength by the film's default: kiosk at 1.0
            // becomes portrait at its defaultStrength, with the exposure of 0.7 kept.
            if (c.looks[i]) {
                expected.look = *c.looks[i];
                expected.strength = defaultStrength(*c.looks[i]);
                // Counted by the answer and not by a difference, so a photo that gets the look it
                // already has still belongs to the step and the thumbnail request.
                changed.push_back(af.ids[i]);
            }
            EXPECT_EQ(af.recipe(af.ids[i]), expected) << "photo " << i;
        }
        if (changed.empty()) {
            EXPECT_TRUE(af.model->undoStack().empty());
            EXPECT_EQ(af.h.thumbnailRequests.size(), thumbnailsBefore);
            continue;
        }
        ASSERT_EQ(af.model->undoStack().size(), 1u);
        EXPECT_EQ(af.model->undoStack().back().size(), changed.size());
        ASSERT_EQ(af.h.thumbnailRequests.size(), thumbnailsBefore + 1);
        EXPECT_EQ(PhotoIDSet(af.h.thumbnailRequests.back().begin(), af.h.thumbnailRequests.back().end()),
                  PhotoIDSet(changed.begin(), changed.end()));
        af.model->undo();
        for (std::size_t i = 0; i < c.recipes.size(); ++i) EXPECT_EQ(af.recipe(af.ids[i]), c.recipes[i]) << i;
    }
}

TEST(AppModelAutoFilm, TextIdsAndOverlappingCalls) {
    AutoFilm af;
    CatalogPhoto a = TestCatalog::photo("a.jpg"), b = TestCatalog::photo("b.jpg");
    af.looks[a.id] = PhotoLook::neon;
    af.looks[b.id] = PhotoLook::portrait;
    af.model->catalog().addPhotos({a, b}, Uuid::random(), false);
    // Two calls at once: each records its own step.
    af.model->autoChooseFilms(QStringList{QString::fromStdString(a.id.text()), "not an id"});
    af.model->autoChooseFilms(QStringList{QString::fromStdString(b.id.text())});
    // Two answers are expected, since the text that is no id is skipped.
    af.settle(2);
    EXPECT_EQ(af.recipe(a.id).look, PhotoLook::neon);
    EXPECT_EQ(af.recipe(b.id).look, PhotoLook::portrait);
    // Calls in flight together are not merged, so undo can take back one photo's film and keep the
    // other's.
    EXPECT_EQ(af.model->undoStack().size(), 2u);
}

}  // namespace quorvel::testing
