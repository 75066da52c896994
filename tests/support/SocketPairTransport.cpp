/*
 * Carries link bytes over one end of a Unix socket pair, with sends and receives that retry after
 * signals and report failures as results. One atomic flag, set by cancel, ties the threads
 * together: send and receive test it before each system call. The descriptor stays open until
 * destruction.
 */
#include "support/SocketPairTransport.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel::testing {

std::pair<std::unique_ptr<SocketPairTransport>, int> SocketPairTransport::make() {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {nullptr, -1};
    return {std::make_unique<SocketPairTransport>(fds[0]), fds[1]};
}

SocketPairTransport::~SocketPairTransport() { ::close(fd_); }

NetResult<void> SocketPairTransport::send(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (cancelled_.load()) return NetError{NetErrorKind::closed, "the connection was cancelled"};
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would kill the test process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return NetError{NetErrorKind::other, std::strerror(errno)};
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return {};
}

NetResult<TlsConnection::Received> SocketPairTransport::receive(std::span<std::uint8_t> buffer,
                                                                std::optional<std::chrono::milliseconds> timeout) {
    ++reads_;
    for (;;) {
        if (cancelled_.load()) return NetError{NetErrorKind::closed, "the connection was cancelled"};
        if (timeout) {
            pollfd entry{fd_, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(timeout->count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return NetError{NetErrorKind::timedOut, "the peer sent nothing in time"};
        }
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return NetError{NetErrorKind::other, std::strerror(errno)};
        // The shutdown in cancel also makes recv return 0, so the flag tells it apart from the
        // peer closing.
        if (got == 0 && cancelled_.load()) return NetError{NetErrorKind::closed, "the connection was cancelled"};
        return TlsConnection::Received{static_cast<std::size_t>(got), got == 0};
    }
}

void SocketPairTransport::cancel() {
    // The shutdown wakes a blocked poll or recv. Closing here instead could let the descriptor
    // number be reused under a running call.
    if (!cancelled_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace quorvel::testing
