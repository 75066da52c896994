#include <gtest/gtest.h>

#include "platform/llm/ScriptedLanguageModel.hpp"
#include "platform/llm/UnavailableLanguageModel.hpp"

namespace quorvel {
namespace {

using A = LanguageModelAvailability;

TEST(UnavailableLanguageModel, ReportsAnIneligibleDeviceAndAnswersNothing) {
    UnavailableLanguageModel model;
    EXPECT_EQ(model.availability(), A::deviceNotEligible);
    EXPECT_FALSE(model.supportsImages());
    try {
        // Only a LanguageModelError passes: a returned answer runs into FAIL, and an exception of
        // another type leaves the test as a failure.
        model.respond({"Be brief.", {"Hello", std::nullopt}, "{}"});
        FAIL() << "answered";
    } catch (const LanguageModelError& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

TEST(ScriptedLanguageModel, GivesQueuedReadingsBeforeTheStandingOneAndCountsEveryRead) {
    ScriptedLanguageModel model(A::notEnabled);
    model.queueAvailability(A::modelNotReady);
    model.queueAvailability(A::available);
    EXPECT_EQ(model.availability(), A::modelNotReady);
    EXPECT_EQ(model.availability(), A::available);
    // Both queued readings are used up, one per call, so this read falls back to the constructor's
    // value.
    EXPECT_EQ(model.availability(), A::notEnabled);
    model.setAvailability(A::unavailable);
    EXPECT_EQ(model.availability(), A::unavailable);
    // Three reads before setAvailability and one after it; changing the value does not reset the
    // count.
    EXPECT_EQ(model.availabilityReads(), 4u);
}

TEST(ScriptedLanguageModel, RepliesInQueueOrderAndRecordsEveryRequest) {
    ScriptedLanguageModel model;
    model.queueAnswer(R"({"a": 1})");
    model.queueFailure("The model stopped.");

    const LanguageModelImage picture{{1, 2, 3, 255}, 1, 1};
    const LanguageModelRequest first{"Be brief.", {"one", picture}, R"({"type": "object"})"};
    const LanguageModelRequest second{"Be brief.", {"two", std::nullopt}, R"({"type": "object"})"};
    EXPECT_EQ(model.respond(first), R"({"a": 1})");
    struct Failing {
        const char* label;
        LanguageModelRequest request;
        const char* description;
    };
    // Both rows send the same request and differ only in what is left in the queue, so their order
    // matters: the first uses up the queued failure, the second finds nothing.
    for (const Failing& row : {Failing{"queued failure", second, "The model stopped."},
                               Failing{"nothing left", second, "The scripted language model has no answer left."}}) {
        SCOPED_TRACE(row.label);
        try {
            model.respond(row.request);
            ADD_FAILURE() << "answered";
        } catch (const LanguageModelError& error) {
            EXPECT_STREQ(error.what(), row.description);
        }
    }
    const auto requests = model.requests();
    // One answered request and two failed ones: a request is recorded even when respond throws.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], first);
    EXPECT_EQ(requests[1], second);
}

}  // namespace
}  // namespace quorvel
