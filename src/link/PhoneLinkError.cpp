/*
 * Builds the link's errors, each factory pairing a kind with its sentence through the one private
 * constructor. Only connection passes a network error along, so for the other kinds networkError()
 * is empty and isTls() is false.
 */
#include "link/PhoneLinkError.hpp"

#include <utility>

namespace quorvel {

// Every sentence of the link's errors stands here, worded for the phone's user.
namespace {
constexpr const char* kWrongCode =
    "The Mac didn't accept the pairing code. Check the code in the iPhone Sync pane of Quorvel on your Mac.";
constexpr const char* kClosed = "The Mac closed the connection. It will continue next time.";
constexpr const char* kTimedOut = "The Mac stopped answering. It will continue next time.";
constexpr const char* kProtocolViolation =
    "The Mac answered with something unexpected. Update Quorvel on both devices.";
constexpr const char* kNoMac =
    "Can't see your Mac. Open Quorvel on the Mac with Receive from iPhone on, and keep Wi-Fi and Bluetooth on "
    "for both. On hotel or public Wi-Fi the two connect directly when they're near each other.";
constexpr const char* kLocalNetworkDenied =
    "Allow Quorvel in Settings \u203A Privacy & Security \u203A Local Network to sync with your Mac.";
}  // namespace

PhoneLinkError::PhoneLinkError(Kind kind, std::string description, std::optional<NetError> networkError)
    : kind_(kind), description_(std::move(description)), networkError_(std::move(networkError)) {}

PhoneLinkError PhoneLinkError::connection(NetError error) {
    // A TLS failure gets the pairing code sentence and leaves out the transport's text, which
    // stays readable through networkError(). Other failures show that text in the parentheses. The
    // sentence must be complete before the return below, which moves error away.
    std::string sentence = error.kind == NetErrorKind::tls
                               ? std::string(kWrongCode)
                               : "The connection to the Mac was lost (" + error.message + "). It will continue next time.";
    return PhoneLinkError(Kind::connection, std::move(sentence), std::move(error));
}

// The text is kept as given, even when empty; PhoneLinkConnection::expect puts a standard sentence
// in place of an empty one before it calls this.
PhoneLinkError PhoneLinkError::remote(std::string message) { return PhoneLinkError(Kind::remote, std::move(message)); }
PhoneLinkError PhoneLinkError::closed() { return PhoneLinkError(Kind::closed, kClosed); }
PhoneLinkError PhoneLinkError::timedOut() { return PhoneLinkError(Kind::timedOut, kTimedOut); }
PhoneLinkError PhoneLinkError::protocolViolation() { return PhoneLinkError(Kind::protocolViolation, kProtocolViolation); }
PhoneLinkError PhoneLinkError::noMac() { return PhoneLinkError(Kind::noMac, kNoMac); }
PhoneLinkError PhoneLinkError::localNetworkDenied() { return PhoneLinkError(Kind::localNetworkDenied, kLocalNetworkDenied); }

}  // namespace quorvel
