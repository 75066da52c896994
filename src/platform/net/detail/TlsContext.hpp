#pragma once
// The OpenSSL context shared by the connections of one role and one set of parameters: the
// protocol versions, the suites, no certificate, no session tickets, and the PSK callbacks.
#include "platform/net/NetResult.hpp"
#include "platform/net/TlsConnection.hpp"
#include "platform/net/TlsParameters.hpp"

#include <memory>
#include <string>

struct ssl_ctx_st;

namespace quorvel::net::detail {

class TlsContext {
public:
    // Errors: `tls` with OpenSSL's text when it refuses a setting.
    static NetResult<std::shared_ptr<const TlsContext>> make(TlsRole role, const TlsPskParameters& parameters);
    // Wipes the key.
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* native() const { return context_; }
    TlsRole role() const { return role_; }
    const TlsPskParameters& parameters() const { return parameters_; }

private:
    TlsContext(TlsRole role, const TlsPskParameters& parameters);

    TlsRole role_;
    TlsPskParameters parameters_;
    ssl_ctx_st* context_ = nullptr;
};

// OpenSSL's error queue as one line ("error:0A000419:SSL routines::tlsv1 alert ..."), emptied.
std::string takeOpenSslErrors();

}  // namespace quorvel::net::detail
