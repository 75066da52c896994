#pragma once
// The link server's listener as a seam: the program's listener is a TlsListener (PSK TLS on
// TCP), tests script one whose events they fire on demand.
//
// Threads: events may come from any thread, `start` excepted (it never reports from inside),
// until `cancelled` or `failed`; the receiver hands them to its own thread. `stop` returns
// without waiting.
#include "link/PhoneLinkTransport.hpp"
#include "platform/net/TlsListener.hpp"
#include "platform/net/TlsParameters.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvel {

struct PhoneLinkListenerEvents {
    std::function<void(std::uint16_t port)> ready;
    std::function<void(const std::string& error)> failed;
    std::function<void()> cancelled;
    // A peer whose handshake is done.
    std::function<void(std::unique_ptr<PhoneLinkTransport>)> newConnection;
    // A peer that failed the key check itself (another pairing code).
    std::function<void()> keyRejected;
};

class PhoneLinkListener {
public:
    virtual ~PhoneLinkListener() = default;
    virtual void start() = 0;
    // Idempotent.
    virtual void stop() = 0;
    // Connections still in their handshake (any thread may ask).
    virtual int handshakesInProgress() const = 0;
};

// Makes a listener for one pairing code's parameters; throws std::runtime_error with a
// readable description when none can be made.
using PhoneLinkListenerFactory =
    std::function<std::unique_ptr<PhoneLinkListener>(const TlsPskParameters& parameters, PhoneLinkListenerEvents events)>;

// Listeners on TlsListener, on any free port of `bindAddress` (empty: every interface), which
// run the handshakes themselves within `limits`.
PhoneLinkListenerFactory tlsListenerFactory(std::string bindAddress = {}, TlsListenerLimits limits = {});

}  // namespace quorvel
