#pragma once
// A PhoneLinkTransport over one end of a Unix socket pair, with no handshake: framing tests write
// exact bytes at the other end and look at what stays unread.
#include "link/PhoneLinkTransport.hpp"

#include <atomic>
#include <memory>
#include <utility>

namespace quorvel::testing {

class SocketPairTransport final : public PhoneLinkTransport {
public:
    // The transport (owning one end) and the other end's descriptor, which the caller closes.
    static std::pair<std::unique_ptr<SocketPairTransport>, int> make();

    explicit SocketPairTransport(int fd) : fd_(fd) {}
    ~SocketPairTransport() override;

    NetResult<void> handshake(std::chrono::milliseconds) override { return {}; }
    NetResult<void> send(std::span<const std::uint8_t> bytes) override;
    NetResult<TlsConnection::Received> receive(std::span<std::uint8_t> buffer,
                                               std::optional<std::chrono::milliseconds> timeout) override;
    void cancel() override;
    bool isCancelled() const override { return cancelled_.load(); }

    // For reading what the connection left unread; never read while an operation runs.
    int fd() const { return fd_; }
    // How many receive calls reached the transport.
    int reads() const { return reads_.load(); }

private:
    int fd_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> reads_{0};
};

}  // namespace quorvel::testing
