/*
 * Inputs from the setters, the edit session and the catalog all meet in scheduleUpdate, which
 * posts one job that runs updateKeys. That looks the photo up again and gives both keyed tasks
 * their keys, and a new key leads to startRender, startSettling or startBefore. The renders leave
 * the executor thread with copies of what they need, and their completions come back to it, where
 * alive_ and the run's stop token decide whether a result is applied. A started run has to be
 * ended in its task even when it was stopped or failed, and the main renders also have to give
 * back their count in inFlight_.
 */
#include "views/editor/PhotoCanvasController.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/base/Date.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

// Services left empty are filled in from the model or the system. The background work is created
// at the end of the body because it receives this controller and the renderer chosen here.
PhotoCanvasController::PhotoCanvasController(AppModel& model, PhotoCanvasServices services, QObject* parent)
    : QObject(parent),
      model_(model),
      renderer_(services.renderer ? std::move(services.renderer) : ServiceEditorRenderer::of(model)),
      thermalState_(services.thermalState ? std::move(services.thermalState) : systemThermalState()),
      taskPool_(services.taskPool ? services.taskPool : model.environment().taskPool),
      liveDragPreviews_(services.liveDragPreviews),
      mailbox_(std::make_shared<ExecutorMailbox>(model.executor())) {
    EditSessionState* edit = model.editState();
    for (auto signal : {&EditSessionState::interactingChanged, &EditSessionState::zoomScaleChanged,
                        &EditSessionState::beforeAfterModeChanged, &EditSessionState::holdBeforeChanged,
                        &EditSessionState::canvasToolChanged}) {
        connect(edit, signal, this, &PhotoCanvasController::scheduleUpdate);
    }
    // This signal has a slot of its own because turning fit on must also reset the pan before the
    // keys are recomputed.
    connect(edit, &EditSessionState::zoomToFitChanged, this, &PhotoCanvasController::zoomToFitChanged);
    Catalog& catalog = model.catalog();
    catalogConnections_.push_back(catalog.recipesDidChange.connect([this](const std::unordered_set<Uuid>& ids) {
        // Recipe changes of other photos are dropped here, so a batch edit that leaves the shown
        // photo alone posts no update.
        if (photoID_ && ids.count(*photoID_)) scheduleUpdate();
    }));
    // This signal passes no ids, so it leads to an update whatever changed; updateKeys then finds
    // out whether the photo still exists.
    catalogConnections_.push_back(catalog.structuralDidChange.connect([this] { scheduleUpdate(); }));
    background_ = std::make_unique<CanvasBackgroundWork>(*this, renderer_, taskPool_ ? *taskPool_ : TaskPool::shared(),
                                                         std::move(services.analyses));
}

// The order matters: the catalog is disconnected first so that it can't call in any more, and
// disappear still needs background_ and the scheduler. Resetting alive_ makes jobs and completions
// that are already queued return before they touch a member.
PhotoCanvasController::~PhotoCanvasController() {
    catalogConnections_.clear();
    disappear();
    background_.reset();
    mailbox_->close();
    alive_.reset();
}

QString PhotoCanvasController::photoIDText() const {
    return photoID_ ? QString::fromStdString(photoID_->text()) : QString();
}

void PhotoCanvasController::setPhotoIDText(const QString& text) { setPhotoID(Uuid::parse(text.toStdString())); }

void PhotoCanvasController::setPhotoID(std::optional<Uuid> id) {
    if (id == photoID_) return;
    photoID_ = id;
    // Clearing the photo skips this step and leaves lastSeenPhotoID_ as it was. Going from A to
    // none and back to A therefore keeps the pan and the thumbnail baseline, while going from A to
    // B resets them.
    if (appeared_ && id) activePhotoChanged(*id);
    emit photoIDChanged();
    // showsBeforeDraft compares the draft's photo with photoID_, so its value can change here
    // although the before draft itself did not.
    emit beforeDraftChanged();
    scheduleUpdate();
}

void PhotoCanvasController::setCanvasSize(QSizeF size) {
    // The sides are compared one by one because QSizeF's own == is a fuzzy comparison and would
    // swallow very small changes.
    if (size.width() == canvasSize_.width() && size.height() == canvasSize_.height()) return;
    canvasSize_ = size;
    emit canvasSizeChanged();
    scheduleUpdate();
}

void PhotoCanvasController::setScreenScale(double scale) {
    if (scale == screenScale_) return;
    screenScale_ = scale;
    emit screenScaleChanged();
    scheduleUpdate();
}

double PhotoCanvasController::effectiveScale() const {
    // Zero, negative, infinite and NaN scales fall back to the default, so the keys are never
    // computed from them. The property still reports the value that was set.
    return std::isfinite(screenScale_) && screenScale_ > 0 ? screenScale_ : CanvasKeys::kDefaultScale;
}

CanvasEditInputs PhotoCanvasController::editInputs() const {
    const EditSessionState& edit = *model_.editState();
    return CanvasEditInputs{edit.interacting(),      edit.zoomToFit(),  edit.zoomScale(),
                            edit.beforeAfterMode(), edit.holdBefore(), edit.canvasTool()};
}

QString PhotoCanvasController::failureText() const {
    return failure_ ? QString::fromStdString(*failure_) : QString();
}

// appeared_ has to be set before scheduleUpdate, which ignores calls while the canvas is hidden. A
// photo set earlier skipped the photo-change step, so its id and baseline recipe are taken up
// here.
void PhotoCanvasController::appear() {
    if (appeared_) return;
    appeared_ = true;
    lastSeenPhotoID_ = photoID_;
    const auto photo = model_.catalog().photo(photoID_);
    background_->takeUpPhoto(photo ? std::optional<LookRecipe>(photo->recipe) : std::nullopt);
    scheduleUpdate();
}

void PhotoCanvasController::disappear() {
    if (!appeared_) return;
    // Cleared first, so an update that is already posted returns from updateKeys without starting
    // anything. The controller is still alive, so completions of the cancelled renders arrive as
    // usual and bring inFlight_ back down.
    appeared_ = false;
    renderTask_.cancel();
    beforeTask_.cancel();
    background_->handOverThumbnail();
    background_->cancelTasks();
    // A job of its own, as the view's clean-up is: the waiting request ends as cancelled and
    // the running job is stopped.
    if (scheduler_) model_.executor().post([scheduler = scheduler_] { scheduler->cancelAll(); });
}

void PhotoCanvasController::activePhotoChanged(const Uuid& id) {
    if (lastSeenPhotoID_ == id) return;
    lastSeenPhotoID_ = id;
    const auto photo = model_.catalog().photo(id);
    background_->takeUpPhoto(photo ? std::optional<LookRecipe>(photo->recipe) : std::nullopt);
    model_.editState()->setPanOffset(QSizeF(0, 0));
    panDragStart.reset();
    // A before draft of another photo is dropped. With a null draft, setBeforeDraft clears the id
    // too, whatever id is passed.
    if (beforeDraftPhotoID_ != id) setBeforeDraft(nullptr, beforeDraftPhotoID_);
}

void PhotoCanvasController::zoomToFitChanged() {
    // Only turning fit on recentres the picture; turning it off keeps the pan offset. Both
    // directions change the keys' inputs and need an update.
    if (appeared_ && model_.editState()->zoomToFit()) {
        model_.editState()->setPanOffset(QSizeF(0, 0));
        panDragStart.reset();
    }
    scheduleUpdate();
}

void PhotoCanvasController::scheduleUpdate() {
    // Several changes in one turn share one job: a new photo, size and scale set in a row give a
    // single updateKeys. If the canvas disappears and appears again before the job has run, the
    // pending job serves the new appearance.
    if (updatePosted_ || !appeared_) return;
    updatePosted_ = true;
    model_.executor().post([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock()) return;
        // Cleared before updateKeys, so a change made while it runs posts another update and isn't
        // lost.
        updatePosted_ = false;
        updateKeys();
    });
}

void PhotoCanvasController::updateKeys() {
    if (!appeared_) return;
    const auto photo = model_.catalog().photo(photoID_);
    if (!photo) {
        // No photo to render (none active, or removed): nothing may go on rendering it.
        renderTask_.cancel();
        beforeTask_.cancel();
        background_->updateThumbnailKey(nullptr);
        return;
    }
    background_->updateThumbnailKey(&*photo);
    const CanvasEditInputs inputs = editInputs();
    const double width = canvasSize_.width();
    const double height = canvasSize_.height();
    const double scale = effectiveScale();
    // The start callback refers to the local photo, so it is valid only during this call; whatever
    // outlives the call copies the photo. The previous key is copied before setKey replaces it,
    // because settlingDraftKey compares old and new to tell whether a drag has just settled.
    renderTask_.setKey(
        CanvasKeys::renderKey(photo->id, photo->recipe, inputs, width, height, scale),
        [this, &photo, previous = renderTask_.key()](const RenderKey& key, KeyedTaskRun run) {
            if (auto first = CanvasKeys::settlingDraftKey(previous, key, photo->format))
                startSettling(*first, key, *photo, std::move(run));
            else
                startRender(key, *photo, std::move(run));
        },
        // Drafts of one photo during a drag: the render in flight goes on and shows as interim.
        [live = liveDragPreviews_](const RenderKey& previous, const RenderKey& next) {
            // True lets the running render finish. Two ticks of one drag give true; the last tick
            // followed by the settled key gives false, since next.interactive is no longer set.
            return live && previous.id == next.id && previous.interactive && next.interactive;
        });
    beforeTask_.setKey(CanvasKeys::beforeKey(photo->id, photo->recipe, inputs, width, height, scale),
                       [this, &photo](const BeforeKey& key, KeyedTaskRun run) {
                           startBefore(key, *photo, std::move(run));
                       });
}

// Made on first use, so disappear has to allow for there being none.
PhotoCanvasController::Scheduler& PhotoCanvasController::scheduler() {
    if (!scheduler_) {
        scheduler_ = Scheduler::make(true, thermalState_, {}, PreviewSchedulerServices{.executor = &model_.executor()});
    }
    return *scheduler_;
}

void PhotoCanvasController::startRender(const RenderKey& key, const CatalogPhoto& photo, KeyedTaskRun run) {
    // Balanced by renderEnded. During a live drag an older render may still be running, so the
    // count can go above one.
    setInFlight(inFlight_ + 1);
    const PreviewRequest request =
        CanvasKeys::previewRequest(key, RevisionCounter::shared().next(), monotonicSeconds());
    // The work runs on the task pool with the request as the scheduler hands it over (its
    // budget may have been lowered for heat) and returns the 8-bit draft, shared.
    auto work = [renderer = renderer_, photo, recipe = key.recipe, full = key.full,
                 interactive = key.interactive](const PreviewRequest& effective, std::stop_token stop) {
        // The pool job uses only its captured copies and never the controller, which may be gone
        // by then. The stop check after this step spares a stopped run the costlier drawing.
        const CapturedPhoto captured = renderer->capturedPhoto(photo, stop);
        throwIfCancelled(stop);
        // A full image ignores the size budget; a draft takes it from the request the scheduler
        // passes in, not from the key.
        DraftPreview draft = full ? renderer->fullImagePreview(captured, recipe, stop)
                                  : renderer->draftPreview(captured, recipe, effective.sizeBudget, interactive, stop);
        return shareDraft(std::move(draft));
    };
    const std::stop_token stop = run.stop;
    scheduler().submit(
        request, std::move(work),
        [this, alive = std::weak_ptr<int>(alive_), key, run](PreviewOutcome<SharedDraft> outcome) {
            if (!alive.lock()) return;
            renderEnded(key, run, std::move(outcome));
        },
        stop);
}

void PhotoCanvasController::startSettling(const RenderKey& first, const RenderKey& key, const CatalogPhoto& photo,
                                          KeyedTaskRun run) {
    // The pair counts as one render in flight, and settlingEnded gives the count back once.
    setInFlight(inFlight_ + 1);
    // Both renders start now: the first is a tick on a cached base, the settled one decodes
    // and would only come later if it waited for the first. The run ends with the later one.
    auto settling = std::make_shared<Settling>();
    const PreviewRequest request =
        CanvasKeys::previewRequest(first, RevisionCounter::shared().next(), monotonicSeconds());
    auto work = [renderer = renderer_, photo, recipe = first.recipe](const PreviewRequest& effective,
                                                                     std::stop_token stop) {
        const CapturedPhoto captured = renderer->capturedPhoto(photo, stop);
        throwIfCancelled(stop);
        return shareDraft(renderer->draftPreview(captured, recipe, effective.sizeBudget, true, stop));
    };
    const std::stop_token stop = run.stop;
    scheduler().submit(
        request, std::move(work),
        [this, alive = std::weak_ptr<int>(alive_), run, settling](PreviewOutcome<SharedDraft> outcome) {
            if (!alive.lock()) return;
            // Shown as an interim picture, unless the settled one is already there; the
            // analyses wait for the settled picture.
            if (!run.stop.stop_requested() && !settling->settledShown && outcome.delivery)
                applyDelivery(std::move(outcome.delivery->value), false);
            settlingEnded(*settling, run);
        },
        stop);
    startSettledRender(key, photo, run, settling);
}

void PhotoCanvasController::startSettledRender(const RenderKey& key, const CatalogPhoto& photo, KeyedTaskRun run,
                                               std::shared_ptr<Settling> settling) {
    // Beside the scheduler, so the next drag's ticks never queue behind this decode: a new key
    // stops the run, and whatever this render then makes is dropped.
    TaskPool& pool = taskPool_ ? *taskPool_ : TaskPool::shared();
    // The job captures this but uses it only in the posted part, after the alive check on the
    // executor.
    pool.submit(TaskPriority::userInitiated, [renderer = renderer_, photo, key, run, mailbox = mailbox_, this,
                                              alive = std::weak_ptr<int>(alive_), settling] {
        SharedDraft draft;
        std::optional<std::string> failure;
        // No exception may leave the job, because the post below has to happen on every path or
        // the run would never end. A cancellation leaves both draft and failure empty, so nothing
        // is shown for it.
        try {
            const CapturedPhoto captured = renderer->capturedPhoto(photo, run.stop);
            throwIfCancelled(run.stop);
            draft = shareDraft(renderer->draftPreview(captured, key.recipe, key.edge, false, run.stop));
        } catch (const TaskCancelled&) {
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "The preview could not be rendered.";
        }
        mailbox->post([this, alive, run, settling, draft = std::move(draft), failure = std::move(failure)]() mutable {
            if (!alive.lock()) return;
            // Checked again here because a new key may have stopped the run while this job was
            // waiting in the mailbox.
            if (!run.stop.stop_requested()) {
                if (draft) {
                    settling->settledShown = true;
                    applyDelivery(std::move(draft), false);
                    emit draftCommitted();
                } else if (failure) {
                    setFailure(std::move(failure));
                }
            }
            settlingEnded(*settling, run);
        });
    });
}

void PhotoCanvasController::settlingEnded(Settling& settling, const KeyedTaskRun& run) {
    // Pending starts at 2: the first render to finish lowers it to 1 and returns, the second
    // reaches 0 and ends the run. Both calls come on the executor thread, so a plain int is
    // enough.
    if (--settling.pending > 0) return;
    renderTask_.end(run.id);
    setInFlight(inFlight_ - 1);
}

void PhotoCanvasController::renderEnded(const RenderKey& key, KeyedTaskRun run, PreviewOutcome<SharedDraft> outcome) {
    // The run is ended even if it was stopped; a stopped run then skips its outcome and only
    // lowers the count.
    renderTask_.end(run.id);
    if (!run.stop.stop_requested()) {
        using Kind = PreviewOutcome<SharedDraft>::Kind;
        switch (outcome.kind) {
        case Kind::committed:
            applyDelivery(std::move(outcome.delivery->value), key.full);
            emit draftCommitted();
            break;
        case Kind::interim:
            applyDelivery(std::move(outcome.delivery->value), key.full);
            break;
        case Kind::incomplete:
            // Other incomplete outcomes, such as a cancellation, leave the picture and the failure
            // text as they are.
            if (outcome.incomplete.kind == PreviewIncomplete::Kind::failed) setFailure(outcome.incomplete.message);
            break;
        }
    }
    // Lowered last, so listeners see the new draft before rendering turns false.
    setInFlight(inFlight_ - 1);
}

// A picture that arrives clears an earlier failure. The fields are set before draftChanged because
// the draft's size and full flag are read on that signal.
void PhotoCanvasController::applyDelivery(SharedDraft draft, bool full) {
    currentDraft_ = std::move(draft);
    currentDraftIsFull_ = full;
    setFailure(std::nullopt);
    emit draftChanged();
}

void PhotoCanvasController::startBefore(const BeforeKey& key, const CatalogPhoto& photo, KeyedTaskRun run) {
    // The other modes need no before render. The run still has to be ended, and a before draft
    // already held is kept for later.
    if (key.mode != BeforeAfterMode::split && key.mode != BeforeAfterMode::sideBySide) {
        beforeTask_.end(run.id);
        return;
    }
    // The held draft is reused if photo, crop and aspect match and its longer side covers the
    // key's edge; a 2000 by 3000 draft is judged by 3000.
    if (beforeDraft_ && beforeDraftPhotoID_ == key.id && beforeDraftGeometry_ == std::pair(key.crop, key.aspect) &&
        CanvasKeys::beforeDraftCovers(std::max(beforeDraft_->pixelWidth, beforeDraft_->pixelHeight), key.edge)) {
        beforeTask_.end(run.id);
        return;
    }
    TaskPool& pool = taskPool_ ? *taskPool_ : TaskPool::shared();
    pool.submit(TaskPriority::userInitiated, [renderer = renderer_, photo, key, run, mailbox = mailbox_, this,
                                              alive = std::weak_ptr<int>(alive_)] {
        SharedDraft draft;
        try {
            const CapturedPhoto captured = renderer->capturedPhoto(photo, run.stop);
            throwIfCancelled(run.stop);
            draft = shareDraft(
                renderer->draftPreview(captured, CanvasKeys::beforeRecipe(key), key.edge, false, run.stop));
        } catch (...) {
            // A failed before render shows nothing and leaves the failure text alone.
        }
        // Posted after a failure as well, so that the task ends. Before renders never touch
        // inFlight_, so rendering doesn't report them.
        mailbox->post([this, alive, key, run, draft = std::move(draft)]() mutable {
            if (!alive.lock()) return;
            beforeTask_.end(run.id);
            if (run.stop.stop_requested() || !draft) return;
            // Stored only together with an accepted draft, so the geometry describes the draft
            // being held.
            beforeDraftGeometry_ = std::pair(key.crop, key.aspect);
            setBeforeDraft(std::move(draft), key.id);
        });
    });
}

void PhotoCanvasController::setFailure(std::optional<std::string> failure) {
    if (failure == failure_) return;
    failure_ = std::move(failure);
    emit failureChanged();
}

void PhotoCanvasController::setBeforeDraft(SharedDraft draft, std::optional<Uuid> photoID) {
    beforeDraft_ = std::move(draft);
    // The id is kept only with a draft, so an id without a picture never occurs.
    beforeDraftPhotoID_ = beforeDraft_ ? photoID : std::nullopt;
    emit beforeDraftChanged();
}

void PhotoCanvasController::setInFlight(int count) {
    const bool was = rendering();
    // The count can't fall below zero, and the signal is sent only when rendering flips: 1 to 2 is
    // silent, 1 to 0 is reported.
    inFlight_ = std::max(count, 0);
    if (was != rendering()) emit renderingChanged();
}

}  // namespace quorvel
