#pragma once
// A language model for tests: availability and image support as the test sets them, canned
// answers and failures given out in the order they were queued, and every request and every
// availability reading recorded. Thread-safe, since requests arrive from worker threads.
//
//   ScriptedLanguageModel model;
//   model.queueAnswer(R"({"film": "kiosk", ...})");
//   model.queueFailure("The model stopped.");
//   ... // the code under test asks twice
//   EXPECT_EQ(model.requests().size(), 2u);
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/llm/LanguageModel.hpp"

namespace quorvel {

class ScriptedLanguageModel final : public LanguageModel {
public:
    explicit ScriptedLanguageModel(LanguageModelAvailability availability = LanguageModelAvailability::available,
                                   bool supportsImages = false);

    // Queued readings are given out first, one per read; then the standing value.
    LanguageModelAvailability availability() const override;
    bool supportsImages() const override;
    // Records the request, then gives the next queued reply: an answer's text, or a
    // LanguageModelError with a failure's description. With none queued it fails too.
    std::string respond(const LanguageModelRequest& request) override;

    void setAvailability(LanguageModelAvailability value);
    void queueAvailability(LanguageModelAvailability value);
    void setSupportsImages(bool value);
    void queueAnswer(std::string json);
    void queueFailure(std::string description);

    std::vector<LanguageModelRequest> requests() const;
    std::size_t availabilityReads() const;

private:
    struct Reply {
        std::optional<std::string> answer;  // absent: a failure with `description`
        std::string description;
    };

    mutable std::mutex mutex_;
    LanguageModelAvailability availability_;
    mutable std::deque<LanguageModelAvailability> queuedAvailability_;
    bool supportsImages_;
    std::deque<Reply> replies_;
    std::vector<LanguageModelRequest> requests_;
    mutable std::size_t availabilityReads_ = 0;
};

}  // namespace quorvel
