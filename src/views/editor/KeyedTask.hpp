#pragma once
// A task tied to a key: a new key stops the run before it and starts a new run with that
// key; an equal key changes nothing. Each run carries a stop token; its results may apply
// only while that token is not stopped, and the run tells the task when it has ended.
//
// A caller may keep the previous run going when the key changes (`keepsPrevious`): that run
// then goes on to its end and applies by its own rules. The next change that does not keep
// stops every run still going.
//
// Main thread only; the runs' work happens elsewhere and comes back to the main thread.
//
//     KeyedTask<RenderKey> task;
//     task.setKey(key, [&](const RenderKey& k, KeyedTaskRun run) { ... task.end(run.id); });
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace quorvel {

struct KeyedTaskRun {
    std::uint64_t id = 0;
    std::stop_token stop;
};

template <class Key>
class KeyedTask {
public:
    using Body = std::function<void(const Key&, KeyedTaskRun)>;
    // Given the previous and the new key: true keeps the previous run going.
    using KeepsPrevious = std::function<bool(const Key& previous, const Key& next)>;

    KeyedTask() = default;
    KeyedTask(const KeyedTask&) = delete;
    KeyedTask& operator=(const KeyedTask&) = delete;
    ~KeyedTask() { cancel(); }

    // Starts `body` for `key` unless it equals the current key.
    void setKey(const Key& key, const Body& body, const KeepsPrevious& keepsPrevious = {}) {
        if (key_ && *key_ == key) return;
        const bool keep = key_ && keepsPrevious && keepsPrevious(*key_, key);
        if (!keep) stopAll();
        key_ = key;
        runs_.push_back({++lastID_, std::stop_source()});
        const KeyedTaskRun run{runs_.back().id, runs_.back().stop.get_token()};
        body(key, run);
    }

    // The run has ended (applied, dropped or failed); forgetting it is all that is left.
    void end(std::uint64_t runID) {
        std::erase_if(runs_, [runID](const Live& live) { return live.id == runID; });
    }

    // Stops every run and forgets the key, so the next key starts afresh.
    void cancel() {
        stopAll();
        key_.reset();
    }

    const std::optional<Key>& key() const { return key_; }
    // Runs started and not yet ended.
    std::size_t liveRuns() const { return runs_.size(); }

private:
    struct Live {
        std::uint64_t id = 0;
        std::stop_source stop;
    };
    void stopAll() {
        for (auto& live : runs_) live.stop.request_stop();
        runs_.clear();
    }

    std::optional<Key> key_;
    std::vector<Live> runs_;
    std::uint64_t lastID_ = 0;
};

}  // namespace quorvel
