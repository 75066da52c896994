#pragma once
// One TLS-over-TCP connection secured by a pre-shared key (TlsParameters.hpp): a socket that a
// TlsListener accepted (server end) or that `connect` opened (client end).
//
// Threads: one conversation at a time. `handshake`, `send` and `receive` are called by one
// thread at a time, each awaited before the next starts. `cancel` may be called from any
// thread at any moment; it shuts the socket down, so a pending or later operation ends as
// `closed`. The connection must outlive every thread that may still call `cancel`.
//
// Usage:
//     auto connection = TlsConnection::connect("127.0.0.1", port, parameters);
//     if (!connection) return report(connection.error());
//     if (auto done = (*connection)->handshake(std::chrono::seconds(20)); !done) ...
//     (*connection)->send(bytes);
//     auto received = (*connection)->receive(buffer);  // 1..buffer.size() bytes, or end of stream
//
// Errors: see NetErrorKind. A handshake that does not finish by its deadline cancels the
// connection and returns `timedOut`.
#include "platform/net/NetResult.hpp"
#include "platform/net/TlsParameters.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quorvel {

namespace net::detail {
class TlsContext;
}

enum class TlsRole { server, client };

class TlsConnection {
public:
    // The outcome of one read: between 1 and the buffer's size bytes, or none at the end of the
    // stream (the peer closed it, with or without a TLS close alert).
    struct Received {
        std::size_t count = 0;
        bool endOfStream = false;
    };

    // What the handshake agreed on.
    struct Session {
        TlsVersion version = TlsVersion::tls1_3;
        std::string cipher;  // OpenSSL's name of the suite
        // The key exchange mixed in a fresh (EC)DHE secret, not the pre-shared key alone.
        bool ephemeralKeyExchange = false;
    };

    // Takes over a connected TCP socket (closed on failure too): makes it non-blocking, turns
    // on keepalive with the parameters' idle time and sends without Nagle's delay. Errors: `other` (errno), `tls` when
    // OpenSSL refuses the parameters.
    static NetResult<std::unique_ptr<TlsConnection>> adopt(int socket, TlsRole role,
                                                           const TlsPskParameters& parameters);
    static NetResult<std::unique_ptr<TlsConnection>> adopt(int socket,
                                                           std::shared_ptr<const net::detail::TlsContext> context);
    // Opens a TCP connection to `host` (a name or a numeric IPv4/IPv6 address) within the
    // parameters' connect time-out and adopts it as the client end. Errors: `timedOut`, `other`.
    static NetResult<std::unique_ptr<TlsConnection>> connect(const std::string& host, std::uint16_t port,
                                                             const TlsPskParameters& parameters);

    // Sends a TLS close alert when the connection is established and not cancelled, then
    // closes the socket.
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // Runs the handshake until it completes, fails, or `timeout` has passed (then `timedOut`,
    // and the connection is cancelled). Succeeds at once when the handshake is already done.
    NetResult<void> handshake(std::chrono::milliseconds timeout);

    // One step of the handshake that never waits, for a caller that waits on many sockets at
    // once (the listener): `done`, or what the socket must become ready for before the next
    // step. A failure is final.
    enum class HandshakeStep { done, wantRead, wantWrite };
    NetResult<HandshakeStep> stepHandshake();
    // Server end: the peer got as far as naming a pre-shared-key identity, so a handshake that
    // fails afterwards failed on the key itself (another pairing code), not on a peer that
    // speaks no TLS or no PSK at all.
    bool peerOfferedKey() const;
    // The handshake has taken a first message from the peer (a peer that connected and said
    // nothing has not).
    bool handshakeBegun() const;
    // Writes all of `bytes`; returns when OpenSSL has handed them to the socket.
    NetResult<void> send(std::span<const std::uint8_t> bytes);
    // One read of between 1 and `buffer.size()` bytes (which must not be 0); waits until
    // `timeout` when one is given (then `timedOut`), else as long as it takes unless cancelled.
    NetResult<Received> receive(std::span<std::uint8_t> buffer,
                                std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Shuts the socket down in both directions; safe from any thread, idempotent.
    void cancel();

    bool isCancelled() const;
    // Valid after a successful handshake.
    Session session() const;
    // The socket, for reading its options; do not read or write through it.
    int nativeHandle() const;

private:
    class Impl;
    explicit TlsConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Frees the TLS library's state for the calling thread (its error queue, its random
// generators) now instead of when the thread exits: a detached thread that has served
// connections calls it before it reports its end, so nothing of it outlives that report.
void releaseThreadTlsState();

}  // namespace quorvel
