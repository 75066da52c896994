#pragma once
// A TCP listener whose accepted connections are the server ends of PSK TLS links.
//
// `start` returns at once; the listener binds, reads its port back and accepts on a thread of
// its own, and reports through the callbacks on that thread: `ready` with the port, or
// `failed` with an error text; then `newConnection` for each accepted socket (the handshake is
// the receiver's to run, so one slow peer never holds up the next); `cancelled` once after
// `stop`. No callback runs after `cancelled` or `failed`.
//
// `stop` closes the socket for new connections and returns without waiting for the thread,
// so it may be called from any thread, a callback included. Callbacks can still be running
// when `stop` returns, up to `cancelled`: they must capture only what stays valid (shared or
// weak pointers, a queue that hands the work to the main thread). Connections already handed
// out are their receiver's and are not touched by `stop`.
#include "platform/net/TlsConnection.hpp"
#include "platform/net/TlsParameters.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvel {

struct TlsListenerCallbacks {
    std::function<void(std::uint16_t port)> ready;
    std::function<void(const std::string& error)> failed;
    std::function<void()> cancelled;
    std::function<void(std::unique_ptr<TlsConnection>)> newConnection;
};

class TlsListener {
public:
    // `bindAddress` empty: every interface, IPv4 and IPv6 (see detail/Sockets.hpp); otherwise
    // a numeric address ("127.0.0.1", "::1"). Port 0 takes any free port.
    TlsListener(TlsPskParameters parameters, TlsListenerCallbacks callbacks, std::string bindAddress = {},
                std::uint16_t port = 0);
    // Stops (without waiting).
    ~TlsListener();
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    // Once; a second call does nothing.
    void start();
    // Idempotent; before `start` it only prevents the start.
    void stop();

    class State;

private:
    std::shared_ptr<State> state_;
    TlsPskParameters parameters_;
    std::string bindAddress_;
    std::uint16_t port_;
    bool started_ = false;
};

}  // namespace quorvel
