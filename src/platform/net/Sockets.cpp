// POSIX socket steps shared by TlsListener and TlsConnection.
#include "platform/net/detail/Sockets.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace quorvel::net::detail {

using Clock = std::chrono::steady_clock;

namespace {

NetError systemError(const std::string& what, int error) {
    return {NetErrorKind::other, what + ": " + errnoText(error)};
}

// Lets a unique_ptr own the whole getaddrinfo chain: freeaddrinfo frees the linked nodes too, so
// the returns inside connectTcp's loop need no cleanup of their own.
struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

std::string errnoText(int error) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in `buffer`.
    return strerror_r(error, buffer, sizeof buffer);
}

// Any positive poll result counts as ready, including POLLERR and POLLHUP, so the caller learns of
// a socket error from its next call. On `failed`, errno still holds poll's error and must be read
// before another call changes it. Without a deadline the wait has no end of its own.
SocketWait waitForSocket(int fd, short events, std::optional<Clock::time_point> deadline) {
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            // Rounds up so that a wait never ends early: with 0.4 ms left, ceil gives 1 and poll
            // sleeps once more, where truncation would give 0 and report a time-out too soon.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) return SocketWait::timedOut;
            // The cap keeps the value within an int. A deadline 150 s away is waited for in turns
            // of about 60, 60 and 30 s.
            timeoutMs = static_cast<int>(std::min<long long>(left, 60'000));
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready > 0) return SocketWait::ready;
        if (ready < 0 && errno != EINTR) return SocketWait::failed;
        // Timed out or interrupted: the loop re-reads the clock, so the deadline is never
        // reported before it has passed.
    }
}

// On failure the descriptor stays open and still belongs to the caller.
NetResult<void> prepareConnectedSocket(int fd, int keepaliveIdleSeconds) {
    // The present flags are read first because F_SETFL replaces the whole set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return systemError("fcntl", errno);
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) return systemError("fcntl", errno);
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) < 0) return systemError("SO_KEEPALIVE", errno);
    // Each send is one whole message; holding it back for the peer's delayed ACK (Nagle)
    // costs up to 40 ms per request and reply.
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0) return systemError("TCP_NODELAY", errno);
    if (::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepaliveIdleSeconds, sizeof keepaliveIdleSeconds) < 0)
        return systemError("TCP_KEEPIDLE", errno);
    return {};
}

// Tries the resolved addresses in order under one shared deadline and returns the first connected
// descriptor, which the caller must then close. When none connects, the error of the last attempt
// is returned.
NetResult<int> connectTcp(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // No AI_ADDRCONFIG: it hides ::1 on hosts whose only IPv6 address is the loopback.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0)
        return NetError{NetErrorKind::other, host + ": " + gai_strerror(status)};
    std::unique_ptr<addrinfo, AddressListDeleter> list(found);
    NetError last{NetErrorKind::other, host + ": no address"};
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address->ai_protocol);
        if (fd < 0) {
            last = systemError("socket", errno);
            continue;
        }
        // A non-blocking connect may finish at once; otherwise EINPROGRESS means that it goes on
        // in the background and poll will report its end.
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) return fd;
        if (errno != EINPROGRESS) {
            last = systemError("connect", errno);
            ::close(fd);
            continue;
        }
        const SocketWait waited = waitForSocket(fd, POLLOUT, deadline);
        if (waited == SocketWait::timedOut) {
            ::close(fd);
            // The deadline covers the whole list, so no time is left for another address and the
            // loop ends here.
            return NetError{NetErrorKind::timedOut, "connecting to " + host + " timed out"};
        }
        // Writable means only that the attempt is over. SO_ERROR tells how it ended: if ::1
        // refuses, poll reports ready, SO_ERROR yields ECONNREFUSED, and the loop goes on to the
        // next address, such as 127.0.0.1.
        int error = waited == SocketWait::failed ? errno : 0;
        socklen_t length = sizeof error;
        if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
        if (error == 0) return fd;
        last = systemError("connect", error);
        ::close(fd);
    }
    return last;
}

// Opens one listening socket on the first candidate that works. `host` must be a numeric address
// or empty; names are not looked up. The caller owns the returned descriptor.
NetResult<ListeningSocket> listenTcp(const std::string& host, std::uint16_t port) {
    // Candidate addresses in order of preference.
    sockaddr_storage candidates[2]{};
    // bind needs the exact size of each address family's structure, so it is kept beside the
    // address.
    socklen_t lengths[2]{};
    int count = 0;
    auto addIPv6 = [&](const in6_addr& address) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&candidates[count]);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = address;
        v6->sin6_port = htons(port);
        lengths[count++] = sizeof(sockaddr_in6);
    };
    auto addIPv4 = [&](in_addr address) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&candidates[count]);
        v4->sin_family = AF_INET;
        v4->sin_addr = address;
        v4->sin_port = htons(port);
        lengths[count++] = sizeof(sockaddr_in);
    };
    // An empty host means all interfaces. The IPv6 wildcard comes first because it can serve both
    // families; the IPv4 one is the fallback for a host without IPv6.
    if (host.empty()) {
        addIPv6(in6addr_any);
        addIPv4(in_addr{htonl(INADDR_ANY)});
    } else {
        in6_addr v6{};
        in_addr v4{};
        if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
            addIPv6(v6);
        } else if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
            addIPv4(v4);
        } else {
            return NetError{NetErrorKind::other, "not a numeric address: " + host};
        }
    }
    NetError last{NetErrorKind::other, "no address to listen on"};
    for (int i = 0; i < count; ++i) {
        const int family = candidates[i].ss_family;
        const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            last = systemError("socket", errno);
            continue;
        }
        const int on = 1;
        const int off = 0;
        bool ok = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
        // With V6ONLY off, a socket on :: also accepts IPv4 peers, as mapped addresses, whatever
        // the system default is.
        if (ok && family == AF_INET6) ok = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0;
        // Each step runs only if the ones before it succeeded, so errno below belongs to the step
        // that failed.
        ok = ok && ::bind(fd, reinterpret_cast<const sockaddr*>(&candidates[i]), lengths[i]) == 0;
        ok = ok && ::listen(fd, SOMAXCONN) == 0;
        sockaddr_storage bound{};
        socklen_t boundLength = sizeof bound;
        // Port 0 asks the kernel to choose a port, so the real number has to be read back from the
        // bound socket.
        ok = ok && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0;
        if (!ok) {
            // errno is saved before close, which could overwrite it.
            last = systemError("listen", errno);
            ::close(fd);
            continue;
        }
        const std::uint16_t boundPort = family == AF_INET6
                                            ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                                            : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
        return ListeningSocket{fd, boundPort};
    }
    return last;
}

}  // namespace quorvel::net::detail
