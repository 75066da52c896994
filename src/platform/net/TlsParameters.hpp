#pragma once
// The settings of a TLS-over-TCP link that is secured by one pre-shared key and no
// certificate. The same record configures both ends: a listener's accepted connections act as
// servers, `TlsConnection::connect` acts as a client.
//
// Server rules: the key is handed out only for `identity`; a client that names another
// identity, or proves another key, fails the handshake with an alert. TLS 1.3 runs the PSK
// with an ephemeral (EC)DHE exchange, so traffic recorded today stays secret if the key leaks
// later; TLS 1.2 offers only the suite in `tls12CipherList`.
#include <array>
#include <cstdint>
#include <string>

namespace quorvel {

enum class TlsVersion { tls1_2, tls1_3 };

struct TlsPskParameters {
    // Made from the pairing code each time the parameters are built; never written anywhere.
    std::array<std::uint8_t, 32> preSharedKey{};
    std::string identity;
    // OpenSSL names: TLS_AES_128_GCM_SHA256 for TLS 1.3, PSK-AES128-GCM-SHA256 (0x00A8) for 1.2.
    std::string tls13CipherSuites = "TLS_AES_128_GCM_SHA256";
    std::string tls12CipherList = "PSK-AES128-GCM-SHA256";
    // The newest version offered; the oldest is always TLS 1.2. Tests lower it to force 1.2.
    TlsVersion maximumVersion = TlsVersion::tls1_3;
    // TCP keepalive (SO_KEEPALIVE with TCP_KEEPIDLE) on every connection.
    int keepaliveIdleSeconds = 15;
    // How long an outgoing TCP connect may take.
    double connectTimeoutSeconds = 10;
};

}  // namespace quorvel
