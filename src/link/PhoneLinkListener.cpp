/*
 * Adapts TlsListener to the PhoneLinkListener interface. Events travel from the TLS listener
 * through a translated set of callbacks, and a new connection is wrapped as a transport on the
 * way, so the receiver handles no TLS type.
 */
#include "link/PhoneLinkListener.hpp"


#include <utility>

namespace quorvel {

namespace {

class TlsPhoneLinkListener final : public PhoneLinkListener {
public:
    TlsPhoneLinkListener(const TlsPskParameters& parameters, PhoneLinkListenerEvents events, std::string bindAddress,
                       TlsListenerLimits limits)
        : listener_(parameters, callbacks(std::move(events)), std::move(bindAddress), 0, limits) {}

    void start() override { listener_.start(); }
    void stop() override { listener_.stop(); }
    int handshakesInProgress() const override { return listener_.handshakesInProgress(); }

private:
    static TlsListenerCallbacks callbacks(PhoneLinkListenerEvents events) {
        TlsListenerCallbacks result;
        result.ready = std::move(events.ready);
        result.failed = std::move(events.failed);
        result.cancelled = std::move(events.cancelled);
        result.keyRejected = std::move(events.keyRejected);
        // The one event that needs translating; the other four are handed over unchanged. It is
        // called without a test, so the receiver must set newConnection: calling an empty
        // std::function throws.
        result.newConnection = [newConnection = std::move(events.newConnection)](
                                   std::unique_ptr<TlsConnection> connection) {
            newConnection(makeTlsTransport(std::move(connection)));
        };
        return result;
    }

    TlsListener listener_;
};

}  // namespace

PhoneLinkListenerFactory tlsListenerFactory(std::string bindAddress, TlsListenerLimits limits) {
    // The address is copied into each listener, not moved, so one factory can make several, for
    // instance after a pairing code changes.
    return [bindAddress = std::move(bindAddress), limits](const TlsPskParameters& parameters,
                                                          PhoneLinkListenerEvents events) {
        return std::unique_ptr<PhoneLinkListener>(
            std::make_unique<TlsPhoneLinkListener>(parameters, std::move(events), bindAddress, limits));
    };
}

}  // namespace quorvel
