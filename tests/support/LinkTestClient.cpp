/*
 * Opens a TLS connection keyed by the pairing code, wraps it as a transport and runs the link's
 * opening exchange, so a caller only gets a client once it can trade messages. The frame helpers
 * then write hand-made bytes straight to that connection, beneath the message layer.
 */
#include "support/LinkTestClient.hpp"

#include "link/PhoneLinkError.hpp"
#include "link/PhoneLinkParameters.hpp"
#include "platform/net/TlsConnection.hpp"

namespace quorvel::testing {

std::unique_ptr<LinkTestClient> LinkTestClient::connect(std::uint16_t port, std::string_view code,
                                                        double timeoutSeconds, const std::string& host) {
    TlsPskParameters parameters = phoneLinkParameters(code);
    parameters.connectTimeoutSeconds = timeoutSeconds;
    auto connection = TlsConnection::connect(host, port, parameters);
    if (!connection) {
        // Only the timeout gets its own error; other connect failures keep their network error
        // inside a connection error.
        if (connection.error().kind == NetErrorKind::timedOut) throw PhoneLinkError::timedOut();
        throw PhoneLinkError::connection(connection.error());
    }
    auto client = std::make_unique<LinkTestClient>(makeTlsTransport(std::move(*connection)));
    client->connection_.open(timeoutSeconds);
    return client;
}

void LinkTestClient::sendFrame(std::string_view text) { sendFrame(static_cast<std::uint32_t>(text.size()), text); }

void LinkTestClient::sendFrame(std::uint32_t length, std::string_view body) {
    std::string frame;
    // The length goes out high byte first: 258 gives 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    frame.append(body);
    sendRaw(frame);
}

void LinkTestClient::sendRaw(std::string_view bytes) {
    connection_.sendRaw(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace quorvel::testing
