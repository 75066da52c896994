#pragma once
// A stand-in for the AI Cull run, installed in a model's environment: it picks every photo it
// is given, records that as one culling undo step (or records none) and publishes a summary;
// or it holds the run open so its progress stays, until the test cancels it.
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel::testing {

enum class FakeCullMode { recordsStep, recordsNone, holds };

struct FakeCullRun {
    FakeCullMode mode = FakeCullMode::recordsStep;
    CullSummary summary;                // published as given; its counts are the test's
    std::optional<CullTask> heldTask;   // the held run's task

    void install(AppModelEnvironment& environment) {
        environment.runAICull = [this](AppModel& model, std::vector<CatalogPhoto> photos, CullTask task) {
            if (mode == FakeCullMode::holds) {
                heldTask = task;
                return;
            }
            std::optional<UndoStepID> step;
            if (mode == FakeCullMode::recordsStep) {
                UndoChange::Culling before;
                std::unordered_map<Uuid, PhotoCullingState> after;
                for (const CatalogPhoto& photo : photos) {
                    before[photo.id] = PhotoCullingState{.flag = photo.flag, .score = photo.cullingScore.toOptional()};
                    after[photo.id] = PhotoCullingState{.flag = PhotoFlag::pick, .score = photo.cullingScore.toOptional()};
                }
                model.catalog().setCullingResults(after);
                step = model.pushUndo(UndoChange{.values = std::move(before)});
            }
            model.setAICullUndoStep(step);
            model.setCullSummary(summary);
            model.setCullProgress(std::nullopt);
            model.setCullTask(std::nullopt);
        };
    }
};

}  // namespace quorvel::testing
