/*
 * Plays back a script from two first-in, first-out queues, one of availability readings and one of
 * replies, which the queue methods fill and availability() and respond() empty. One mutex guards
 * the queues, the standing values and the records, so simultaneous requests never take the same
 * reply.
 */
#include "platform/llm/ScriptedLanguageModel.hpp"

#include <utility>

namespace quorvel {

ScriptedLanguageModel::ScriptedLanguageModel(LanguageModelAvailability availability, bool supportsImages)
    : availability_(availability), supportsImages_(supportsImages) {}

LanguageModelAvailability ScriptedLanguageModel::availability() const {
    std::lock_guard lock(mutex_);
    ++availabilityReads_;
    // With `available` standing and `notEnabled` queued, two reads give `notEnabled`, then
    // `available`, and the count reaches 2.
    if (queuedAvailability_.empty()) return availability_;
    const LanguageModelAvailability next = queuedAvailability_.front();
    queuedAvailability_.pop_front();
    return next;
}

bool ScriptedLanguageModel::supportsImages() const {
    std::lock_guard lock(mutex_);
    return supportsImages_;
}

std::string ScriptedLanguageModel::respond(const LanguageModelRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before a reply is looked for, so requests that end in an error show up in
    // requests() too.
    requests_.push_back(request);
    if (replies_.empty()) throw LanguageModelError("The scripted language model has no answer left.");
    Reply reply = std::move(replies_.front());
    // Removed before the throw below, so a queued failure is used up once and the next request
    // moves on.
    replies_.pop_front();
    if (!reply.answer) throw LanguageModelError(reply.description);
    return std::move(*reply.answer);
}

void ScriptedLanguageModel::setAvailability(LanguageModelAvailability value) {
    std::lock_guard lock(mutex_);
    availability_ = value;
}

void ScriptedLanguageModel::queueAvailability(LanguageModelAvailability value) {
    std::lock_guard lock(mutex_);
    queuedAvailability_.push_back(value);
}

void ScriptedLanguageModel::setSupportsImages(bool value) {
    std::lock_guard lock(mutex_);
    supportsImages_ = value;
}

void ScriptedLanguageModel::queueAnswer(std::string json) {
    std::lock_guard lock(mutex_);
    replies_.push_back({std::move(json), {}});
}

void ScriptedLanguageModel::queueFailure(std::string description) {
    std::lock_guard lock(mutex_);
    replies_.push_back({std::nullopt, std::move(description)});
}

std::vector<LanguageModelRequest> ScriptedLanguageModel::requests() const {
    // The copy is made under the lock, so a test can walk it while workers add more.
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ScriptedLanguageModel::availabilityReads() const {
    std::lock_guard lock(mutex_);
    return availabilityReads_;
}

}  // namespace quorvel
