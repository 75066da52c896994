#pragma once
// The on-device language model as the core sees it: whether it can be used now, whether it
// reads images, and one request (instructions, a prompt of text and an optional picture, and
// the JSON Schema of the answer) that gives one JSON object or fails with a readable
// description. Each request is a conversation of its own; nothing is carried between them.
//
// Implementations are called from any thread, several requests at once included.
//
//   if (model.availability() == LanguageModelAvailability::available) {
//       const std::string answer = model.respond({instructions, {prompt, std::nullopt}, schema});
//       // parse `answer` as one JSON object; LanguageModelError otherwise
//   }
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {

// Whether the model can be used now, and when not, why.
enum class LanguageModelAvailability {
    available,
    deviceNotEligible,  // this machine cannot run it
    notEnabled,         // the user has switched it off
    modelNotReady,      // still being installed or prepared
    unavailable,        // any other reason
};

// A picture for the model: 8 bits per channel, RGBA with premultiplied alpha, sRGB, top row
// first, 4 x width bytes per row.
struct LanguageModelImage {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    bool operator==(const LanguageModelImage&) const = default;
};

// What the model is asked: text, followed by a picture when one is given.
struct LanguageModelPrompt {
    std::string text;
    std::optional<LanguageModelImage> image;
    bool operator==(const LanguageModelPrompt&) const = default;
};

struct LanguageModelRequest {
    std::string instructions;  // the system part of the conversation
    LanguageModelPrompt prompt;
    std::string answerSchema;  // a JSON Schema object, as JSON text, the answer must follow
    bool operator==(const LanguageModelRequest&) const = default;
};

// A request the model could not answer; what() is a sentence for people.
class LanguageModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    // Read afresh on every call; nothing is cached.
    virtual LanguageModelAvailability availability() const = 0;
    // Whether a prompt may carry a picture; without it the picture must not be sent.
    virtual bool supportsImages() const = 0;
    // The complete answer: the text of one JSON object meant to follow the request's schema
    // (the caller checks it). Throws LanguageModelError.
    virtual std::string respond(const LanguageModelRequest& request) = 0;
};

}  // namespace quorvel
