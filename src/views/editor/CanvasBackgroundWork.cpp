#include "views/editor/CanvasBackgroundWork.hpp"

#include <map>
#include <string>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "views/editor/PhotoCanvasController.hpp"

namespace quorvel {

namespace {

bool anyOn(Histogram::Clipping clipping) { return clipping.shadows || clipping.highlights; }

ImageHandle handleOf(std::optional<Image> image) {
    return image ? std::make_shared<const Image>(std::move(*image)) : nullptr;
}

}  // namespace

CanvasBackgroundWork::CanvasBackgroundWork(PhotoCanvasController& canvas, std::shared_ptr<EditorRenderer> renderer,
                                           TaskPool& pool, CanvasAnalyses analyses)
    : canvas_(canvas), model_(canvas.model()), renderer_(std::move(renderer)), pool_(pool),
      analyses_(std::move(analyses)), mailbox_(std::make_shared<ExecutorMailbox>(model_.executor())) {
    if (!analyses_.analysis) {
        analyses_.analysis = [](const Image& encoded, Histogram::Clipping clipping, std::stop_token stop) {
            return Histogram::compute(encoded, clipping, stop);
        };
    }
    if (!analyses_.clippingOverlay) {
        analyses_.clippingOverlay = [](const Image& encoded, Histogram::Clipping clipping, std::stop_token stop) {
            return Histogram::clippingImage(encoded, clipping, stop);
        };
    }
    committed_ = QObject::connect(&canvas_, &PhotoCanvasController::draftCommitted, &canvas_,
                                  [this] { startAnalysisTasks(); });
    // The end of a drag leaves the key as it was, so the rest restarts here: the model leaves
    // the active photo's thumbnail to the canvas while the editor shows it.
    interactingChanged_ = QObject::connect(model_.editState(), &EditSessionState::interactingChanged, &canvas_, [this] {
        if (canvas_.appeared() && !model_.editState()->interacting()) restartThumbnailSync();
    });
    // Only while the canvas is shown, and not for the first switches it meets.
    clippingChanged_ = QObject::connect(model_.histogramState(), &HistogramState::clippingChanged, &canvas_, [this] {
        if (canvas_.appeared()) restartClippingTask();
    });
}

CanvasBackgroundWork::~CanvasBackgroundWork() {
    QObject::disconnect(committed_);
    QObject::disconnect(clippingChanged_);
    QObject::disconnect(interactingChanged_);
    cancelTasks();
    mailbox_->close();
    alive_.reset();
}

void CanvasBackgroundWork::takeUpPhoto(std::optional<LookRecipe> recipe) { baseline_ = std::move(recipe); }

void CanvasBackgroundWork::cancelTasks() {
    syncRest_.cancel();
    syncTask_.cancel();
    stopAnalysis();
    stopClipping();
}

// ---- Thumbnail sync ----------------------------------------------------------------------

void CanvasBackgroundWork::updateThumbnailKey(const CatalogPhoto* photo) {
    if (!photo) {
        syncRest_.cancel();
        syncTask_.cancel();
        return;
    }
    const ThumbnailSyncKey key{photo->id, photo->recipe};
    if (!syncTask_.key() || !(*syncTask_.key() == key)) syncRest_.cancel();
    syncTask_.setKey(key, [this, photo](const ThumbnailSyncKey& k, KeyedTaskRun run) {
        startSync(k, *photo, std::move(run));
    });
}

void CanvasBackgroundWork::restartThumbnailSync() {
    const auto photo = model_.catalog().photo(canvas_.photoID());
    if (!photo) return;
    syncRest_.cancel();
    syncTask_.cancel();
    updateThumbnailKey(&*photo);
}

void CanvasBackgroundWork::handOverThumbnail() {
    // Only when the user left the editor: the model takes the active photo's thumbnail again
    // there. Within the editor (no photo left, or the program closing) nothing goes over.
    if (model_.workspace() == Workspace::edit) return;
    const auto& key = syncTask_.key();
    if (!key || syncTask_.liveRuns() == 0 || !baseline_ || key->recipe == *baseline_) return;
    model_.thumbnails().enqueue({key->id});
}

void CanvasBackgroundWork::startSync(const ThumbnailSyncKey& key, const CatalogPhoto& photo, KeyedTaskRun run) {
    // A recipe set during a recipe edit is a drag's: its thumbnail waits for the release,
    // which starts the rest afresh.
    if (!baseline_ || key.recipe == *baseline_ || model_.editState()->interacting()) {
        syncTask_.end(run.id);
        return;
    }
    syncRest_ = model_.executor().postAfter(kThumbnailRest, [this, alive = std::weak_ptr<int>(alive_), photo, run] {
        if (!alive.lock()) return;
        if (run.stop.stop_requested() || model_.editState()->interacting()) {
            // Stopped by a newer key, or a recipe edit is under way: its release starts again.
            syncTask_.end(run.id);
            return;
        }
        renderThumbnail(photo, run);
    });
}

void CanvasBackgroundWork::renderThumbnail(const CatalogPhoto& photo, KeyedTaskRun run) {
    pool_.submit(TaskPriority::utility, [renderer = renderer_, photo, run, mailbox = mailbox_, this,
                                         alive = std::weak_ptr<int>(alive_)] {
        std::optional<std::vector<std::uint8_t>> jpeg;
        try {
            const CapturedPhoto captured = renderer->capturedPhoto(photo, run.stop);
            throwIfCancelled(run.stop);
            jpeg = renderer->thumbnailJPEG(captured, photo.recipe, kThumbnailEdge, run.stop);
        } catch (...) {
            // A missing original or a failed render: no message; the old thumbnail stays.
        }
        mailbox->post([this, alive, photo, run, jpeg = std::move(jpeg)]() mutable {
            if (!alive.lock()) return;
            thumbnailRendered(photo, run, std::move(jpeg));
        });
    });
}

void CanvasBackgroundWork::thumbnailRendered(const CatalogPhoto& photo, KeyedTaskRun run,
                                             std::optional<std::vector<std::uint8_t>> jpeg) {
    syncTask_.end(run.id);
    if (!jpeg || run.stop.stop_requested()) return;
    Catalog& catalog = model_.catalog();
    const auto now = catalog.photo(photo.id);
    // Removed during the render, or edited: this picture shows nothing the library holds.
    if (!now || !(now->recipe == photo.recipe)) return;
    catalog.writeThumbnails({{photo.id, std::string(jpeg->begin(), jpeg->end())}});
    baseline_ = photo.recipe;
}

// ---- Histogram and clipping overlay --------------------------------------------------------

bool CanvasBackgroundWork::takesOverlay(std::uint64_t task, Histogram::Clipping clipping) {
    if (!(model_.histogramState()->clipping() == clipping) || task < lastOverlayWriter_) return false;
    lastOverlayWriter_ = task;
    return true;
}

void CanvasBackgroundWork::stopAnalysis() {
    if (histogramTask_) histogramTask_->request_stop();
}

void CanvasBackgroundWork::stopClipping() {
    if (clippingTask_) clippingTask_->request_stop();
}

void CanvasBackgroundWork::startAnalysisTasks() {
    const SharedDraft draft = canvas_.currentDraft();
    if (!draft) return;
    stopAnalysis();
    const Histogram::Clipping clipping = model_.histogramState()->clipping();
    histogramTask_.emplace();
    const std::stop_token stop = histogramTask_->get_token();
    const std::uint64_t task = ++lastTask_;
    // During a drag the canvas's next draft matters more than the histogram of the last one:
    // the analysis waits behind any render work queued on the pool.
    const TaskPriority lane =
        model_.editState()->interacting() ? TaskPriority::utility : TaskPriority::userInitiated;
    pool_.submit(lane, [analysis = analyses_.analysis, draft, clipping, stop, task,
                                               mailbox = mailbox_, this,
                                               alive = std::weak_ptr<int>(alive_)] {
        std::optional<Histogram::Analysis> result;
        try {
            throwIfCancelled(stop);
            const Image encoded = Histogram::encodedPicture(*draft);
            if (!encoded.isEmpty()) result = analysis(encoded, clipping, stop);
        } catch (...) {
            // A stopped or failed analysis changes nothing.
        }
        mailbox->post([this, alive, stop, task, clipping, result = std::move(result)]() mutable {
            if (!alive.lock() || stop.stop_requested() || !result) return;
            HistogramState& state = *model_.histogramState();
            state.setHistogram(std::move(result->histogram));
            if (takesOverlay(task, clipping)) state.setClippingOverlay(handleOf(std::move(result->overlay)));
        });
    });
}

void CanvasBackgroundWork::restartClippingTask() {
    stopClipping();
    HistogramState& state = *model_.histogramState();
    const Histogram::Clipping clipping = state.clipping();
    if (!anyOn(clipping)) {
        // Both off: the overlay goes at once, and no task started before may bring one back.
        lastOverlayWriter_ = ++lastTask_;
        state.setClippingOverlay(nullptr);
        return;
    }
    const SharedDraft draft = canvas_.currentDraft();
    if (!draft) return;
    clippingTask_.emplace();
    const std::stop_token stop = clippingTask_->get_token();
    const std::uint64_t task = ++lastTask_;
    pool_.submit(TaskPriority::userInitiated, [overlay = analyses_.clippingOverlay, draft, clipping, stop, task,
                                               mailbox = mailbox_, this,
                                               alive = std::weak_ptr<int>(alive_)] {
        std::optional<ImageHandle> result;
        try {
            throwIfCancelled(stop);
            const Image encoded = Histogram::encodedPicture(*draft);
            if (!encoded.isEmpty()) result = handleOf(overlay(encoded, clipping, stop));
        } catch (...) {
            // A stopped or failed task changes nothing.
        }
        mailbox->post([this, alive, stop, task, clipping, result = std::move(result)]() mutable {
            if (!alive.lock() || stop.stop_requested() || !result) return;
            if (takesOverlay(task, clipping)) model_.histogramState()->setClippingOverlay(std::move(*result));
        });
    });
}

}  // namespace quorvel
