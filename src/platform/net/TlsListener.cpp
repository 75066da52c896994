#include "platform/net/TlsListener.hpp"

#include "platform/net/detail/Sockets.hpp"
#include "platform/net/detail/TlsContext.hpp"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace quorvel {

// Shared by the listener object and its thread; the thread's copy keeps it alive after the
// listener is gone.
class TlsListener::State {
public:
    explicit State(TlsListenerCallbacks reports) : callbacks(std::move(reports)) {
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) wakeError = errno;
    }
    ~State() {
        if (wake >= 0) ::close(wake);
    }

    void requestStop() {
        if (stopping.exchange(true)) return;
        if (wake >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
        }
    }

    void run(const NetResult<std::shared_ptr<const net::detail::TlsContext>>& context, const std::string& address,
             std::uint16_t port, const TlsListenerLimits& limits) {
        if (!context) return finish(context.error().message);
        if (wake < 0) return finish("eventfd: " + net::detail::errnoText(wakeError));
        auto socket = net::detail::listenTcp(address, port);
        if (!socket) return finish(socket.error().message);
        // Non-blocking, so a batch of accepts ends when the queue is empty.
        const int flags = ::fcntl(socket->fd, F_GETFL);
        if (flags < 0 || ::fcntl(socket->fd, F_SETFL, flags | O_NONBLOCK) < 0)
            return finish("fcntl: " + net::detail::errnoText(errno), socket->fd);
        if (!stopping.load() && callbacks.ready) callbacks.ready(socket->port);
        std::vector<pollfd> entries;
        while (!stopping.load()) {
            entries.clear();
            entries.push_back({socket->fd, POLLIN, 0});
            entries.push_back({wake, POLLIN, 0});
            for (const Pending& entry : pending) entries.push_back({entry.connection->nativeHandle(), entry.events, 0});
            if (::poll(entries.data(), entries.size(), pollTimeout()) < 0) {
                if (errno == EINTR) continue;
                return finish("poll: " + net::detail::errnoText(errno), socket->fd);
            }
            if (stopping.load()) break;
            if ((entries[0].revents & (POLLERR | POLLNVAL)) != 0) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(socket->fd, SOL_SOCKET, SO_ERROR, &error, &length);
                return finish("listen: " + net::detail::errnoText(error != 0 ? error : EIO), socket->fd);
            }
            advanceHandshakes(entries);
            if ((entries[0].revents & POLLIN) == 0) continue;
            // Everything waiting is taken at once: a flood of connections queues up in the
            // kernel ahead of the phone's, so each costs as little as it can.
            for (int taken = 0; taken < kAcceptBatch; ++taken) {
                sockaddr_storage peer{};
                socklen_t peerLength = sizeof peer;
                const int accepted = ::accept4(socket->fd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                               SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (accepted < 0) {
                    const int error = errno;
                    if (error == EAGAIN || error == EWOULDBLOCK) break;
                    if (transientAcceptError(error)) {
                        // Out of descriptors or memory: this moment only. Pause so a full table
                        // does not spin the loop, then accept again.
                        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        break;
                    }
                    return finish("accept: " + net::detail::errnoText(error), socket->fd);
                }
                // A peer that already hung up (a port scan) costs no TLS set-up.
                if (hungUp(accepted)) {
                    ::close(accepted);
                    continue;
                }
                // A socket that cannot be set up is one peer's loss, not the listener's.
                if (auto connection = TlsConnection::adopt(accepted, *context))
                    admit(std::move(*connection), peerAddress(peer), limits);
            }
        }
        finish("", socket->fd);
    }

    int handshakesInProgress() const { return inHandshake.load(); }

    TlsListenerCallbacks callbacks;
    std::atomic<bool> stopping{false};
    int wake = -1;
    int wakeError = 0;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kAcceptBatch = 64;

    // The peer closed or reset the connection before saying anything.
    static bool hungUp(int fd) {
        char byte;
        const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 0) return true;
        return peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }

    struct Pending {
        std::unique_ptr<TlsConnection> connection;
        std::string peer;
        Clock::time_point deadline;
        short events = POLLIN;
    };

    // The peer's address without its port, IPv4 in its IPv6-mapped form, so the two spellings
    // of one host count as one.
    static std::string peerAddress(const sockaddr_storage& peer) {
        std::uint8_t bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
        if (peer.ss_family == AF_INET6) {
            std::memcpy(bytes, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, 16);
        } else if (peer.ss_family == AF_INET) {
            std::memcpy(bytes + 12, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, 4);
        }
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }

    // Milliseconds until the earliest handshake deadline; none while no handshake runs.
    int pollTimeout() const {
        if (pending.empty()) return -1;
        Clock::time_point earliest = pending.front().deadline;
        for (const Pending& entry : pending) earliest = std::min(earliest, entry.deadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }

    // Takes one step of the handshake; false once it is over (reported, or dropped).
    bool advance(Pending& entry) {
        auto step = entry.connection->stepHandshake();
        if (!step) {
            if (step.error().kind == NetErrorKind::tls && entry.connection->peerOfferedKey() && callbacks.keyRejected)
                callbacks.keyRejected();
            return false;
        }
        switch (*step) {
        case TlsConnection::HandshakeStep::done:
            if (callbacks.newConnection) callbacks.newConnection(std::move(entry.connection));
            return false;
        case TlsConnection::HandshakeStep::wantRead:
            entry.events = POLLIN;
            return true;
        case TlsConnection::HandshakeStep::wantWrite:
            entry.events = POLLOUT;
            return true;
        }
        return false;
    }

    // Steps every handshake whose socket is ready and drops those past their deadline.
    // `entries` holds the listening socket, the wake-up and then one entry per pending
    // connection, in order.
    void advanceHandshakes(const std::vector<pollfd>& entries) {
        const Clock::time_point now = Clock::now();
        std::deque<Pending> going;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            Pending& entry = pending[i];
            if (entries[i + 2].revents != 0 && !advance(entry)) continue;
            if (now >= entry.deadline) continue;
            going.push_back(std::move(entry));
        }
        pending.swap(going);
        inHandshake.store(static_cast<int>(pending.size()));
    }

    // Starts the handshake; when the peer is still in it, makes room by the limits. A peer
    // that failed or finished at its first step takes no place, so a flood of connections
    // closed at once evicts nobody.
    void admit(std::unique_ptr<TlsConnection> connection, std::string peer, const TlsListenerLimits& limits) {
        Pending entry{std::move(connection), std::move(peer), Clock::now() + limits.handshakeTimeout, POLLIN};
        if (!advance(entry)) return;
        const auto samePeer = [&](const Pending& other) { return other.peer == entry.peer; };
        if (std::count_if(pending.begin(), pending.end(), samePeer) >= std::max(1, limits.perPeer)) {
            evictOldest(samePeer);
        } else if (pending.size() >= static_cast<std::size_t>(std::max(1, limits.handshakes))) {
            evictOldest([](const Pending&) { return true; });
        }
        pending.push_back(std::move(entry));
        inHandshake.store(static_cast<int>(pending.size()));
    }

    // Closes one connection that `among` selects: preferably one whose peer has said nothing
    // yet, then one of the address holding the most places, then the oldest. A flood from a
    // few addresses so evicts its own connections, never a lone phone's handshake under way.
    template <class Among>
    void evictOldest(Among among) {
        auto victim = pending.end();
        std::pair<bool, long> victimRank{false, 0};
        for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
            if (!among(*entry)) continue;
            const long places = std::count_if(pending.begin(), pending.end(),
                                              [&](const Pending& other) { return other.peer == entry->peer; });
            const std::pair<bool, long> rank{!entry->connection->handshakeBegun(), places};
            // Strictly better only, so the oldest wins a tie.
            if (victim == pending.end() || rank > victimRank) {
                victim = entry;
                victimRank = rank;
            }
        }
        if (victim != pending.end()) pending.erase(victim);
    }

    // Oldest first.
    std::deque<Pending> pending;
    std::atomic<int> inHandshake{0};

    static bool transientAcceptError(int error) {
        switch (error) {
        case EAGAIN:
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
        }
    }

    // The listener's last report: cancelled when asked to stop, else failed with `error`.
    void finish(const std::string& error, int listening = -1) {
        if (listening >= 0) ::close(listening);
        pending.clear();
        inHandshake.store(0);
        // The handshakes made OpenSSL keep per-thread state (its random generators); it is
        // freed now, before the last report, not at some moment after the listener is gone.
        OPENSSL_thread_stop();
        if (stopping.load()) {
            if (callbacks.cancelled) callbacks.cancelled();
        } else if (callbacks.failed) {
            callbacks.failed(error);
        }
        // Nothing captured by the callbacks outlives this thread's last report.
        callbacks = {};
    }
};

TlsListener::TlsListener(TlsPskParameters parameters, TlsListenerCallbacks callbacks, std::string bindAddress,
                         std::uint16_t port, TlsListenerLimits limits)
    : state_(std::make_shared<State>(std::move(callbacks))),
      parameters_(std::move(parameters)),
      bindAddress_(std::move(bindAddress)),
      port_(port),
      limits_(limits) {}

TlsListener::~TlsListener() {
    stop();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    OPENSSL_cleanse(parameters_.preSharedKey.data(), parameters_.preSharedKey.size());
}

void TlsListener::start() {
    if (started_ || state_->stopping.load()) return;
    started_ = true;
    // Made here so the thread holds the key only inside the context, which wipes it.
    auto context = net::detail::TlsContext::make(TlsRole::server, parameters_);
    thread_ = std::thread([state = state_, context = std::move(context), address = bindAddress_, port = port_,
                           limits = limits_] { state->run(context, address, port, limits); });
}

void TlsListener::stop() { state_->requestStop(); }

int TlsListener::handshakesInProgress() const { return state_->handshakesInProgress(); }

}  // namespace quorvel
