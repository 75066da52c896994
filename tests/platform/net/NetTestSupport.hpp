#pragma once
// A loopback listener whose accepted connections a test takes one by one.
#include "platform/net/TlsListener.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::testing {

class LoopbackListener {
public:
    explicit LoopbackListener(const TlsPskParameters& parameters, std::string address = "127.0.0.1",
                              std::uint16_t port = 0)
        : events_(std::make_shared<Events>()),
          listener_(parameters, callbacks(events_), std::move(address), port) {
        listener_.start();
    }
    ~LoopbackListener() {
        listener_.stop();
        waitCancelled();
    }

    // The bound port, or nothing when the listener failed (see `failure`).
    std::optional<std::uint16_t> waitReady() {
        std::unique_lock lock(events_->mutex);
        events_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return events_->port || events_->failure; });
        return events_->port;
    }
    std::optional<std::string> failure() {
        std::lock_guard lock(events_->mutex);
        return events_->failure;
    }
    std::unique_ptr<TlsConnection> nextConnection() {
        std::unique_lock lock(events_->mutex);
        events_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !events_->accepted.empty(); });
        if (events_->accepted.empty()) return nullptr;
        auto connection = std::move(events_->accepted.front());
        events_->accepted.pop_front();
        return connection;
    }
    void stop() { listener_.stop(); }
    bool waitCancelled() {
        std::unique_lock lock(events_->mutex);
        return events_->changed.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return events_->cancelled || events_->failure.has_value(); }) &&
               events_->cancelled;
    }

private:
    struct Events {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::uint16_t> port;
        std::optional<std::string> failure;
        bool cancelled = false;
        std::deque<std::unique_ptr<TlsConnection>> accepted;
    };

    static TlsListenerCallbacks callbacks(const std::shared_ptr<Events>& events) {
        auto update = [events](auto change) {
            std::lock_guard lock(events->mutex);
            change(*events);
            events->changed.notify_all();
        };
        return {
            .ready = [update](std::uint16_t port) { update([&](Events& e) { e.port = port; }); },
            .failed = [update](const std::string& error) { update([&](Events& e) { e.failure = error; }); },
            .cancelled = [update] { update([](Events& e) { e.cancelled = true; }); },
            .newConnection =
                [update](std::unique_ptr<TlsConnection> connection) {
                    update([&](Events& e) { e.accepted.push_back(std::move(connection)); });
                },
        };
    }

    std::shared_ptr<Events> events_;
    TlsListener listener_;
};

}  // namespace quorvel::testing
