#pragma once
// POSIX socket steps shared by the listener and the connections.
#include "platform/net/NetResult.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::net::detail {

enum class SocketWait { ready, timedOut, failed };

// Waits until `fd` is ready for `events` (POLLIN / POLLOUT), a hang-up or an error counting as
// ready so the next call reports it; no deadline waits for ever. `failed` leaves errno set.
SocketWait waitForSocket(int fd, short events, std::optional<std::chrono::steady_clock::time_point> deadline);

// strerror_r's text for an errno value.
std::string errnoText(int error);

// Non-blocking, close-on-exec, SO_KEEPALIVE on with TCP_KEEPIDLE `keepaliveIdleSeconds`,
// TCP_NODELAY on.
NetResult<void> prepareConnectedSocket(int fd, int keepaliveIdleSeconds);

// A connected TCP socket to `host`:`port`, trying each address in turn until `deadline`.
NetResult<int> connectTcp(const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline);

// A listening TCP socket with its port. An empty `host` binds the IPv6 wildcard with
// IPV6_V6ONLY off (IPv4 and IPv6), or the IPv4 wildcard where the kernel has no IPv6;
// otherwise the numeric address given. Port 0 takes any free port.
struct ListeningSocket {
    int fd = -1;
    std::uint16_t port = 0;
};
NetResult<ListeningSocket> listenTcp(const std::string& host, std::uint16_t port);

}  // namespace quorvel::net::detail
