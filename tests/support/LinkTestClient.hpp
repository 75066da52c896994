#pragma once
// The phone's end of the link, for tests of the computer's end: connects over TLS with a
// pairing code, sends any message, any JSON text as a frame, or raw bytes, and reads replies.
// Built on the protocol module's client side, so it speaks exactly what the phone app speaks.
//
//     auto client = LinkTestClient::connect(port, code);
//     client->send(PhoneLinkMessage::hello("Test Phone"));
//     PhoneLinkMessage welcome = client->expect(PhoneLinkMessage::Kind::welcome);
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkMessage.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

class LinkTestClient {
public:
    // Connects to host:port with the key of `code` (the grouped form) and finishes the client
    // handshake within `timeoutSeconds`. Throws PhoneLinkError (`connection` with isTls() when
    // the computer refuses the code, `timedOut`, `closed`).
    static std::unique_ptr<LinkTestClient> connect(std::uint16_t port, std::string_view code,
                                                   double timeoutSeconds = 10, const std::string& host = "127.0.0.1");

    void send(const PhoneLinkMessage& message) { connection_.send(message); }
    // Any text as one frame, the length taken from the text (for malformed messages).
    void sendFrame(std::string_view text);
    // A length header of any value followed by `body`, which need not match it.
    void sendFrame(std::uint32_t length, std::string_view body);
    void sendRaw(std::span<const std::uint8_t> bytes) { connection_.sendRaw(bytes); }
    void sendRaw(std::string_view bytes);

    PhoneLinkMessage receive() { return connection_.receive(); }
    PhoneLinkMessage expect(PhoneLinkMessage::Kind kind) { return connection_.expect(kind); }
    std::vector<std::uint8_t> receiveUpTo(std::size_t maximum) { return connection_.receiveUpTo(maximum); }
    std::vector<std::uint8_t> receiveExactly(std::int64_t count) { return connection_.receiveExactly(count); }

    // Drops the connection without a goodbye.
    void cancel() { connection_.cancel(); }
    PhoneLinkConnection& connection() { return connection_; }

    explicit LinkTestClient(std::unique_ptr<PhoneLinkTransport> transport) : connection_(std::move(transport)) {}

private:
    PhoneLinkConnection connection_;
};

}  // namespace quorvel::testing
