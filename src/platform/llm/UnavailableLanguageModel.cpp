/*
 * Refuses each request with one fixed message, without looking at its contents.
 */
#include "platform/llm/UnavailableLanguageModel.hpp"

namespace quorvel {

std::string UnavailableLanguageModel::respond(const LanguageModelRequest&) {
    throw LanguageModelError("No on-device language model is available on this computer.");
}

}  // namespace quorvel
