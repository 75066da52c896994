// TlsContext: OpenSSL settings and the pre-shared-key callbacks of both ends.
#include "platform/net/detail/TlsContext.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstring>

namespace quorvel::net::detail {

namespace {

const TlsContext* contextOf(SSL* ssl) {
    return static_cast<const TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

// Hands out the key only for our identity; any other identity gets no key, so the handshake
// ends with an alert (there is no certificate to fall back on).
unsigned int serverKey(SSL* ssl, const char* identity, unsigned char* key, unsigned int maxKeyLength) {
    // The peer speaks our kind of TLS and names an identity: from here a failed handshake is a
    // wrong key (or identity), which the computer reports, unlike a port scan.
    if (auto* offered = static_cast<bool*>(SSL_get_app_data(ssl))) *offered = true;
    const TlsContext* context = contextOf(ssl);
    if (context == nullptr || identity == nullptr) return 0;
    const TlsPskParameters& parameters = context->parameters();
    if (parameters.identity != identity) return 0;
    if (maxKeyLength < parameters.preSharedKey.size()) return 0;
    std::memcpy(key, parameters.preSharedKey.data(), parameters.preSharedKey.size());
    return static_cast<unsigned int>(parameters.preSharedKey.size());
}

unsigned int clientKey(SSL* ssl, const char* /*hint*/, char* identity, unsigned int maxIdentityLength,
                       unsigned char* key, unsigned int maxKeyLength) {
    const TlsContext* context = contextOf(ssl);
    if (context == nullptr) return 0;
    const TlsPskParameters& parameters = context->parameters();
    // The identity is written with its terminating NUL.
    if (parameters.identity.size() + 1 > maxIdentityLength) return 0;
    if (maxKeyLength < parameters.preSharedKey.size()) return 0;
    std::memcpy(identity, parameters.identity.c_str(), parameters.identity.size() + 1);
    std::memcpy(key, parameters.preSharedKey.data(), parameters.preSharedKey.size());
    return static_cast<unsigned int>(parameters.preSharedKey.size());
}

}  // namespace

std::string takeOpenSslErrors() {
    std::string text;
    while (unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty()) text += "; ";
        text += line;
    }
    return text;
}

TlsContext::TlsContext(TlsRole role, const TlsPskParameters& parameters) : role_(role), parameters_(parameters) {}

TlsContext::~TlsContext() {
    if (context_ != nullptr) SSL_CTX_free(context_);
    OPENSSL_cleanse(parameters_.preSharedKey.data(), parameters_.preSharedKey.size());
}

NetResult<std::shared_ptr<const TlsContext>> TlsContext::make(TlsRole role, const TlsPskParameters& parameters) {
    std::shared_ptr<TlsContext> context(new TlsContext(role, parameters));
    ERR_clear_error();
    auto refused = [](const char* what) {
        std::string detail = takeOpenSslErrors();
        return NetError{NetErrorKind::tls, std::string(what) + (detail.empty() ? "" : ": " + detail)};
    };
    SSL_CTX* ctx = SSL_CTX_new(role == TlsRole::server ? TLS_server_method() : TLS_client_method());
    if (ctx == nullptr) return refused("cannot make a TLS context");
    context->context_ = ctx;
    const int maximum = parameters.maximumVersion == TlsVersion::tls1_3 ? TLS1_3_VERSION : TLS1_2_VERSION;
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 || SSL_CTX_set_max_proto_version(ctx, maximum) != 1)
        return refused("cannot limit the TLS versions");
    if (SSL_CTX_set_ciphersuites(ctx, parameters.tls13CipherSuites.c_str()) != 1)
        return refused("TLS 1.3 suites refused");
    if (SSL_CTX_set_cipher_list(ctx, parameters.tls12CipherList.c_str()) != 1)
        return refused("TLS 1.2 suites refused");
    // Every connection proves the key afresh: no tickets, no resumed sessions. The default
    // TLS 1.3 mode stays psk_dhe_ke only (SSL_OP_ALLOW_NO_DHE_KEX is not set).
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    if (role == TlsRole::server) {
        SSL_CTX_set_num_tickets(ctx, 0);
        SSL_CTX_set_psk_server_callback(ctx, serverKey);
    } else {
        SSL_CTX_set_psk_client_callback(ctx, clientKey);
    }
    SSL_CTX_set_app_data(ctx, context.get());
    return std::shared_ptr<const TlsContext>(std::move(context));
}

}  // namespace quorvel::net::detail
