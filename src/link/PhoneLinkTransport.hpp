#pragma once
// The byte stream under a PhoneLinkConnection: in the program a TlsConnection (server end for the
// link server, client end for the test client); in framing tests a plain socket, so frames can
// be checked byte for byte. Same contract as TlsConnection: one caller at a time for
// `handshake`, `send` and `receive`; `cancel` from any thread, after which a pending or later
// operation ends as NetErrorKind::closed.
#include "platform/net/NetResult.hpp"
#include "platform/net/TlsConnection.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace quorvel {

class PhoneLinkTransport {
public:
    virtual ~PhoneLinkTransport() = default;

    // Brings the stream up (the TLS handshake) or fails by `timeout`; a transport that needs
    // no handshake succeeds at once.
    virtual NetResult<void> handshake(std::chrono::milliseconds timeout) = 0;
    // Writes all of `bytes`.
    virtual NetResult<void> send(std::span<const std::uint8_t> bytes) = 0;
    // One read of 1 to `buffer.size()` bytes (never 0), or the end of the stream; `timedOut`
    // when nothing came within `timeout` (none: no deadline).
    virtual NetResult<TlsConnection::Received> receive(std::span<std::uint8_t> buffer,
                                                       std::optional<std::chrono::milliseconds> timeout) = 0;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

// The transport over one TLS connection.
std::unique_ptr<PhoneLinkTransport> makeTlsTransport(std::unique_ptr<TlsConnection> connection);

}  // namespace quorvel
