/*
 * Adapts a TlsConnection to the PhoneLinkTransport interface by forwarding every call unchanged,
 * so results, timeouts and thread rules are the connection's own.
 */
#include "link/PhoneLinkTransport.hpp"

#include <utility>

namespace quorvel {

namespace {

class TlsTransport final : public PhoneLinkTransport {
public:
    // Takes sole ownership; the pointer must not be null, since the methods dereference it without
    // a test.
    explicit TlsTransport(std::unique_ptr<TlsConnection> connection) : connection_(std::move(connection)) {}

    NetResult<void> handshake(std::chrono::milliseconds timeout) override { return connection_->handshake(timeout); }
    NetResult<void> send(std::span<const std::uint8_t> bytes) override { return connection_->send(bytes); }
    NetResult<TlsConnection::Received> receive(std::span<std::uint8_t> buffer,
                                               std::optional<std::chrono::milliseconds> timeout) override {
        return connection_->receive(buffer, timeout);
    }
    // Forwarded without a lock, so cancelling while another thread waits in `receive` relies on
    // the connection's own thread rules.
    void cancel() override { connection_->cancel(); }
    bool isCancelled() const override { return connection_->isCancelled(); }

private:
    std::unique_ptr<TlsConnection> connection_;
};

}  // namespace

std::unique_ptr<PhoneLinkTransport> makeTlsTransport(std::unique_ptr<TlsConnection> connection) {
    return std::make_unique<TlsTransport>(std::move(connection));
}

}  // namespace quorvel
