#pragma once
// The scripted language model behind a latch: while held, a request waits in `respond` (on its
// pool thread) until the test lets it go, so the bar can be seen "thinking".
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/llm/ScriptedLanguageModel.hpp"

namespace quorvel::testing {

class HeldLanguageModel final : public LanguageModel {
public:
    explicit HeldLanguageModel(LanguageModelAvailability availability = LanguageModelAvailability::available)
        : scripted(std::make_shared<ScriptedLanguageModel>(availability)) {}
    ~HeldLanguageModel() override { release(); }

    LanguageModelAvailability availability() const override { return scripted->availability(); }
    bool supportsImages() const override { return false; }
    std::string respond(const LanguageModelRequest& request) override {
        {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
            --waiting_;
        }
        return scripted->respond(request);
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    std::shared_ptr<ScriptedLanguageModel> scripted;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int waiting_ = 0;
};

}  // namespace quorvel::testing
