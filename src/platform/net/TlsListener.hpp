#pragma once
// A TCP listener whose accepted connections are the server ends of PSK TLS links.
//
// `start` returns at once; the listener binds, reads its port back and accepts on a thread of
// its own, and reports through the callbacks on that thread: `ready` with the port, or
// `failed` with an error text; then `newConnection` for each peer that completed the TLS
// handshake, and `keyRejected` for each that failed on the key itself; `cancelled` once after
// `stop`. No callback runs after `cancelled` or `failed`.
//
// Handshakes run on the listener's own thread, all at once in one poll loop, so a peer that
// never finishes costs a descriptor and a little memory but no thread; and there are at most
// `TlsListenerLimits::handshakes` of them. A new connection beyond that evicts one still in
// its handshake: one whose peer has sent nothing first, then one of the address holding the
// most places, then the oldest; and one peer address never holds more than `perPeer` of the
// places (a new one of that address evicts one of the address's own), so strangers holding
// connections open cannot keep the phone out. A peer that hung up before the listener took
// its connection costs no TLS set-up at all. Peers that fail for any other reason (a port scan, a
// connection closed at once, text that is not TLS, the deadline) are dropped without a report.
//
// `stop` closes the socket for new connections and returns without waiting for the thread,
// so it may be called from any thread, a callback included. Callbacks can still be running
// when `stop` returns, up to `cancelled`: they must capture only what stays valid (shared or
// weak pointers, a queue that hands the work to the main thread). Connections already handed
// out are their receiver's and are not touched by `stop`.
#include "platform/net/TlsConnection.hpp"
#include "platform/net/TlsParameters.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorvel {

struct TlsListenerCallbacks {
    std::function<void(std::uint16_t port)> ready;
    std::function<void(const std::string& error)> failed;
    std::function<void()> cancelled;
    // Handshake done: the connection is established.
    std::function<void(std::unique_ptr<TlsConnection>)> newConnection;
    // A peer named a pre-shared-key identity and then failed the handshake: another pairing
    // code, or another identity.
    std::function<void()> keyRejected;
};

struct TlsListenerLimits {
    // Connections in their handshake at once.
    int handshakes = 8;
    // Of those, the most one peer address may hold.
    int perPeer = 4;
    // How long a handshake may take.
    std::chrono::milliseconds handshakeTimeout{20'000};
};

class TlsListener {
public:
    // `bindAddress` empty: every interface, IPv4 and IPv6 (see detail/Sockets.hpp); otherwise
    // a numeric address ("127.0.0.1", "::1"). Port 0 takes any free port.
    TlsListener(TlsPskParameters parameters, TlsListenerCallbacks callbacks, std::string bindAddress = {},
                std::uint16_t port = 0, TlsListenerLimits limits = {});
    // Stops, and waits for the listener's thread to end, which it does at once: its loop
    // wakes on the stop, and its reports only hand events on. So no handshake state or TLS
    // context of the listener outlives it. (Destroyed from inside one of its own reports, it
    // cannot wait for itself and lets its thread end alone.)
    ~TlsListener();
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    // Once; a second call does nothing.
    void start();
    // Idempotent; before `start` it only prevents the start.
    void stop();
    // Connections accepted and still in their handshake (any thread may ask). A report of
    // the handshake's outcome is made before the count drops.
    int handshakesInProgress() const;

    class State;

private:
    std::shared_ptr<State> state_;
    TlsPskParameters parameters_;
    std::string bindAddress_;
    std::uint16_t port_;
    TlsListenerLimits limits_;
    bool started_ = false;
    std::thread thread_;
};

}  // namespace quorvel
