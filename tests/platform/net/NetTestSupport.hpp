/*
 * Gives network tests two kinds of server on loopback. LoopbackListener runs a real TlsListener
 * whose callbacks write into a shared, mutex-guarded record, and the test's waiting methods sleep
 * on that record's condition variable for at most ten seconds. PlainListener only accepts TCP
 * connections, on the calling thread, and wraps each as a server end whose handshake the test then
 * runs itself.
 */
#pragma once
// A loopback listener whose accepted connections a test takes one by one.
#include "platform/net/TlsConnection.hpp"
#include "platform/net/TlsListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    // Port 0 lets the kernel pick a free port, which waitReady then returns. The listener starts
    // at once, so a test need not call start itself.
    explicit LoopbackListener(const TlsPskParameters& parameters, std::string address = "127.0.0.1",
                              std::uint16_t port = 0, TlsListenerLimits limits = {})
        : events_(std::make_shared<Events>()),
          listener_(parameters, callbacks(events_), std::move(address), port, limits) {
        listener_.start();
    }
    // Waits until the listener reports that it has been cancelled, or had failed, before the
    // members go away; a listener that reports neither holds the destructor for ten seconds.
    ~LoopbackListener() {
        listener_.stop();
        waitCancelled();
    }

    // The bound port, or nothing when the listener failed (see `failure`).
    std::optional<std::uint16_t> waitReady() {
        std::unique_lock lock(events_->mutex);
        // The condition is tested under the lock before sleeping, so a report that arrived before
        // this call is not missed. A failure ends the wait early and leaves the port empty.
        events_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return events_->port || events_->failure; });
        return events_->port;
    }
    std::optional<std::string> failure() {
        std::lock_guard lock(events_->mutex);
        return events_->failure;
    }
    // Hands over the oldest waiting connection and its ownership, or null when none arrives within
    // ten seconds.
    std::unique_ptr<TlsConnection> nextConnection() {
        std::unique_lock lock(events_->mutex);
        events_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !events_->accepted.empty(); });
        if (events_->accepted.empty()) return nullptr;
        auto connection = std::move(events_->accepted.front());
        events_->accepted.pop_front();
        return connection;
    }
    void stop() { listener_.stop(); }
    int handshakesInProgress() const { return listener_.handshakesInProgress(); }
    int keyRejections() {
        std::lock_guard lock(events_->mutex);
        return events_->keyRejections;
    }
    // Connections handed over so far and not yet taken.
    std::size_t acceptedCount() {
        std::lock_guard lock(events_->mutex);
        return events_->accepted.size();
    }
    // A failure also ends the wait, so a listener that never started does not cost ten seconds,
    // but only a cancellation gives true.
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
        int keyRejections = 0;
        std::deque<std::unique_ptr<TlsConnection>> accepted;
    };

    static TlsListenerCallbacks callbacks(const std::shared_ptr<Events>& events) {
        // Each callback goes through this step: lock, change one field, wake the waiters. The
        // lambda holds its own shared pointer, so the record lives as long as any callback does.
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
            .keyRejected = [update] { update([](Events& e) { ++e.keyRejections; }); },
        };
    }

    // Must stay declared before listener_: members are initialised in this order, and the
    // listener's callbacks are built from this pointer.
    std::shared_ptr<Events> events_;
    TlsListener listener_;
};

// A bare TCP listener on loopback, so the server end's handshake is the test's own to run.
class PlainListener {
public:
    PlainListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address still has port 0 at bind, so getsockname is needed to learn the port the
        // kernel chose. If a step fails, port_ stays 0, which is how a caller can tell.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~PlainListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    PlainListener(const PlainListener&) = delete;
    PlainListener& operator=(const PlainListener&) = delete;

    std::uint16_t port() const { return port_; }
    // The server end of the next connection, its handshake not yet run.
    std::unique_ptr<TlsConnection> next(const TlsPskParameters& parameters) {
        // Blocks without a time limit until a peer has connected, so connect the peer first or
        // from another thread. Null stands for a failed accept as well as a failed adopt.
        const int accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) return nullptr;
        auto connection = TlsConnection::adopt(accepted, TlsRole::server, parameters);
        return connection ? std::move(*connection) : nullptr;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace quorvel::testing
