/*
 * Runs TLS through OpenSSL over a non-blocking socket that an Impl owns until its destruction.
 * `adopt` and `connect` build the Impl, prepare the socket and attach an SSL object to a custom
 * BIO, whose callbacks do the actual send and recv. `handshake`, `send` and `receive` hand their
 * OpenSSL call to `drive`, which repeats it around poll until it succeeds, fails or runs out of
 * time; `stepHandshake` makes a single attempt and leaves the waiting to its caller. `classify`
 * turns what OpenSSL and the BIO left behind into a NetError. Another thread may step in only
 * through the atomic cancel flag and the socket shutdown that goes with it.
 */
#include "platform/net/TlsConnection.hpp"

#include "platform/base/Check.hpp"
#include "platform/net/detail/Sockets.hpp"
#include "platform/net/detail/TlsContext.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>

namespace quorvel {

using Clock = std::chrono::steady_clock;
using net::detail::TlsContext;

namespace {

// A socket BIO of our own: it sends with MSG_NOSIGNAL, so a peer that has gone away gives
// EPIPE instead of killing the process with SIGPIPE, and it keeps the errno of a failed call
// for the error text.
struct BioSocket {
    int fd = -1;
    // Set to 0 before each handshake, read or write attempt, so a non-zero value belongs to the
    // attempt just made.
    int lastErrno = 0;
    // Some byte has come from the peer.
    bool heard = false;
};

// May accept fewer bytes than asked; OpenSSL then offers the rest again. Old retry flags are
// cleared first, since a leftover one would make a real failure look like a full socket buffer.
int bioWrite(BIO* bio, const char* data, int length) {
    auto* socket = static_cast<BioSocket*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t written = ::send(socket->fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (written >= 0) return static_cast<int>(written);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        BIO_set_retry_write(bio);
    } else {
        socket->lastErrno = errno;
    }
    return -1;
}

// At the end of the stream recv gives 0, which is passed on with neither a retry flag nor an
// errno. `classify` relies on that to tell a plain close from a socket error.
int bioRead(BIO* bio, char* data, int length) {
    auto* socket = static_cast<BioSocket*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t read = ::recv(socket->fd, data, static_cast<std::size_t>(length), 0);
    if (read > 0) socket->heard = true;
    if (read >= 0) return static_cast<int>(read);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        BIO_set_retry_read(bio);
    } else {
        socket->lastErrno = errno;
    }
    return -1;
}

// OpenSSL flushes the BIO during the handshake and takes 0 as failure, so flush must answer 1
// although nothing is buffered here. Other commands get 0, meaning unsupported.
long bioControl(BIO* /*bio*/, int command, long /*number*/, void* /*pointer*/) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio) {
    // OpenSSL refuses to read or write through a BIO that is not marked initialised. The socket
    // pointer follows in `setUp`, before any traffic.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* bioMethod() {
    // Made once and kept for the life of the process.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quorvel socket");
        if (m != nullptr) {
            BIO_meth_set_write(m, bioWrite);
            BIO_meth_set_read(m, bioRead);
            BIO_meth_set_ctrl(m, bioControl);
            BIO_meth_set_create(m, bioCreate);
        }
        return m;
    }();
    return method;
}

// Empties the calling thread's OpenSSL error queue into the message, so these errors cannot be
// blamed on a later call.
NetError openSslRefused(const char* what) {
    std::string detail = net::detail::takeOpenSslErrors();
    return {NetErrorKind::tls, std::string(what) + (detail.empty() ? "" : ": " + detail)};
}

}  // namespace

class TlsConnection::Impl {
public:
    // Takes ownership of the descriptor at once, so it is closed even when a later setup step
    // fails.
    Impl(int fd, std::shared_ptr<const TlsContext> context) : context_(std::move(context)) { socket_.fd = fd; }

    // The order matters: the alert needs an open socket, and the BIO inside `ssl_` points at
    // `socket_`, so the SSL object goes before the descriptor is closed. After a fatal error
    // OpenSSL does not allow SSL_shutdown, hence the `failed_` test.
    ~Impl() {
        if (ssl_ != nullptr) {
            // A close alert tells the peer the stream ended on purpose; one try, no waiting.
            if (established_ && !failed_ && !cancelled_.load()) SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        if (socket_.fd >= 0) ::close(socket_.fd);
    }

    // Must succeed before any other operation uses `ssl_`. After a failure, whatever was already
    // made is freed by the destructor.
    NetResult<void> setUp() {
        ssl_ = SSL_new(context_->native());
        if (ssl_ == nullptr) return openSslRefused("cannot make a TLS connection");
        BIO* bio = BIO_new(bioMethod());
        if (bio == nullptr) return openSslRefused("cannot make a socket BIO");
        // The BIO borrows the address of `socket_`, so an Impl must stay where it was created; the
        // unique_ptr around it ensures that.
        BIO_set_data(bio, &socket_);
        // The SSL object now owns the BIO. Given the same BIO for both directions it takes a
        // single reference, so SSL_free releases it once.
        SSL_set_bio(ssl_, bio, bio);
        // The server's key callback marks this when the peer names an identity.
        SSL_set_app_data(ssl_, &keyOffered_);
        if (context_->role() == TlsRole::server) {
            SSL_set_accept_state(ssl_);
        } else {
            SSL_set_connect_state(ssl_);
        }
        return {};
    }

    NetResult<void> handshake(std::chrono::milliseconds timeout) {
        if (established_) return {};
        const Clock::time_point deadline = Clock::now() + timeout;
        auto result = drive([this] { return SSL_do_handshake(ssl_); }, deadline);
        if (!result) {
            // `drive` leaves the connection usable after a time-out, which suits `receive`; a
            // half-done handshake is given up instead.
            if (result.error().kind == NetErrorKind::timedOut) cancel();
            return result.error();
        }
        established_ = true;
        return {};
    }

    // Does one pass of what `drive` does in a loop, but returns the wanted readiness instead of
    // polling. The caller repeats it once the socket is ready.
    NetResult<HandshakeStep> stepHandshake() {
        if (established_) return HandshakeStep::done;
        if (failed_) return NetError{NetErrorKind::other, "the connection failed earlier"};
        if (cancelled_.load()) return NetError{NetErrorKind::closed, "the connection was cancelled"};
        ERR_clear_error();
        socket_.lastErrno = 0;
        const int returned = SSL_do_handshake(ssl_);
        if (returned == 1) {
            established_ = true;
            return HandshakeStep::done;
        }
        const int error = SSL_get_error(ssl_, returned);
        if (error == SSL_ERROR_WANT_READ) return HandshakeStep::wantRead;
        if (error == SSL_ERROR_WANT_WRITE) return HandshakeStep::wantWrite;
        failed_ = true;
        return classify(error);
    }

    bool peerOfferedKey() const { return keyOffered_; }
    bool handshakeBegun() const { return socket_.heard; }

    // Empty input succeeds without calling OpenSSL. There is no deadline, so if the peer stops
    // reading, the wait lasts until the socket fails or `cancel` is called.
    NetResult<void> send(std::span<const std::uint8_t> bytes) {
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            // Splits input larger than INT_MAX: 3,000,000,000 bytes go out as 2,147,483,647 and
            // then 852,516,353. `rest` stays fixed while `drive` retries, because OpenSSL expects
            // a repeated write to have the same arguments.
            const std::span<const std::uint8_t> rest =
                bytes.subspan(offset, std::min<std::size_t>(bytes.size() - offset, INT_MAX));
            std::size_t written = 0;
            auto result = drive([&] { return SSL_write_ex(ssl_, rest.data(), rest.size(), &written); }, std::nullopt);
            if (!result) return result.error();
            offset += written;
        }
        return {};
    }

    NetResult<Received> receive(std::span<std::uint8_t> buffer, std::optional<std::chrono::milliseconds> timeout) {
        QUORVEL_CHECK(!buffer.empty());
        std::size_t read = 0;
        std::optional<Clock::time_point> deadline;
        // The deadline is checked only when a wait is needed, so a time-out of zero still returns
        // data that is already there.
        if (timeout) deadline = Clock::now() + *timeout;
        auto result = drive([&] { return SSL_read_ex(ssl_, buffer.data(), buffer.size(), &read); }, deadline);
        if (!result) {
            // A peer's close is a normal result with no bytes, while a local cancel stays an
            // error, so the caller can tell the two apart.
            if (result.error().kind == NetErrorKind::closed && !cancelled_.load()) return Received{0, true};
            return result.error();
        }
        return Received{read, false};
    }

    void cancel() {
        // shutdown, not close: the descriptor stays ours until the destructor, so another
        // thread's poll or recv on it ends at once and never touches a reused number.
        if (!cancelled_.exchange(true)) ::shutdown(socket_.fd, SHUT_RDWR);
    }

    bool isCancelled() const { return cancelled_.load(); }
    int fd() const { return socket_.fd; }

    Session session() const {
        Session session;
        // The context allows nothing below TLS 1.2, so whatever is not 1.3 must be 1.2.
        session.version = SSL_version(ssl_) == TLS1_3_VERSION ? TlsVersion::tls1_3 : TlsVersion::tls1_2;
        if (const char* name = SSL_get_cipher_name(ssl_)) session.cipher = name;
        session.ephemeralKeyExchange = session.version == TlsVersion::tls1_3 && SSL_get_negotiated_group(ssl_) != 0;
        return session;
    }

private:
    // Runs one OpenSSL call until it succeeds, waiting on the socket whenever OpenSSL asks
    // for it, until `deadline` when there is one.
    template <class Operation>
    NetResult<void> drive(Operation operation, std::optional<Clock::time_point> deadline) {
        if (failed_) return NetError{NetErrorKind::other, "the connection failed earlier"};
        for (;;) {
            if (cancelled_.load()) return NetError{NetErrorKind::closed, "the connection was cancelled"};
            // SSL_get_error also looks at this thread's error queue. A leftover entry from earlier
            // work could turn a plain "want read" into a fatal error.
            ERR_clear_error();
            socket_.lastErrno = 0;
            const int returned = operation();
            if (returned == 1) return {};
            const int error = SSL_get_error(ssl_, returned);
            short events = 0;
            // The direction comes from OpenSSL, not from the operation: a read may have to send
            // first, and a write may have to wait for input.
            if (error == SSL_ERROR_WANT_READ) {
                events = POLLIN;
            } else if (error == SSL_ERROR_WANT_WRITE) {
                events = POLLOUT;
            } else {
                NetError failure = classify(error);
                // The end of the stream is final but not a fault; anything else is, and
                // OpenSSL forbids further calls after it.
                if (failure.kind != NetErrorKind::closed || error != SSL_ERROR_ZERO_RETURN) failed_ = true;
                return failure;
            }
            switch (net::detail::waitForSocket(socket_.fd, events, deadline)) {
            case net::detail::SocketWait::ready:
                // Leaves only the switch; the loop then repeats the operation. A `cancel` during
                // the wait also arrives here, since shutdown wakes poll, and the check at the top
                // of the loop reports it.
                break;
            case net::detail::SocketWait::timedOut:
                return NetError{NetErrorKind::timedOut, "the peer did not finish in time"};
            case net::detail::SocketWait::failed:
                // errno is still the one poll set, as nothing has run since `waitForSocket`
                // returned.
                return NetError{NetErrorKind::other, net::detail::errnoText(errno)};
            }
        }
    }

    // The order of the tests decides the answer. Cancel comes first because the shutdown it causes
    // would otherwise look like the peer closing or a socket error.
    NetError classify(int sslError) {
        if (cancelled_.load()) {
            ERR_clear_error();
            return {NetErrorKind::closed, "the connection was cancelled"};
        }
        if (sslError == SSL_ERROR_ZERO_RETURN) return {NetErrorKind::closed, "the peer closed the connection"};
        // Only peeks, so the entry is still in the queue for `takeOpenSslErrors` below.
        const unsigned long first = ERR_peek_error();
        // A stream cut off without a close alert can show up as this reason code or, further down,
        // as a system-call error with an empty queue and no errno. Both are reported as `closed`.
        if (sslError == SSL_ERROR_SSL && ERR_GET_REASON(first) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            ERR_clear_error();
            return {NetErrorKind::closed, "the peer closed the connection"};
        }
        // The socket's own error says more than OpenSSL's: a reset becomes `other` with the text
        // for ECONNRESET, not a `tls` failure.
        if (socket_.lastErrno != 0) {
            ERR_clear_error();
            return {NetErrorKind::other, net::detail::errnoText(socket_.lastErrno)};
        }
        if (sslError == SSL_ERROR_SYSCALL && first == 0)
            return {NetErrorKind::closed, "the peer closed the connection"};
        std::string detail = net::detail::takeOpenSslErrors();
        return {NetErrorKind::tls, detail.empty() ? "TLS failure" : detail};
    }

    // Keeps the context alive as long as `ssl_`, because the key callbacks reach it through a raw
    // pointer stored in the SSL_CTX.
    std::shared_ptr<const TlsContext> context_;
    BioSocket socket_;
    SSL* ssl_ = nullptr;
    // Atomic because `cancel` may set it while another thread is inside an operation; the flags
    // below are plain and belong to the thread running the conversation.
    std::atomic<bool> cancelled_{false};
    bool established_ = false;
    // Once set it is never cleared: further handshake steps, sends and reads are refused without
    // calling OpenSSL.
    bool failed_ = false;
    bool keyOffered_ = false;
};

TlsConnection::TlsConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TlsConnection::~TlsConnection() = default;

NetResult<std::unique_ptr<TlsConnection>> TlsConnection::adopt(int socket, TlsRole role,
                                                               const TlsPskParameters& parameters) {
    auto context = TlsContext::make(role, parameters);
    if (!context) {
        ::close(socket);
        return context.error();
    }
    return adopt(socket, std::move(*context));
}

NetResult<std::unique_ptr<TlsConnection>> TlsConnection::adopt(int socket, std::shared_ptr<const TlsContext> context) {
    // Read before the next line moves `context` away.
    const int idleSeconds = context->parameters().keepaliveIdleSeconds;
    // From here the Impl owns the socket, so the early returns below close it through its
    // destructor.
    auto impl = std::make_unique<Impl>(socket, std::move(context));
    if (auto prepared = net::detail::prepareConnectedSocket(socket, idleSeconds); !prepared) return prepared.error();
    if (auto made = impl->setUp(); !made) return made.error();
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<TlsConnection>(new TlsConnection(std::move(impl)));
}

NetResult<std::unique_ptr<TlsConnection>> TlsConnection::connect(const std::string& host, std::uint16_t port,
                                                                 const TlsPskParameters& parameters) {
    // The context is made first, so parameters that OpenSSL refuses are reported before any
    // connection is opened.
    auto context = TlsContext::make(TlsRole::client, parameters);
    if (!context) return context.error();
    // Converts fractional seconds to whole clock ticks, which a time_point needs: 2.5 becomes the
    // ticks of 2500 ms.
    const auto timeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(parameters.connectTimeoutSeconds));
    auto socket = net::detail::connectTcp(host, port, Clock::now() + timeout);
    if (!socket) return socket.error();
    // Passes the descriptor on to `adopt`, which closes it on failure. The result is connected
    // over TCP only; the handshake is still the caller's next step.
    return adopt(*socket, std::move(*context));
}

NetResult<void> TlsConnection::handshake(std::chrono::milliseconds timeout) { return impl_->handshake(timeout); }
NetResult<void> TlsConnection::send(std::span<const std::uint8_t> bytes) { return impl_->send(bytes); }
NetResult<TlsConnection::Received> TlsConnection::receive(std::span<std::uint8_t> buffer,
                                                          std::optional<std::chrono::milliseconds> timeout) {
    return impl_->receive(buffer, timeout);
}
NetResult<TlsConnection::HandshakeStep> TlsConnection::stepHandshake() { return impl_->stepHandshake(); }
bool TlsConnection::peerOfferedKey() const { return impl_->peerOfferedKey(); }
bool TlsConnection::handshakeBegun() const { return impl_->handshakeBegun(); }
void TlsConnection::cancel() { impl_->cancel(); }
bool TlsConnection::isCancelled() const { return impl_->isCancelled(); }
TlsConnection::Session TlsConnection::session() const { return impl_->session(); }
int TlsConnection::nativeHandle() const { return impl_->fd(); }

void releaseThreadTlsState() { OPENSSL_thread_stop(); }

}  // namespace quorvel
