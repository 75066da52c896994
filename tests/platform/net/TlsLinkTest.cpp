// Real OpenSSL over real loopback sockets: both ends of the PSK link, good and bad peers.
#include "NetTestSupport.hpp"

#include "platform/net/TlsConnection.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackListener;
using testing::PlainListener;

// Two ends built with the same fill match; the tests make mismatched peers by copying the result
// and changing a field.
TlsPskParameters parametersWithKey(std::uint8_t fill) {
    TlsPskParameters parameters;
    parameters.preSharedKey.fill(fill);
    parameters.identity = "macsync-1";
    return parameters;
}

// A plain TCP socket connected to the loopback port, for peers that do not speak TLS.
int plainConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The descriptor is checked first, so a failed socket call never reaches connect. On success
    // the caller has to close the descriptor.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of a SIGPIPE that would end the test process; the rest is then dropped
// silently.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Echoes until the end of the stream or an error.
void echo(TlsConnection& connection) {
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        auto received = connection.receive(buffer);
        if (!received || received->endOfStream) return;
        // Sends back only the bytes just received, since a read may fill less than the buffer.
        if (!connection.send(std::span(buffer).first(received->count))) return;
    }
}

// Sends 1 MiB in 64 KiB chunks and reads each one back whole; true when all came back intact.
bool echoesOneMebibyte(TlsConnection& client) {
    std::vector<std::uint8_t> chunk(65536);
    std::vector<std::uint8_t> back(chunk.size());
    // Makes 16 rounds of 65536 bytes, and starts the next one only after the previous chunk has
    // come back.
    for (std::size_t sent = 0; sent < (1u << 20); sent += chunk.size()) {
        // Neighbouring bytes differ, so a lost byte shows in the comparison: index 0 gives 7,
        // index 1 gives 138, and index 2 gives 269, cut to 13.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>((sent + i) * 131 + 7);
        if (!client.send(chunk)) return false;
        std::size_t got = 0;
        // A TLS record carries at most 16 KiB of data, so a chunk comes back in several reads,
        // each placed after the bytes already there.
        while (got < back.size()) {
            auto received = client.receive(std::span(back).subspan(got));
            if (!received || received->endOfStream) return false;
            got += received->count;
        }
        if (back != chunk) return false;
    }
    return true;
}

// A tlsClient runs a real client handshake on its own thread; the others are plain sockets driven
// from the test's thread.
enum class Peer { tlsClient, httpText, silent, closesMidHandshake };

TEST(TlsLink, HandshakesWithGoodAndBadPeers) {
    const TlsPskParameters server = parametersWithKey(0x5a);
    TlsPskParameters tls12 = server;
    tls12.maximumVersion = TlsVersion::tls1_2;
    TlsPskParameters otherCode = server;
    // One flipped bit, 0x5a to 0x5b in a single byte, is enough to make the keys differ.
    otherCode.preSharedKey[31] ^= 1;
    TlsPskParameters otherCode12 = otherCode;
    otherCode12.maximumVersion = TlsVersion::tls1_2;
    // Here the key still matches and only the identity differs, which must fail as well.
    TlsPskParameters otherIdentity = server;
    otherIdentity.identity = "macsync-2";
    TlsPskParameters otherIdentity12 = otherIdentity;
    otherIdentity12.maximumVersion = TlsVersion::tls1_2;

    // Members a row leaves out are value-initialised. The version and cipher are compared only
    // where the handshake should succeed, and clientOutcome is read only for a tlsClient. The
    // silent peer gets a short deadline because its row has to wait it out.
    const struct {
        const char* label;
        Peer peer;
        TlsPskParameters client;
        std::chrono::milliseconds serverDeadline;
        std::optional<NetErrorKind> serverOutcome;  // nothing: success
        std::optional<NetErrorKind> clientOutcome;
        TlsVersion version;
        const char* cipher;
    } cases[] = {
        {"same code, TLS 1.3", Peer::tlsClient, server, 10s, {}, {}, TlsVersion::tls1_3, "TLS_AES_128_GCM_SHA256"},
        {"same code, client limited to TLS 1.2", Peer::tlsClient, tls12, 10s, {}, {}, TlsVersion::tls1_2,
         "PSK-AES128-GCM-SHA256"},
        {"other code", Peer::tlsClient, otherCode, 10s, NetErrorKind::tls, NetErrorKind::tls},
        {"other code, TLS 1.2", Peer::tlsClient, otherCode12, 10s, NetErrorKind::tls, NetErrorKind::tls},
        {"other identity", Peer::tlsClient, otherIdentity, 10s, NetErrorKind::tls, NetErrorKind::tls},
        {"other identity, TLS 1.2", Peer::tlsClient, otherIdentity12, 10s, NetErrorKind::tls, NetErrorKind::tls},
        {"HTTP text", Peer::httpText, server, 10s, NetErrorKind::tls},
        {"silent TCP client", Peer::silent, server, 300ms, NetErrorKind::timedOut},
        {"peer closes mid-handshake", Peer::closesMidHandshake, server, 10s, NetErrorKind::closed},
    };

    PlainListener listener;
    const std::optional<std::uint16_t> port = listener.port();
    // PlainListener reports port 0 when its setup failed.
    ASSERT_NE(*port, 0);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::future<void> peer;
        std::unique_ptr<TlsConnection> client;
        int plain = -1;
        if (c.peer == Peer::tlsClient) {
            // This can finish before the accept below, because the kernel completes TCP
            // connections for a listening socket by itself. The handshake needs both ends active
            // at once, so it moves to another thread.
            auto connected = TlsConnection::connect("127.0.0.1", *port, c.client);
            ASSERT_TRUE(connected) << connected.error().message;
            client = std::move(*connected);
            peer = std::async(std::launch::async, [&] {
                const NetResult<void> done = client->handshake(10s);
                if (!c.clientOutcome) {
                    // A failed ASSERT inside the lambda leaves only the lambda; the test's own
                    // thread carries on with the row.
                    ASSERT_TRUE(done) << done.error().message;
                    const TlsConnection::Session session = client->session();
                    EXPECT_EQ(session.version, c.version);
                    EXPECT_EQ(session.cipher, c.cipher);
                    // TLS 1.3 mixes an ephemeral secret into the key; 1.2's PSK suite has none.
                    EXPECT_EQ(session.ephemeralKeyExchange, c.version == TlsVersion::tls1_3);
                    EXPECT_TRUE(echoesOneMebibyte(*client));
                    client.reset();  // sends the close alert: the server's echo sees the end
                } else {
                    ASSERT_FALSE(done);
                    EXPECT_EQ(done.error().kind, *c.clientOutcome) << done.error().message;
                }
            });
        } else {
            plain = plainConnect(*port);
            ASSERT_GE(plain, 0);
            if (c.peer == Peer::httpText) writeAll(plain, "GET / HTTP/1.1\r\nHost: computer\r\n\r\n");
            // A TLS handshake record header announcing 512 bytes, then the first few of them.
            if (c.peer == Peer::closesMidHandshake) {
                // The length is given because the text contains zero bytes, where a C string would
                // end. The 5-byte header holds the size 0x0200, or 512, and only 6 bytes follow.
                writeAll(plain, std::string_view("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11));
                ::close(plain);
                // Keeps the close at the end of the row from running on this number again, which
                // may belong to another socket by then.
                plain = -1;
            }
        }

        std::unique_ptr<TlsConnection> accepted = listener.next(server);
        ASSERT_TRUE(accepted);
        // The clock starts after the accept, so it measures only the handshake.
        const auto began = std::chrono::steady_clock::now();
        const NetResult<void> done = accepted->handshake(c.serverDeadline);
        const auto took = std::chrono::steady_clock::now() - began;
        if (!c.serverOutcome) {
            ASSERT_TRUE(done) << done.error().message;
            EXPECT_EQ(accepted->session().version, c.version);
            // Serves the client's one-mebibyte check from this thread and returns once the client
            // has closed its end.
            echo(*accepted);
        } else {
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error().kind, *c.serverOutcome) << done.error().message;
            // Running out of time must use the whole deadline and leave the connection cancelled;
            // other handshake failures must not mark it so.
            if (*c.serverOutcome == NetErrorKind::timedOut) {
                EXPECT_GE(took, c.serverDeadline);
                EXPECT_TRUE(accepted->isCancelled());
            } else {
                EXPECT_FALSE(accepted->isCancelled());
            }
        }
        // The server end closes first, so a client still waiting on it sees the stream end. The
        // thread must then finish within the row, because it uses client, which is destroyed
        // before the future.
        accepted.reset();
        if (peer.valid()) peer.get();
        // The silent peer's socket stays open until here; closed earlier, it would end the
        // handshake as closed, not timedOut.
        if (plain >= 0) ::close(plain);
    }
}

// A connected, handshaken pair over loopback.
struct Pair {
    std::unique_ptr<TlsConnection> client;
    std::unique_ptr<TlsConnection> server;
};

// Returns an empty pair when any step fails, so callers check both pointers before using them.
Pair connectedPair(LoopbackListener& listener, const TlsPskParameters& parameters) {
    Pair pair;
    const std::optional<std::uint16_t> port = listener.waitReady();
    if (!port) return pair;
    auto connected = TlsConnection::connect("127.0.0.1", *port, parameters);
    if (!connected) return pair;
    // The client needs its own thread: the listener hands over a connection only after its
    // handshake, so nextConnection would otherwise wait for a client that has not begun.
    auto clientDone = std::async(std::launch::async, [&] { return (*connected)->handshake(10s).ok(); });
    pair.server = listener.nextConnection();
    const bool serverOk = pair.server && pair.server->handshake(10s).ok();
    // The get comes first so that it runs whatever the server's result; the thread is then done
    // with the connection before it is moved.
    if (!clientDone.get() || !serverOk) return {};
    pair.client = std::move(*connected);
    return pair;
}

TEST(TlsLink, CancelFromAnotherThreadEndsAWaitingReadAsClosed) {
    const TlsPskParameters parameters = parametersWithKey(0x21);
    LoopbackListener listener(parameters);
    Pair pair = connectedPair(listener, parameters);
    ASSERT_TRUE(pair.client && pair.server);

    auto read = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> buffer(16);
        return pair.server->receive(buffer);
    });
    // Usually the read is waiting by now; if not, it starts on a cancelled connection, which
    // must end the same way.
    std::this_thread::sleep_for(50ms);
    pair.server->cancel();
    // The limited wait comes before get, which has no time limit of its own.
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
    const NetResult<TlsConnection::Received> result = read.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, NetErrorKind::closed);
    // The peer sees its stream end.
    std::vector<std::uint8_t> buffer(16);
    const auto atClient = pair.client->receive(buffer);
    // An error and an end mark both pass here; only received data would fail.
    EXPECT_TRUE(!atClient || atClient->endOfStream);
}

TEST(TlsLink, EndOfStreamIsAMarkNotAnError) {
    const TlsPskParameters parameters = parametersWithKey(0x33);
    LoopbackListener listener(parameters);
    Pair pair = connectedPair(listener, parameters);
    ASSERT_TRUE(pair.client && pair.server);
    const std::uint8_t hello[] = {'h', 'i'};
    ASSERT_TRUE(pair.client->send(hello));
    // The client is gone before the server reads at all, so this also checks that bytes sent
    // before the close still arrive.
    pair.client.reset();
    std::vector<std::uint8_t> buffer(16);
    auto first = pair.server->receive(buffer);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 2u);
    EXPECT_FALSE(first->endOfStream);
    // The first read gave the 2 bytes without an end mark; this one succeeds with 0 bytes and the
    // mark set, which is how a reader tells a finished stream from a failed one.
    auto second = pair.server->receive(buffer);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->endOfStream);
    EXPECT_EQ(second->count, 0u);
}

TEST(TlsLink, BothEndsKeepTheConnectionAliveAfterFifteenIdleSeconds) {
    const TlsPskParameters parameters = parametersWithKey(0x44);
    LoopbackListener listener(parameters);
    Pair pair = connectedPair(listener, parameters);
    ASSERT_TRUE(pair.client && pair.server);
    // These are settings of each socket, so both the connecting and the accepted end are checked.
    // The test reads the options back from the kernel instead of sitting idle.
    for (const TlsConnection* connection : {pair.client.get(), pair.server.get()}) {
        int keepalive = 0;
        int idle = 0;
        socklen_t length = sizeof keepalive;
        ASSERT_EQ(::getsockopt(connection->nativeHandle(), SOL_SOCKET, SO_KEEPALIVE, &keepalive, &length), 0);
        // getsockopt writes the size it used back into length, so it is set again before each
        // call.
        length = sizeof idle;
        ASSERT_EQ(::getsockopt(connection->nativeHandle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length), 0);
        EXPECT_EQ(keepalive, 1);
        // Linux counts TCP_KEEPIDLE in seconds.
        EXPECT_EQ(idle, 15);
        int noDelay = 0;
        length = sizeof noDelay;
        ASSERT_EQ(::getsockopt(connection->nativeHandle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        // With TCP_NODELAY on, small writes leave at once instead of waiting for earlier data to
        // be acknowledged.
        EXPECT_EQ(noDelay, 1);
    }
}

}  // namespace
}  // namespace quorvel
