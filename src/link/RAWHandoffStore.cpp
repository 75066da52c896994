/*
 * Runs each handoff operation as a job on a serial queue and delivers its outcome through the main
 * executor. The public calls wrap a function from HandoffOperations in a lambda; `run` opens the
 * folder, passes it to the lambda, turns a HandoffFailure into a result and posts that to the
 * completion. Jobs use the store's members through `this`, so the queue has to finish before they
 * go.
 */
#include "link/RAWHandoffStore.hpp"

#include <optional>
#include <utility>

#include "link/detail/HandoffOperations.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "platform/files/XdgFolders.hpp"

namespace quorvel {

namespace handoff = link::detail;

RAWHandoffStore::RAWHandoffStore(RAWHandoffServices services)
    : services_(services), queue_(std::make_unique<SerialQueue>(kQueueName, TaskPriority::utility)) {
    // Required up front because `run` ends its jobs by posting through the executor.
    QUORVEL_CHECK(services_.executor != nullptr);
}

// Defaulted here, where SerialQueue is a complete type; the header only declares it, and
// unique_ptr needs its destructor.
RAWHandoffStore::~RAWHandoffStore() = default;

std::filesystem::path RAWHandoffStore::handoffFolderLocation() const {
    if (services_.defaults) {
        // An empty setting counts as unset and falls through to the default folder.
        if (auto folder = services_.defaults->getString(kFolderKey); folder && !folder->empty()) return *folder;
    }
    return XdgFolders::dataHome() / "Quorvel" / "Handoff";
}

// `T` cannot be deduced from a lambda passed as the completion, so callers spell it out;
// `Operation` is deduced.
template <class T, class Operation>
void RAWHandoffStore::run(Operation operation, std::function<void(HandoffResult<T>)> completion) {
    queue_->async([this, operation = std::move(operation), completion = std::move(completion)]() mutable {
        ConflictVersions& versions = services_.conflictVersions ? *services_.conflictVersions : noConflictVersions_;
        std::optional<HandoffResult<T>> result;
        try {
            // The setting is read when the job runs, not when it is queued, and a HandoffFailure
            // from opening is reported like one from the operation.
            const handoff::HandoffFolder folder = handoff::openHandoffFolder(handoffFolderLocation(), versions);
            result.emplace(operation(folder));
        } catch (const HandoffFailure& failure) {
            result.emplace(failure);
        }
        // Captures no `this`, so the completion can still run after the store is destroyed.
        services_.executor->post([completion = std::move(completion), result = std::move(*result)]() mutable {
            completion(std::move(result));
        });
    });
}

void RAWHandoffStore::items(std::function<void(HandoffResult<HandoffListing>)> completion) {
    run<HandoffListing>([](const handoff::HandoffFolder& folder) { return handoff::listItems(folder); },
                        std::move(completion));
}

void RAWHandoffStore::writeRecipe(RAWHandoffRecipe recipe, Uuid photoID,
                                  std::function<void(HandoffResult<RAWHandoffRecipe>)> completion) {
    // The lambda owns the recipe, since the job may run after this call has returned.
    run<RAWHandoffRecipe>(
        [recipe = std::move(recipe), photoID](const handoff::HandoffFolder& folder) {
            return handoff::writeRecipe(folder, recipe, photoID);
        },
        std::move(completion));
}

void RAWHandoffStore::loadItem(Uuid id, std::function<void(HandoffResult<LoadedHandoffItem>)> completion) {
    run<LoadedHandoffItem>([id](const handoff::HandoffFolder& folder) { return handoff::loadItem(folder, id); },
                           std::move(completion));
}

void RAWHandoffStore::waitUntilIdle() { queue_->waitUntilIdle(); }

}  // namespace quorvel
