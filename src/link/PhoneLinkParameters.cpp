/*
 * Turns a pairing code into the link's TLS settings; the code's exact bytes key the derivation, so
 * other case or grouping gives another key.
 */
#include "link/PhoneLinkParameters.hpp"

#include "platform/net/Crypto.hpp"

namespace quorvel {

namespace {

// Borrows the text's memory without copying, so that text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::array<std::uint8_t, 32> phoneLinkPreSharedKey(std::string_view code) {
    return hmacSha256(bytesOf(code), bytesOf(phoneLinkPskLabel));
}

TlsPskParameters phoneLinkParameters(std::string_view code) {
    TlsPskParameters parameters;
    parameters.preSharedKey = phoneLinkPreSharedKey(code);
    parameters.identity = std::string(phoneLinkPskIdentity);
    // TLS 1.3 suites name no key exchange, so 1.2 needs its own PSK entry.
    parameters.tls13CipherSuites = "TLS_AES_128_GCM_SHA256";
    parameters.tls12CipherList = "PSK-AES128-GCM-SHA256";
    parameters.maximumVersion = TlsVersion::tls1_3;
    parameters.keepaliveIdleSeconds = 15;
    parameters.connectTimeoutSeconds = 10;
    return parameters;
}

}  // namespace quorvel
