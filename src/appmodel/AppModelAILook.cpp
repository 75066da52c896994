// The AI look edit of AppModel: a written description becomes one undoable recipe edit of
// the active photo. The request task runs on the main executor; the preview render and the
// model request leave it for the task pool and come back as posted continuations, so every
// result touches the model and the catalog on the main thread only.
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/llm/UnavailableLanguageModel.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace ODI = OnDeviceIntelligence;

// What a request in flight holds: the photo and its recipe as they were when it started.
struct AppModel::AILookRequest {
    CatalogPhoto photo;
    LookRecipe recipe;
    std::string text;  // trimmed
};

namespace {

const char* unavailableNote(LanguageModelAvailability availability) {
    switch (availability) {
        case LanguageModelAvailability::deviceNotEligible:
            return "The on-device language model is not supported on this computer. Quorvel never sends photos to the "
                   "cloud.";
        case LanguageModelAvailability::notEnabled:
            return "Turn on the on-device language model in System Settings to use private on-device look editing.";
        case LanguageModelAvailability::modelNotReady:
            return "The on-device language model is still being prepared. Try again in a moment.";
        case LanguageModelAvailability::available:
        case LanguageModelAvailability::unavailable:
            break;
    }
    return "The on-device language model is currently unavailable. Quorvel keeps all editing strictly local.";
}

constexpr const char* kSwitchedPhotosNote = "You switched photos while on-device AI was thinking, so no edit was applied.";

}  // namespace

std::shared_ptr<LanguageModel> AppModel::languageModelHandle() {
    if (!languageModel_)
        languageModel_ = environment_.languageModel ? environment_.languageModel
                                                    : std::make_shared<UnavailableLanguageModel>();
    return languageModel_;
}

LanguageModel& AppModel::languageModel() { return *languageModelHandle(); }

void AppModel::applyAILook(const std::string& request) {
    QUORVEL_CHECK(executor().isCurrent());
    std::string text = trimmedWhitespaceAndNewlines(request);
    if (text.empty() || !activeID_) return;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo || editState_->aiBusy()) return;
    LanguageModel& model = languageModel();
    if (!ODI::isAvailable(model)) {
        editState_->setAiNote(std::string(unavailableNote(model.availability())));
        return;
    }
    editState_->setAiBusy(true);
    editState_->setAiNote(std::nullopt);
    auto job = std::make_shared<const AILookRequest>(AILookRequest{*photo, photo->recipe, std::move(text)});
    executor().post([weak = WeakRef(self_), job = std::move(job)] {
        if (const auto self = weak.lock()) (*self)->runAILookRequest(job);
    });
}

void AppModel::runAILookRequest(std::shared_ptr<const AILookRequest> request) {
    const auto& render = environment_.renderAILookPreview;
    // The preview is made only for a backend that reads images, and never sent otherwise.
    if (!render || !languageModel().supportsImages() || !ODI::isAvailable(languageModel())) {
        askForAILook(std::move(request), std::nullopt);
        return;
    }
    TaskPool& pool = environment_.taskPool ? *environment_.taskPool : TaskPool::shared();
    pool.submit(TaskPriority::userInitiated,
                [render, request, weak = WeakRef(self_), main = environment_.executor](std::stop_token stop) {
                    std::optional<LanguageModelImage> preview;
                    try {
                        preview = render(request->photo, request->recipe, ODI::kPreviewMaximumSide, stop);
                    } catch (const std::exception&) {
                        // A missing original or a failed render: the request goes on as text.
                    }
                    main->post([weak, request, preview = std::move(preview)]() mutable {
                        if (const auto self = weak.lock()) (*self)->askForAILook(request, std::move(preview));
                    });
                });
}

void AppModel::askForAILook(std::shared_ptr<const AILookRequest> request, std::optional<LanguageModelImage> preview) {
    TaskPool& pool = environment_.taskPool ? *environment_.taskPool : TaskPool::shared();
    pool.submit(TaskPriority::userInitiated, [model = languageModelHandle(), request, preview = std::move(preview),
                                              weak = WeakRef(self_), main = environment_.executor] {
        std::optional<ODI::RecipeSuggestion> suggestion;
        std::string failure;
        try {
            suggestion = ODI::suggestLook(*model, request->text, request->recipe, preview);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        main->post([weak, request, suggestion = std::move(suggestion), failure = std::move(failure)] {
            const auto self = weak.lock();
            if (!self) return;
            AppModel& m = **self;
            if (suggestion) {
                m.finishAILook(*suggestion, request->photo.id);
            } else {
                m.editState()->setAiNote(failure);
                m.editState()->setAiBusy(false);
            }
        });
    });
}

void AppModel::finishAILook(const ODI::RecipeSuggestion& suggestion, const Uuid& photoID) {
    QUORVEL_CHECK(executor().isCurrent());
    if (activeID_ != photoID) {
        editState_->setAiNote(std::string(kSwitchedPhotosNote));
        editState_->setAiBusy(false);
        return;
    }
    beginRecipeEdit();
    setRecipe(suggestion.recipe);
    const std::optional<UndoStepID> step = commitRecipeEdit();
    // After the commit, since recording a step clears the offer; without a step there is
    // nothing of the AI's to undo.
    lastAIStep_ = step;
    editState_->setLastAIUndoAvailable(step.has_value());
    editState_->setAiNote(suggestion.explanation + " · " +
                          (suggestion.usedVisualModel ? "On-device visual AI" : "On-device AI"));
    editState_->setAiBusy(false);
}

}  // namespace quorvel
