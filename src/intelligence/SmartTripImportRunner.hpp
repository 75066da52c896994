#pragma once
// The smart trip import: every enqueued photo of a trip is analysed (two at a time, each on
// the task pool's utility lane) and the resulting recipes are applied to the catalog 25 at a
// time, one undo step per chunk, with each photo's result stored as its `importAnalysis`.
// A photo the user edits or removes before its chunk is applied is left alone. One progress
// line is published while a run lasts; the run's report goes to the host's message.
//
// Threading: constructed, called and destroyed on the main executor's thread, where the
// loop, the counters, the pending photos and the progress live. Analyses run on the pool
// with their own stop tokens and post their outcomes back to the main executor, which must
// outlive the pool's running tasks. Stopping (or destroying the runner) asks every running
// analysis to stop; outcomes arriving after the runner is gone are dropped.
//
//   SmartTripImportRunner runner(executor, TaskPool::shared(), analyze, readOriginal);
//   runner.enqueue(importedIDs, trip, host);  // "Preparing looks · 0 of 12", then analyses
//   runner.stopAnalysis();                    // status area's "Stop Analysis"
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "intelligence/SmartImport.hpp"
#include "intelligence/SmartTripImport.hpp"
#include "model/CapturedPhoto.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

class SmartTripImportRunner final : public SmartTripImport {
public:
    // The analysis of one photo (SmartImport::analyze with its services), called off the main
    // thread: the original's bytes, the trip, the photo's recipe when enqueued. Throws
    // TaskCancelled when stopped; any other exception's what() is reported for the photo.
    using Analyze =
        std::function<SmartImportResult(const SharedBytes&, const TripContext&, const LookRecipe&, std::stop_token)>;
    // The render service's captured photo: the original's bytes. Called off the main thread;
    // throws with a sentence for people (a missing original, a failed read).
    using ReadOriginal = std::function<CapturedPhoto(const CatalogPhoto&)>;

    static constexpr int kWorkerLimit = 2;
    static constexpr std::size_t kChunkSize = 25;

    SmartTripImportRunner(MainExecutor& executor, TaskPool& pool, Analyze analyze, ReadOriginal readOriginal);
    ~SmartTripImportRunner() override;
    SmartTripImportRunner(const SmartTripImportRunner&) = delete;
    SmartTripImportRunner& operator=(const SmartTripImportRunner&) = delete;

    const std::optional<std::string>& progress() const override;
    void enqueue(const std::vector<Uuid>& ids, const TripContext& trip,
                 const std::shared_ptr<SmartTripImportHost>& host) override;
    void stopAnalysis() override;

    // The production analysis: SmartImport::analyze with these services.
    static Analyze analysis(SmartImport::AnalysisServices services);

    // Whether the photo is as it was when enqueued: same id, recipe and edit time.
    static bool isUnchanged(const CatalogPhoto& current, const CatalogPhoto& enqueued);

private:
    class Core;
    std::shared_ptr<Core> core_;
};

}  // namespace quorvel
