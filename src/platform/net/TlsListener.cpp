#include "platform/net/TlsListener.hpp"

#include "platform/net/detail/Sockets.hpp"
#include "platform/net/detail/TlsContext.hpp"

#include <openssl/crypto.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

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
             std::uint16_t port) {
        if (!context) return finish(context.error().message);
        if (wake < 0) return finish("eventfd: " + net::detail::errnoText(wakeError));
        auto socket = net::detail::listenTcp(address, port);
        if (!socket) return finish(socket.error().message);
        if (!stopping.load() && callbacks.ready) callbacks.ready(socket->port);
        while (!stopping.load()) {
            pollfd entries[2] = {{socket->fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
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
            if ((entries[0].revents & POLLIN) == 0) continue;
            const int accepted = ::accept4(socket->fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted < 0) {
                const int error = errno;
                if (transientAcceptError(error)) {
                    // Out of descriptors or memory: this moment only. Pause so a full table
                    // does not spin the loop, then accept again.
                    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                return finish("accept: " + net::detail::errnoText(error), socket->fd);
            }
            auto connection = TlsConnection::adopt(accepted, *context);
            // A socket that cannot be set up is one peer's loss, not the listener's.
            if (connection && !stopping.load() && callbacks.newConnection)
                callbacks.newConnection(std::move(*connection));
        }
        finish("", socket->fd);
    }

    TlsListenerCallbacks callbacks;
    std::atomic<bool> stopping{false};
    int wake = -1;
    int wakeError = 0;

private:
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
                         std::uint16_t port)
    : state_(std::make_shared<State>(std::move(callbacks))),
      parameters_(std::move(parameters)),
      bindAddress_(std::move(bindAddress)),
      port_(port) {}

TlsListener::~TlsListener() {
    stop();
    OPENSSL_cleanse(parameters_.preSharedKey.data(), parameters_.preSharedKey.size());
}

void TlsListener::start() {
    if (started_ || state_->stopping.load()) return;
    started_ = true;
    // Made here so the thread holds the key only inside the context, which wipes it.
    auto context = net::detail::TlsContext::make(TlsRole::server, parameters_);
    std::thread([state = state_, context = std::move(context), address = bindAddress_, port = port_] {
        state->run(context, address, port);
    }).detach();
}

void TlsListener::stop() { state_->requestStop(); }

}  // namespace quorvel
