#pragma once
// Builds of expensive values, at most one running per key: the first caller for a key builds,
// callers that arrive while that build runs wait for it and share its result.
//
//   InFlightBuilds<Key, Value> builds;
//   Value v = builds.run(key, stop,
//                        [&]() -> std::optional<Value> { return cache.find(key); },   // under the lock
//                        [&] { Value built = make(key); cache.insert(key, built); return built; });
//
// Rules:
// - `find` runs under the registration lock, so a caller either sees a value the builder
//   already stored or the running build itself, never neither (store before the build ends).
// - `build` and the waiting both run outside the lock; builds of other keys never wait.
// - A build that throws while the builder's own stop token is stopped was cancelled: each
//   waiter whose own token is not stopped starts over (and may become the builder); a waiter
//   that is stopped too gets the builder's exception.
// - Any other exception is a real error and reaches every waiter of that build, unchanged.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <utility>

namespace quorvel {

template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class InFlightBuilds {
public:
    InFlightBuilds() = default;
    InFlightBuilds(const InFlightBuilds&) = delete;
    InFlightBuilds& operator=(const InFlightBuilds&) = delete;

    template <class Find, class Build>
    Value run(const Key& key, std::stop_token stop, Find&& find, Build&& build) {
        for (;;) {
            std::shared_ptr<Flight> flight;
            bool builder = false;
            {
                std::lock_guard lock(mutex_);
                if (std::optional<Value> found = find()) return std::move(*found);
                if (auto it = flights_.find(key); it != flights_.end()) {
                    flight = it->second;
                } else {
                    flight = std::make_shared<Flight>();
                    flights_.emplace(key, flight);
                    builder = true;
                }
            }
            if (builder) return buildAndPublish(key, stop, *flight, build);

            std::unique_lock wait(flight->mutex);
            ++waiting_;
            flight->done.wait(wait, [&] { return flight->finished; });
            --waiting_;
            if (flight->value) return *flight->value;
            if (flight->cancelled && !stop.stop_requested()) continue;
            std::rethrow_exception(flight->error);
        }
    }

    // Without a cache to consult.
    template <class Build>
    Value run(const Key& key, std::stop_token stop, Build&& build) {
        return run(key, std::move(stop), [] { return std::optional<Value>(); }, std::forward<Build>(build));
    }

    // Builds running now, and callers waiting for one (for tests and diagnostics).
    std::size_t running() const {
        std::lock_guard lock(mutex_);
        return flights_.size();
    }
    std::size_t waiting() const { return waiting_.load(); }

private:
    struct Flight {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool cancelled = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };

    template <class Build>
    Value buildAndPublish(const Key& key, const std::stop_token& stop, Flight& flight, Build& build) {
        std::optional<Value> value;
        std::exception_ptr error;
        try {
            value.emplace(build());
        } catch (...) {
            error = std::current_exception();
        }
        {
            // Unregistered before the waiters wake, so one that starts over finds no stale entry.
            std::lock_guard lock(mutex_);
            flights_.erase(key);
        }
        {
            std::lock_guard lock(flight.mutex);
            flight.finished = true;
            flight.value = value;
            flight.error = error;
            flight.cancelled = error && stop.stop_requested();
        }
        flight.done.notify_all();
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }

    mutable std::mutex mutex_;
    std::atomic<std::size_t> waiting_{0};
    std::unordered_map<Key, std::shared_ptr<Flight>, Hash, Equal> flights_;
};

}  // namespace quorvel
