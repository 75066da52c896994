#pragma once
// The smart trip import runner as the application model sees it: photos of a trip enqueued
// for their automatic looks, a progress text that the status area shows while a run is
// going, a signal after each change of it, and the status area's stop. The runner itself
// (SmartTripImportRunner: two analyses at a time, chunks of 25 photos) implements this
// interface; InertSmartTripImport stands in where nothing may run.
//
// Threading: every call, the progress and the signal belong to the main executor's thread;
// the signal is sent there, after the new text is stored.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "intelligence/TripContext.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class Catalog;

// What a run needs of the application model, which implements it. Called on the main
// executor's thread only. A run holds its host weakly: once the host is gone the run stops
// its analyses and neither applies nor reports anything.
class SmartTripImportHost {
public:
    virtual ~SmartTripImportHost() = default;
    virtual Catalog& catalog() = 0;
    // Sets the recipes as one undo step and queues the photos' thumbnails again.
    virtual void applyRecipes(const std::unordered_map<Uuid, LookRecipe>& recipes) = 0;
    // The one-sentence report of a finished run.
    virtual void setMessage(std::string text) = 0;
};

class SmartTripImport {
public:
    virtual ~SmartTripImport() = default;

    // Nothing while no run is going.
    virtual const std::optional<std::string>& progress() const = 0;

    // Adds the photos with these ids (ids the catalog does not know are dropped) for analysis
    // with `trip`; they join a running run, wait behind a stopping one, or start a new run.
    virtual void enqueue(const std::vector<Uuid>& ids, const TripContext& trip,
                         const std::shared_ptr<SmartTripImportHost>& host) {
        (void)ids;
        (void)trip;
        (void)host;
    }

    // Empties the photos waiting for analysis, then cancels the running task when there is
    // one; the progress text is left to the run, which clears it when it ends. A runner with
    // nothing queued has nothing to stop.
    virtual void stopAnalysis() {}

    // Sent after every assignment of the progress text.
    Signal<> progressDidChange;
};

// Has no analysis to run: enqueued photos are ignored, no progress, ever.
class InertSmartTripImport final : public SmartTripImport {
public:
    const std::optional<std::string>& progress() const override { return progress_; }

private:
    std::optional<std::string> progress_;
};

}  // namespace quorvel
