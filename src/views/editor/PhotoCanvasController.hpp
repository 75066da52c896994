#pragma once
// The photo canvas's view state and the machinery that keeps a rendered preview of the
// active photo on screen. From the model's edit session, the photo and the canvas's size it
// derives a render key and a before key; each key drives a task (KeyedTask) that asks for a
// preview; the previews come from the canvas's own PreviewScheduler and the outcome is
// written into the state the stage draws.
//
// The keys are recomputed once per main-loop turn after any input changed (one posted
// update), so a recipe change outside a drag, which opens and commits its own edit in one
// call, changes the render key once.
//
// While a recipe edit is under way, a new key of the same photo does not stop the render in
// flight: it finishes and is shown as an interim draft while the newest waits. Every other
// key change stops the previous render (the end of a drag included). `rendering` holds while
// any render task is in flight.
//
// The render that settles a drag of a RAW photo comes in two steps: first the settled recipe
// as the drag drew it (from the cached neutral base, at the cost of a tick), while the settled
// render, which decodes the original again, runs at the same time and replaces it. That one
// runs beside the scheduler, so a new drag's ticks never wait for it; the new key stops it and
// its picture is dropped.
//
// Main thread only (the model's executor thread). Renders run on the task pool and come back
// through the model's executor; a stopped run applies nothing.
#include <QObject>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"
#include "render/PreviewScheduler.hpp"
#include "render/ThermalState.hpp"
#include "views/editor/CanvasBackgroundWork.hpp"
#include "views/editor/EditorRenderer.hpp"
#include "views/editor/KeyedTask.hpp"
#include "views/editor/RenderKeys.hpp"

namespace quorvel {

class AppModel;
class ExecutorMailbox;
class TaskPool;

struct PhotoCanvasServices {
    // The renders; the model's render service when null.
    std::shared_ptr<EditorRenderer> renderer;
    // The scheduler's thermal state; the system's when empty.
    ThermalStateProvider thermalState;
    // Where before renders run (user-initiated lane); the model's pool, else the shared one.
    TaskPool* taskPool = nullptr;
    // Drafts during a drag keep the render in flight going (see above); false stops it on
    // every key change, for comparison in the benchmark.
    bool liveDragPreviews = true;
    // The histogram and clipping measurements; the render layer's when empty.
    CanvasAnalyses analyses;
};

class PhotoCanvasController : public QObject {
    Q_OBJECT
    // The active photo as upper-case UUID text; empty for none.
    Q_PROPERTY(QString photoID READ photoIDText WRITE setPhotoIDText NOTIFY photoIDChanged)
    // The canvas's size in points and its window's scale (2 until it has a window).
    Q_PROPERTY(QSizeF canvasSize READ canvasSize WRITE setCanvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(double screenScale READ screenScale WRITE setScreenScale NOTIFY screenScaleChanged)
    Q_PROPERTY(bool rendering READ rendering NOTIFY renderingChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY draftChanged)
    Q_PROPERTY(int draftWidth READ draftWidth NOTIFY draftChanged)
    Q_PROPERTY(int draftHeight READ draftHeight NOTIFY draftChanged)
    Q_PROPERTY(bool currentDraftIsFull READ currentDraftIsFull NOTIFY draftChanged)
    // A before draft of the active photo is there to draw.
    Q_PROPERTY(bool showsBeforeDraft READ showsBeforeDraft NOTIFY beforeDraftChanged)

public:
    PhotoCanvasController(AppModel& model, PhotoCanvasServices services = {}, QObject* parent = nullptr);
    // Cancels both tasks and every render; nothing is applied afterwards.
    ~PhotoCanvasController() override;
    PhotoCanvasController(const PhotoCanvasController&) = delete;
    PhotoCanvasController& operator=(const PhotoCanvasController&) = delete;

    // ---- Inputs --------------------------------------------------------------------------
    const std::optional<Uuid>& photoID() const { return photoID_; }
    // A different photo runs the photo-change step (once the canvas has appeared).
    void setPhotoID(std::optional<Uuid> id);
    QString photoIDText() const;
    void setPhotoIDText(const QString& text);
    QSizeF canvasSize() const { return canvasSize_; }
    void setCanvasSize(QSizeF size);
    double screenScale() const { return screenScale_; }
    void setScreenScale(double scale);

    // The canvas is shown: takes the photo as seen, its recipe as the thumbnail baseline, and
    // starts the tasks with the first keys (on the next turn).
    void appear();
    // The canvas goes away: both tasks and the scheduler's jobs are cancelled; when the user left
    // the edit workspace, a thumbnail the canvas still owes goes to the model's queue.
    void disappear();
    bool appeared() const { return appeared_; }

    // ---- View state ----------------------------------------------------------------------
    const SharedDraft& currentDraft() const { return currentDraft_; }
    bool currentDraftIsFull() const { return currentDraftIsFull_; }
    const SharedDraft& beforeDraft() const { return beforeDraft_; }
    const std::optional<Uuid>& beforeDraftPhotoID() const { return beforeDraftPhotoID_; }
    bool rendering() const { return inFlight_ > 0; }
    const std::optional<std::string>& failure() const { return failure_; }
    QString failureText() const;
    const std::optional<Uuid>& lastSeenPhotoID() const { return lastSeenPhotoID_; }
    const std::optional<LookRecipe>& baselineRecipeForThumb() const { return background_->baselineRecipeForThumb(); }
    // The thumbnail sync, the analyses and the clipping overlay (CanvasBackgroundWork).
    const CanvasBackgroundWork& backgroundWork() const { return *background_; }
    // The start values of the stage's pan and pinch gestures.
    std::optional<QSizeF> panDragStart;
    std::optional<double> magnifyStartScale;

    bool hasDraft() const { return currentDraft_ != nullptr; }
    int draftWidth() const { return currentDraft_ ? currentDraft_->pixelWidth : 0; }
    int draftHeight() const { return currentDraft_ ? currentDraft_->pixelHeight : 0; }
    bool showsBeforeDraft() const { return beforeDraft_ && beforeDraftPhotoID_ && beforeDraftPhotoID_ == photoID_; }

    // The keys of the running tasks; none before the first update or without a photo.
    const std::optional<RenderKey>& renderKey() const { return renderTask_.key(); }
    const std::optional<BeforeKey>& beforeKey() const { return beforeTask_.key(); }
    // The scale the keys use.
    double effectiveScale() const;
    // The edit session's fields the keys read.
    CanvasEditInputs editInputs() const;

    AppModel& model() const { return model_; }

signals:
    void photoIDChanged();
    void canvasSizeChanged();
    void screenScaleChanged();
    void renderingChanged();
    void failureChanged();
    void draftChanged();
    void beforeDraftChanged();
    // A committed delivery reached the screen (the histogram and clipping analyses start here).
    void draftCommitted();

private:
    using Scheduler = PreviewScheduler<SharedDraft>;
    void scheduleUpdate();
    void updateKeys();
    void activePhotoChanged(const Uuid& id);
    void zoomToFitChanged();
    void startRender(const RenderKey& key, const CatalogPhoto& photo, KeyedTaskRun run);
    void renderEnded(const RenderKey& key, KeyedTaskRun run, PreviewOutcome<SharedDraft> outcome);
    // The render after a drag of a RAW photo: `first` (see CanvasKeys::settlingDraftKey) through
    // the scheduler and, at the same time, the settled `key` in the background.
    struct Settling {
        int pending = 2;            // of the two renders
        bool settledShown = false;  // a late first picture must not cover the settled one
    };
    void startSettling(const RenderKey& first, const RenderKey& key, const CatalogPhoto& photo, KeyedTaskRun run);
    void startSettledRender(const RenderKey& key, const CatalogPhoto& photo, KeyedTaskRun run,
                            std::shared_ptr<Settling> settling);
    void settlingEnded(Settling& settling, const KeyedTaskRun& run);
    void startBefore(const BeforeKey& key, const CatalogPhoto& photo, KeyedTaskRun run);
    void applyDelivery(SharedDraft draft, bool full);
    void setFailure(std::optional<std::string> failure);
    void setBeforeDraft(SharedDraft draft, std::optional<Uuid> photoID);
    void setInFlight(int count);
    Scheduler& scheduler();

    AppModel& model_;
    std::shared_ptr<EditorRenderer> renderer_;
    ThermalStateProvider thermalState_;
    TaskPool* taskPool_ = nullptr;
    bool liveDragPreviews_ = true;
    // Held by every posted job and completion; gone once the controller is.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The before render's way back to the executor; closed when the controller goes.
    std::shared_ptr<ExecutorMailbox> mailbox_;

    std::optional<Uuid> photoID_;
    QSizeF canvasSize_;
    double screenScale_ = CanvasKeys::kDefaultScale;
    bool appeared_ = false;
    bool updatePosted_ = false;

    std::shared_ptr<Scheduler> scheduler_;
    KeyedTask<RenderKey> renderTask_;
    KeyedTask<BeforeKey> beforeTask_;
    SharedDraft currentDraft_;
    bool currentDraftIsFull_ = false;
    SharedDraft beforeDraft_;
    std::optional<Uuid> beforeDraftPhotoID_;
    // The geometry the before draft was rendered with; another one renders it again.
    std::pair<std::optional<CropBox>, FrameAspect> beforeDraftGeometry_{std::nullopt, FrameAspect::native};
    int inFlight_ = 0;
    std::optional<std::string> failure_;
    std::optional<Uuid> lastSeenPhotoID_;

    std::vector<Connection> catalogConnections_;
    // Last, so it goes first: its tasks read the state above.
    std::unique_ptr<CanvasBackgroundWork> background_;
};

}  // namespace quorvel
