/*
 * Renders thumbnails a few at a time, newest request first, and hands them to the catalog in
 * batches. An id moves from the queue to a running render, then to the pending batch, and leaves
 * when the batch is flushed. All bookkeeping happens on the catalog's executor; only the render
 * job runs elsewhere, and it reports back through a post. Tokens and stop requests keep a
 * superseded render from passing for its successor.
 */
#include "render/ThumbnailQueue.hpp"

#include "platform/base/Check.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvel {

ThumbnailQueueServices ThumbnailQueueServices::rendering(std::shared_ptr<const RenderService> render) {
    ThumbnailQueueServices services;
    // Each function holds its own share of the render service, and jobs copy the functions, so a
    // render still running keeps the service alive after the queue is gone.
    services.capturedPhoto = [render](const CatalogPhoto& photo) { return render->capturedPhoto(photo); };
    services.thumbnailJPEG = [render](const CapturedPhoto& photo, const LookRecipe& recipe, double edge,
                                      std::stop_token stop) {
        return render->renderer->thumbnailJPEG(photo, recipe, edge, std::move(stop));
    };
    return services;
}

ThumbnailQueue::ThumbnailQueue(Catalog& catalog, ThumbnailQueueServices services)
    : catalog_(catalog),
      executor_(catalog.executor()),
      services_(std::move(services)),
      self_(std::make_shared<ThumbnailQueue* const>(this)) {
    QUORVEL_CHECK(services_.capturedPhoto && services_.thumbnailJPEG);
    if (!services_.runRender)
        services_.runRender = [](std::function<void()> job) {
            TaskPool::shared().submit(TaskPriority::utility, std::move(job));
        };
}

// Renders still running are only asked to stop, not waited for. Their posted ends hold a weak
// reference to self_, which expires with the queue, so they do nothing afterwards.
ThumbnailQueue::~ThumbnailQueue() {
    for (auto& [id, task] : inFlight_) task.stop.request_stop();
    flushTimer_.cancel();
}

void ThumbnailQueue::enqueue(const std::vector<Uuid>& ids) {
    QUORVEL_CHECK(executor_.isCurrent());
    if (ids.empty()) return;
    std::vector<Uuid> fresh;
    std::unordered_set<Uuid> seen;
    for (const Uuid& id : ids)
        if (seen.insert(id).second) fresh.push_back(id);
    bool anyWaiting = false;
    for (const Uuid& id : fresh) {
        // The entry stays until the task ends; its result will be dropped.
        if (auto task = inFlight_.find(id); task != inFlight_.end()) task->second.stop.request_stop();
        // A finished but unwritten thumbnail of this photo is out of date now and must not reach
        // the catalog.
        pendingBatch_.erase(id);
        anyWaiting = anyWaiting || queuedSet_.contains(id);
    }
    if (anyWaiting) removeFromQueue(seen);
    queuedSet_.insert(seen.begin(), seen.end());
    // The back of the queue is served first. With A, B, C waiting, enqueueing B and D gives A, C,
    // B, D, so D renders next, then B, C and A.
    queue_.insert(queue_.end(), fresh.begin(), fresh.end());
    publishPending();
    pump();
}

void ThumbnailQueue::prioritize(const std::vector<Uuid>& ids) {
    QUORVEL_CHECK(executor_.isCurrent());
    if (ids.empty() || queuedSet_.empty()) return;
    std::vector<Uuid> moved;
    std::unordered_set<Uuid> seen;
    for (const Uuid& id : ids)
        if (queuedSet_.contains(id) && seen.insert(id).second) moved.push_back(id);
    if (moved.empty()) return;
    // Only the order changes: ids that aren't waiting are ignored, and the count stays the same,
    // so nothing is published.
    removeFromQueue(seen);
    queue_.insert(queue_.end(), moved.begin(), moved.end());
}

// Leaves queuedSet_ alone, because both callers put the same ids straight back into the queue.
void ThumbnailQueue::removeFromQueue(const std::unordered_set<Uuid>& ids) {
    std::erase_if(queue_, [&](const Uuid& id) { return ids.contains(id); });
}

void ThumbnailQueue::pump() {
    while (running_ < kWidth && !queue_.empty()) {
        const Uuid id = queue_.back();
        queue_.pop_back();
        queuedSet_.erase(id);
        start(id);
    }
    publishPending();
}

void ThumbnailQueue::start(const Uuid& id) {
    ++running_;
    const std::uint64_t token = ++nextToken_;
    InFlight& task = inFlight_[id];
    // Replaces the entry of a superseded render of the same photo. The fresh stop source matters:
    // the old one has already been asked to stop.
    task = InFlight{token, {}};
    const std::stop_token stop = task.stop.get_token();

    // Read on this thread: the catalog belongs to it.
    std::optional<CatalogPhoto> photo = catalog_.photo(id);
    if (!photo) {
        // Nothing to render; the task still ends through the executor, as every task does.
        executor_.post([weak = WeakRef(self_), id, token] {
            if (auto self = weak.lock()) (*self)->renderEnded(id, token, {}, {}, true);
        });
        return;
    }
    services_.runRender([weak = WeakRef(self_), executor = &executor_, id, token, stop, photo = std::move(*photo),
                         capturedPhoto = services_.capturedPhoto, thumbnailJPEG = services_.thumbnailJPEG] {
        std::vector<std::uint8_t> data;
        try {
            throwIfCancelled(stop);
            const CapturedPhoto captured = capturedPhoto(photo);
            data = thumbnailJPEG(captured, photo.recipe, kEdge, stop);
        } catch (...) {
            // A missing original or a failed render: the old thumbnail stays.
            data.clear();
        }
        executor->post([weak, id, token, recipe = photo.recipe, data = std::move(data), stop]() mutable {
            // The stop flag is read here, on the executor, so a render superseded after it
            // finished but before this job ran is still dropped.
            if (auto self = weak.lock()) (*self)->renderEnded(id, token, recipe, std::move(data), stop.stop_requested());
        });
    });
}

void ThumbnailQueue::renderEnded(const Uuid& id, std::uint64_t token, const LookRecipe& recipe,
                                 std::vector<std::uint8_t> data, bool cancelled) {
    if (!cancelled && !data.empty()) {
        // Kept only while the photo still exists with the recipe it was rendered with.
        const std::optional<CatalogPhoto> now = catalog_.photo(id);
        if (now && now->recipe == recipe) addToBatch(id, std::move(data));
    }
    // A superseded render finds its successor's token here and must leave that entry in place. It
    // still counted towards running_, so the decrement below applies either way.
    if (auto task = inFlight_.find(id); task != inFlight_.end() && task->second.token == token) inFlight_.erase(task);
    running_ = std::max(running_ - 1, 0);
    publishPending();
    // With nothing left to do, the last results are written at once instead of waiting for the
    // timer.
    if (queue_.empty() && running_ == 0) flush();
    pump();
}

void ThumbnailQueue::addToBatch(const Uuid& id, std::vector<std::uint8_t> data) {
    pendingBatch_.insert_or_assign(id, std::string(data.begin(), data.end()));
    // The first result starts the timer and later ones don't extend it, so a steady stream of
    // results can't put off the write.
    if (flushTimer_.isPending()) return;
    flushTimer_ = executor_.postAfter(kBatchDelay, [weak = WeakRef(self_)] {
        if (auto self = weak.lock()) (*self)->flush();
    });
}

void ThumbnailQueue::flush() {
    QUORVEL_CHECK(executor_.isCurrent());
    flushTimer_.cancel();
    flushTimer_ = {};
    if (pendingBatch_.empty()) return;
    // The batch is moved out before the catalog is called, so results added during the write go
    // into a new batch.
    std::map<Uuid, std::string> batch = std::move(pendingBatch_);
    pendingBatch_.clear();
    catalog_.writeThumbnails(batch);
}

void ThumbnailQueue::publishPending() {
    // Moving an id from the queue to a render keeps the sum: 5 waiting and 1 running becomes 4 and
    // 2, still 6, and nobody is told.
    const int count = int(queue_.size()) + running_;
    if (count == pending_) return;
    pending_ = count;
    pendingDidChange(count);
}

}  // namespace quorvel
