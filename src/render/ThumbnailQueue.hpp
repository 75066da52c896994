#pragma once
// Keeps the library's grid thumbnails in step with the photos' recipes: photos handed to
// enqueue() are rendered as 512-pixel thumbnail JPEGs with their current recipe, two at a
// time, most recently asked first, and the results go to the catalog in batches, which
// writes them into the library's thumbnail folder and raises their thumbnail versions.
//
// Order: the last id of the last enqueue() is served first; prioritize() moves waiting ids
// to the served end (the grid's visible cells). Re-enqueuing a photo that is rendering
// cancels that render and drops its result; a result whose photo is gone or whose recipe
// changed meanwhile is dropped too (the change queued a newer render). Errors (a missing
// original, a failed render) are dropped silently and not retried: the old thumbnail stays.
//
// Batching: the first result of a batch starts one 80 ms timer (not restarted by later
// results, so a steady stream of results is still handed over every 80 ms); the batch is
// handed over when it fires, or at once when the queue runs dry.
//
// Threading: the main executor's thread (the catalog's; checked). Renders run through
// `runRender` off that thread and come back to it; they and the timer reach the queue only
// while it exists.
#include "catalog/Catalog.hpp"
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Signal.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvel {

class RenderService;

struct ThumbnailQueueServices {
    // The renderer's input for a catalog photo (the render service's resolution of its
    // original); throws when the original is missing or unreadable. Called off the main
    // thread. Required.
    std::function<CapturedPhoto(const CatalogPhoto&)> capturedPhoto;
    // The thumbnail JPEG of a photo with a recipe at a long edge; throws on failure or
    // TaskCancelled once the token is stopped. Called off the main thread. Required.
    std::function<std::vector<std::uint8_t>(const CapturedPhoto&, const LookRecipe&, double, std::stop_token)>
        thumbnailJPEG;
    // Runs one render job off the main thread at utility priority; the shared pool when empty.
    std::function<void(std::function<void()>)> runRender;

    // Photos resolved by the render service, thumbnails from its renderer, on the shared pool.
    static ThumbnailQueueServices rendering(std::shared_ptr<const RenderService> render);
};

class ThumbnailQueue {
public:
    static constexpr int kWidth = 2;
    static constexpr double kEdge = 512;
    static constexpr double kBatchDelay = 0.08;

    ThumbnailQueue(Catalog& catalog, ThumbnailQueueServices services);
    ThumbnailQueue(Catalog& catalog, std::shared_ptr<const RenderService> render)
        : ThumbnailQueue(catalog, ThumbnailQueueServices::rendering(std::move(render))) {}
    // Cancels renders in flight and the timer; a batch not yet handed over is dropped.
    ~ThumbnailQueue();
    ThumbnailQueue(const ThumbnailQueue&) = delete;
    ThumbnailQueue& operator=(const ThumbnailQueue&) = delete;

    // (Re)queues photos; repeated ids count once (the first occurrence places them).
    void enqueue(const std::vector<Uuid>& ids);
    // Moves those of the given photos that are waiting to the served end, in the given
    // order; starts nothing.
    void prioritize(const std::vector<Uuid>& ids);
    // Hands the collected results to the catalog in one call, now.
    void flush();

    // Photos waiting or rendering.
    int pending() const { return pending_; }
    // Sent with the new count after pending() changed.
    Signal<int> pendingDidChange;

private:
    struct InFlight {
        std::uint64_t token = 0;
        std::stop_source stop;
    };
    using WeakRef = std::weak_ptr<ThumbnailQueue* const>;

    void pump();
    void start(const Uuid& id);
    // The render of one photo came back (bytes empty: nothing to hand over).
    void renderEnded(const Uuid& id, std::uint64_t token, const LookRecipe& recipe, std::vector<std::uint8_t> data,
                     bool cancelled);
    void addToBatch(const Uuid& id, std::vector<std::uint8_t> data);
    void removeFromQueue(const std::unordered_set<Uuid>& ids);
    void publishPending();

    Catalog& catalog_;
    MainExecutor& executor_;
    ThumbnailQueueServices services_;
    int pending_ = 0;
    std::vector<Uuid> queue_;  // the back is served next
    std::unordered_set<Uuid> queuedSet_;
    std::unordered_map<Uuid, InFlight> inFlight_;  // the render last started per photo
    std::uint64_t nextToken_ = 0;
    int running_ = 0;
    std::map<Uuid, std::string> pendingBatch_;
    TimerHandle flushTimer_;
    std::shared_ptr<ThumbnailQueue* const> self_;
};

}  // namespace quorvel
