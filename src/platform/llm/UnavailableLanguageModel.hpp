#pragma once
// The language model of this system: none can be installed, so it always reports a device
// that is not eligible and answers no request. The program's default backend.
#include "platform/llm/LanguageModel.hpp"

namespace quorvel {

class UnavailableLanguageModel final : public LanguageModel {
public:
    LanguageModelAvailability availability() const override { return LanguageModelAvailability::deviceNotEligible; }
    bool supportsImages() const override { return false; }
    // Always throws LanguageModelError.
    std::string respond(const LanguageModelRequest& request) override;
};

}  // namespace quorvel
