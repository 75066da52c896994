#pragma once
// What the photo canvas keeps in step besides its previews, and the tidying when it goes away:
//
// - Thumbnail sync, a task keyed by ThumbnailSyncKey (the photo's id and recipe): a recipe
//   that differs from the baseline (the recipe the library thumbnail is taken to show) and
//   then rests for one second, set and rested outside a recipe edit, is rendered at 512 px
//   on the utility lane and written through Catalog::writeThumbnails; the written recipe
//   becomes the baseline. A new key cancels the wait and the render; a JPEG whose photo is
//   gone or whose recipe is no longer the photo's is dropped. The end of a recipe edit (a
//   drag's release) restarts the rest for the settled recipe, so a drag is written once, a
//   second after its release, and never during it; the model leaves the active photo's
//   thumbnail to the canvas in the edit workspace. A recipe still unwritten when the canvas
//   goes away because the user left the edit workspace is handed to the model's thumbnail
//   queue.
// - Analyses: every committed draft is measured (histogram and clipping overlay, with the
//   switches read when the analysis starts) on the user-initiated lane, on the utility lane
//   during a recipe edit (a drag), behind the canvas's renders; a change of the
//   switches recomputes the overlay alone from the draft on screen, and turning both off
//   clears it at once. A newer analysis stops the older one, a newer clipping task the older
//   clipping task.
//
// The overlay has two writers that may run at once, so the later finisher could put back a
// stale picture (an overlay for switches no longer set, or of an older draft). A task
// therefore writes the overlay only while HistogramState.clipping still equals the switches
// it used and no task started after it has written the overlay already. The histogram is
// written by every analysis that was not stopped.
//
// Main thread only (the model's executor). Results come back through the executor and
// apply only while their run's stop token is not stopped and this object is alive.
#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "catalog/CatalogPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/imaging/Image.hpp"
#include "render/Histogram.hpp"
#include "views/editor/EditorRenderer.hpp"
#include "views/editor/KeyedTask.hpp"

namespace quorvel {

class AppModel;
class ExecutorMailbox;
class PhotoCanvasController;
class TaskPool;

// The input of one thumbnail sync: the photo and its recipe.
struct ThumbnailSyncKey {
    Uuid id;
    LookRecipe recipe;
    bool operator==(const ThumbnailSyncKey&) const = default;
};

// The measurements, called on the task pool with an encoded picture of the draft (8-bit sRGB
// values); a stopped call throws TaskCancelled. Empty members: the render layer's own
// (Histogram::compute, Histogram::clippingImage).
struct CanvasAnalyses {
    std::function<Histogram::Analysis(const Image& encoded, Histogram::Clipping, std::stop_token)> analysis;
    std::function<std::optional<Image>(const Image& encoded, Histogram::Clipping, std::stop_token)> clippingOverlay;
};

class CanvasBackgroundWork {
public:
    // The rest of the thumbnail's recipe, in seconds, and its long edge.
    static constexpr double kThumbnailRest = 1.0;
    static constexpr double kThumbnailEdge = 512;

    CanvasBackgroundWork(PhotoCanvasController& canvas, std::shared_ptr<EditorRenderer> renderer, TaskPool& pool,
                         CanvasAnalyses analyses);
    // Stops every task; nothing is applied afterwards.
    ~CanvasBackgroundWork();
    CanvasBackgroundWork(const CanvasBackgroundWork&) = delete;
    CanvasBackgroundWork& operator=(const CanvasBackgroundWork&) = delete;

    // The canvas took up a photo (appearing, or a new active photo): its recipe is the baseline.
    void takeUpPhoto(std::optional<LookRecipe> recipe);
    const std::optional<LookRecipe>& baselineRecipeForThumb() const { return baseline_; }

    // The canvas's keys were recomputed for `photo` (none: no photo to keep in step).
    void updateThumbnailKey(const CatalogPhoto* photo);
    // The canvas goes away: outside the edit workspace, a recipe still waiting for its
    // thumbnail goes to the model's queue.
    void handOverThumbnail();
    // The canvas goes away: the sync, the analysis and the clipping task stop.
    void cancelTasks();

    // Thumbnail sync runs started and not yet ended.
    std::size_t liveThumbnailRuns() const { return syncTask_.liveRuns(); }

private:
    void restartThumbnailSync();
    void startSync(const ThumbnailSyncKey& key, const CatalogPhoto& photo, KeyedTaskRun run);
    void renderThumbnail(const CatalogPhoto& photo, KeyedTaskRun run);
    void thumbnailRendered(const CatalogPhoto& photo, KeyedTaskRun run, std::optional<std::vector<std::uint8_t>> jpeg);
    void startAnalysisTasks();
    void restartClippingTask();
    // True when a task numbered `task` that used `clipping` may write the overlay now.
    bool takesOverlay(std::uint64_t task, Histogram::Clipping clipping);
    void stopAnalysis();
    void stopClipping();

    PhotoCanvasController& canvas_;
    AppModel& model_;
    std::shared_ptr<EditorRenderer> renderer_;
    TaskPool& pool_;
    CanvasAnalyses analyses_;
    // Held by every posted job; gone once this object is.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The pool's way back to the main thread, closed when this object goes: work that ends
    // later posts nothing, so it never reaches an executor that may be gone by then.
    std::shared_ptr<ExecutorMailbox> mailbox_;

    std::optional<LookRecipe> baseline_;
    KeyedTask<ThumbnailSyncKey> syncTask_;
    TimerHandle syncRest_;

    std::optional<std::stop_source> histogramTask_;
    std::optional<std::stop_source> clippingTask_;
    // Tasks are numbered as they start; the number of the last one that wrote the overlay.
    std::uint64_t lastTask_ = 0;
    std::uint64_t lastOverlayWriter_ = 0;

    QMetaObject::Connection committed_;
    QMetaObject::Connection clippingChanged_;
    QMetaObject::Connection interactingChanged_;
};

}  // namespace quorvel
