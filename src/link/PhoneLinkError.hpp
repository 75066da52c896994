#pragma once
// The link's failures, each with the sentence the phone app shows its user. The protocol module
// serves both ends of the link, so the sentences speak about "the Mac" from the phone's side;
// the computer's own status lines about the link are written elsewhere.
//
// Kinds, and where they come from:
//   connection          a network or TLS failure (networkError() tells which; see isTls())
//   remote              the peer sent "failure"; the payload is its sentence
//   closed              the stream ended, or the connection was cancelled
//   timedOut            the handshake did not finish by its deadline
//   protocolViolation   a bad frame length, a message that does not decode, an unexpected kind
//   noMac, localNetworkDenied   raised by the phone end only
#include "platform/net/NetResult.hpp"

#include <exception>
#include <optional>
#include <string>

namespace quorvel {

class PhoneLinkError : public std::exception {
public:
    enum class Kind { connection, remote, closed, timedOut, protocolViolation, noMac, localNetworkDenied };

    static PhoneLinkError connection(NetError error);
    static PhoneLinkError remote(std::string message);
    static PhoneLinkError closed();
    static PhoneLinkError timedOut();
    static PhoneLinkError protocolViolation();
    static PhoneLinkError noMac();
    static PhoneLinkError localNetworkDenied();

    Kind kind() const noexcept { return kind_; }
    // The transport's error of a `connection` failure.
    const std::optional<NetError>& networkError() const noexcept { return networkError_; }
    // A `connection` failure that TLS reported: in practice a peer holding another pairing code.
    bool isTls() const noexcept { return networkError_ && networkError_->kind == NetErrorKind::tls; }
    // The user-facing sentence (for `remote`, the peer's own text).
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    PhoneLinkError(Kind kind, std::string description, std::optional<NetError> networkError = std::nullopt);

    Kind kind_;
    std::string description_;
    std::optional<NetError> networkError_;
};

}  // namespace quorvel
