// The AI Cull run of AppModel: scores the photos one after another, then flags blurry photos
// and closed eyes as rejects and the best-ranked photos as picks, as one undo step. The run
// lives on the main executor; only each photo's scoring goes to the task pool (the scorer
// keeps its own queue) and comes back as a posted continuation. A cancelled run changes
// nothing in the library.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "appmodel/AICullRules.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

// Everything one run gathers; touched on the main executor only.
struct AppModel::CullRunState {
    // Photos are scored in this order. The flags in these copies date from the start of the run
    // and are later compared with the catalog's current ones.
    std::vector<CatalogPhoto> photos;  // as handed to the run
    CullTask task;
    AICullRules::Scores scores;
    // One photo can count in both blurry and blinks but is rejected once: a single blurred shot
    // with closed eyes gives blurry 1, blinks 1, rejected 1.
    std::int64_t blurry = 0;
    std::int64_t blinks = 0;
    std::int64_t failed = 0;
    // Index of the photo being scored. It equals the number of photos done, failed ones included,
    // because it advances only after a result is counted.
    std::size_t next = 0;
};

using namespace AICullRules;

void AppModel::runAICull(std::vector<CatalogPhoto> photos, CullTask task) {
    QUORVEL_CHECK(executor().isCurrent());
    if (environment_.runAICull) {
        environment_.runAICull(*this, std::move(photos), std::move(task));
        return;
    }
    if (!environment_.scoreForCull) {  // nothing to score with: the run ends and changes nothing
        setCullProgress(std::nullopt);
        setCullTask(std::nullopt);
        return;
    }
    // Shared, because each pool job and posted continuation holds the run while control moves
    // between threads.
    auto run = std::make_shared<CullRunState>();
    run->photos = std::move(photos);
    run->task = std::move(task);
    scoreNextForCull(std::move(run));
}

void AppModel::scoreNextForCull(std::shared_ptr<CullRunState> run) {
    // An empty photo list ends here at once: a summary of zeros is published and no undo step is
    // recorded.
    if (run->next == run->photos.size()) {
        finishAICull(*run);
        return;
    }
    if (run->task.isCancelled()) {
        endAICullCancelled();
        return;
    }
    TaskPool& pool = environment_.taskPool ? *environment_.taskPool : TaskPool::shared();
    // The job copies the environment and the photo and holds the model only weakly, so it can
    // outlive the model. Copying the photo here also means the worker never reads next.
    pool.submit(TaskPriority::utility, [environment = environment_, run, weak = WeakRef(self_),
                                        photo = run->photos[run->next]] {
        std::optional<PhotoCullingScore> score;
        bool cancelled = false;
        try {
            score = AICullRules::score(environment, photo, run->task.token());
        } catch (const TaskCancelled&) {
            cancelled = true;
        } catch (const std::exception&) {
            // Counted as failed; the photo keeps its flag and its old score.
        }
        // Posted on success, failure and cancellation alike, since the run only moves on from this
        // continuation. If the model is gone by then, the run simply stops.
        environment.executor->post([weak, run, score, cancelled] {
            if (const auto self = weak.lock()) (*self)->cullPhotoScored(run, score, cancelled);
        });
    });
}

void AppModel::cullPhotoScored(std::shared_ptr<CullRunState> run, std::optional<PhotoCullingScore> score,
                               bool cancelled) {
    if (cancelled) {
        endAICullCancelled();
        return;
    }
    // Still the photo that was submitted: one job is in flight at a time and next moves only
    // further down.
    const CatalogPhoto& photo = run->photos[run->next];
    if (score) {
        if (blurry(*score)) ++run->blurry;
        if (closedEyes(*score)) ++run->blinks;
        run->scores[photo.id] = *score;
    } else {
        // No entry is added to scores, so finishAICull skips this photo.
        ++run->failed;
    }
    // A cancel can arrive after the scorer has already returned normally, so the token is checked
    // again before progress is published.
    if (run->task.isCancelled()) {
        endAICullCancelled();
        return;
    }
    ++run->next;
    setCullProgress(CullProgress{.done = static_cast<std::int64_t>(run->next),
                                 .total = static_cast<std::int64_t>(run->photos.size()),
                                 .blurry = run->blurry,
                                 .blinks = run->blinks});
    // Back through the loop, so the views see the progress before the next photo.
    executor().post([weak = WeakRef(self_), run] {
        if (const auto self = weak.lock()) (*self)->scoreNextForCull(run);
    });
}

void AppModel::endAICullCancelled() {
    setMessage(std::string("AI Cull cancelled. No flags changed."));
    setCullProgress(std::nullopt);
    setCullTask(std::nullopt);
}

void AppModel::finishAICull(const CullRunState& run) {
    const std::size_t n = run.photos.size();
    std::vector<Candidate> candidates;
    for (const CatalogPhoto& photo : run.photos)
        if (auto candidate = pickCandidate(photo, run.scores, *catalog_)) candidates.push_back(*candidate);
    // A stable sort keeps equally ranked photos in run order, so ties at the cut-off resolve the
    // same way each time.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rankScore > b.rankScore; });
    const auto share = static_cast<std::size_t>(std::ceil(kPickShare * static_cast<double>(n)));
    // At least one place, but never more than there are candidates: a share of 5 with 3 candidates
    // gives 3, a share of 0 gives 1, and no candidates gives 0.
    const std::size_t k = std::min(std::max<std::size_t>(1, share), candidates.size());
    PhotoIDSet picks;
    for (std::size_t i = 0; i < k; ++i) {
        const Candidate& c = candidates[i];
        // With aesthetics a photo must reach kPickScore, except that the top candidate of a run of
        // kSmallRun or more photos is taken regardless. Without aesthetics, rank within the first
        // k is enough, but only in a run of that size.
        const bool pick = c.hasAesthetics ? (c.rankScore >= kPickScore || (n >= kSmallRun && picks.empty()))
                                          : n >= kSmallRun;
        if (pick) picks.insert(c.id);
    }

    std::unordered_map<Uuid, Result> results;
    UndoChange::Culling before;
    std::int64_t pickCount = 0, rejectedCount = 0;
    for (const CatalogPhoto& photo : run.photos) {
        const auto scored = run.scores.find(photo.id);
        if (scored == run.scores.end()) continue;
        // Looked up afresh, as the photo may have left the catalog or changed during the run.
        const CatalogPhoto* current = findPhoto(*catalog_, photo.id);
        if (!current) continue;
        // Taken from the current catalog entry before updatePhotos runs, so undo has the state
        // from just before the cull, not from the start of the run.
        before[photo.id] = PhotoCullingState{.flag = current->flag, .score = current->cullingScore.toOptional(), .rating = 0};
        std::optional<PhotoFlag> flag;
        // Both must be unflagged, so a flag set before or during the run stays, and one cleared
        // during the run is not replaced. The new score is recorded either way.
        if (current->flag == PhotoFlag::none && photo.flag == PhotoFlag::none) {
            // Tested before picks, so a blurry or closed-eyes photo is rejected even if it ranked
            // high enough to be picked.
            if (closedEyes(scored->second) || blurry(scored->second)) {
                flag = PhotoFlag::reject;
                ++rejectedCount;
            } else if (picks.contains(photo.id)) {
                flag = PhotoFlag::pick;
                ++pickCount;
            }
        }
        results[photo.id] = Result{.score = scored->second, .flag = flag};
    }

    if (!results.empty()) {
        std::unordered_set<Uuid> ids;
        for (const auto& entry : results) ids.insert(entry.first);
        catalog_->updatePhotos(ids, [&results](CatalogPhoto& photo) { applyResult(photo, results); });
    }
    std::optional<UndoStepID> step;
    if (!before.empty()) step = pushUndo(UndoChange{.values = std::move(before)});
    // With nothing scored, step is empty and this withdraws the undo offer of an earlier cull.
    setAICullUndoStep(step);

    setCullSummary(CullSummary{.analyzed = static_cast<std::int64_t>(results.size()),
                               .picks = pickCount,
                               .rejected = rejectedCount,
                               .blurry = run.blurry,
                               .blinks = run.blinks,
                               .failed = run.failed});
    setMessage("AI Cull finished \u00B7 " + std::to_string(pickCount) + " picks \u00B7 " + std::to_string(rejectedCount) +
               " rejected");
    setCullProgress(std::nullopt);
    setCullTask(std::nullopt);
}

bool AppModel::canUndoAICull() const {
    // Offered only while the cull is the newest undo step; any later step on top hides it.
    return aiCullUndoStep_ && !undoStack_.empty() && undoStack_.back().id == *aiCullUndoStep_;
}

void AppModel::setAICullUndoStep(std::optional<UndoStepID> id) {
    aiCullUndoStep_ = id;
    updateUndoAvailability();
}

void AppModel::undoAICull() {
    // If undoStep refuses, the stored step and the summary stay as they are.
    if (!aiCullUndoStep_ || !undoStep(*aiCullUndoStep_)) return;
    aiCullUndoStep_.reset();
    updateUndoAvailability();
    setCullSummary(std::nullopt);
}

}  // namespace quorvel
