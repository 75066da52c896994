#include "NetTestSupport.hpp"

#include "platform/net/DescriptorLimit.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <algorithm>
#include <future>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackListener;

TlsPskParameters testParameters() {
    TlsPskParameters parameters;
    parameters.preSharedKey.fill(0x17);
    parameters.identity = "macsync-1";
    return parameters;
}

// The kernel offers IPv6 on loopback (containers without it exist).
bool ipv6LoopbackAvailable() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A client handshake on its own thread against the listener's next connection; true when
// both ends completed it.
bool handshakeThrough(LoopbackListener& listener, const std::string& host, std::uint16_t port) {
    auto client = TlsConnection::connect(host, port, testParameters());
    if (!client) {
        ADD_FAILURE() << host << ": " << client.error().message;
        return false;
    }
    auto clientDone = std::async(std::launch::async, [&] { return (*client)->handshake(10s).ok(); });
    std::unique_ptr<TlsConnection> server = listener.nextConnection();
    const bool serverOk = server && server->handshake(10s).ok();
    return clientDone.get() && serverOk;
}

TEST(TlsListener, ReportsReadyWithItsPortAndAcceptsIPv4AndIPv6) {
    const bool ipv6 = ipv6LoopbackAvailable();
    struct Case {
        const char* label;
        std::string bindAddress;
        std::vector<std::string> clients;
    };
    std::vector<Case> cases = {{"IPv4 loopback", "127.0.0.1", {"127.0.0.1"}}};
    if (ipv6) {
        cases.push_back({"IPv6 loopback", "::1", {"::1"}});
        cases.push_back({"wildcard, both families", "", {"127.0.0.1", "::1"}});
    } else {
        cases.push_back({"wildcard without IPv6", "", {"127.0.0.1"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackListener listener(testParameters(), c.bindAddress);
        const std::optional<std::uint16_t> port = listener.waitReady();
        ASSERT_TRUE(port.has_value()) << listener.failure().value_or("");
        EXPECT_NE(*port, 0);
        for (const std::string& host : c.clients) {
            SCOPED_TRACE(host);
            EXPECT_TRUE(handshakeThrough(listener, host, *port));
        }
    }
}

TEST(TlsListener, ATakenPortIsReportedAsFailedWithItsReason) {
    LoopbackListener first(testParameters());
    const std::optional<std::uint16_t> port = first.waitReady();
    ASSERT_TRUE(port.has_value());
    LoopbackListener second(testParameters(), "127.0.0.1", *port);
    EXPECT_FALSE(second.waitReady().has_value());
    const std::optional<std::string> failure = second.failure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("in use"), std::string::npos) << *failure;
}

TEST(TlsListener, StopReportsCancelledAndReleasesThePort) {
    LoopbackListener listener(testParameters());
    const std::optional<std::uint16_t> port = listener.waitReady();
    ASSERT_TRUE(port.has_value());
    listener.stop();
    ASSERT_TRUE(listener.waitCancelled());
    // Nothing listens there any more.
    auto refused = TlsConnection::connect("127.0.0.1", *port, testParameters());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, NetErrorKind::other);
}

TEST(TlsListener, StopFromInsideACallbackDoesNotDeadlock) {
    auto listener = std::make_shared<std::unique_ptr<TlsListener>>();
    std::promise<void> cancelled;
    std::promise<std::uint16_t> ready;
    *listener = std::make_unique<TlsListener>(
        testParameters(),
        TlsListenerCallbacks{
            .ready = [&ready](std::uint16_t port) { ready.set_value(port); },
            .cancelled = [&cancelled] { cancelled.set_value(); },
            .newConnection = [listener](std::unique_ptr<TlsConnection>) { (*listener)->stop(); },
        },
        "127.0.0.1");
    (*listener)->start();
    auto port = ready.get_future();
    ASSERT_EQ(port.wait_for(10s), std::future_status::ready);
    auto client = TlsConnection::connect("127.0.0.1", port.get(), testParameters());
    ASSERT_TRUE(client);
    // A connection is handed over once its handshake is done.
    auto handshake = std::async(std::launch::async, [&] { return (*client)->handshake(10s).ok(); });
    auto done = cancelled.get_future();
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(handshake.get());
    listener->reset();
}

// A plain TCP socket to the loopback port from the loopback address `source` (all of
// 127.0.0.0/8 is loopback), so one test can be several peers.
int connectFrom(const char* source, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The port is chosen at connect, per destination, not reserved at bind.
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the listener closed the socket: its end of the stream arrives within `wait`.
bool closedByListener(int fd, std::chrono::milliseconds wait) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

void sendText(int fd, std::string_view text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// A client with `parameters` runs its handshake to the end; true when it succeeded.
bool clientHandshake(std::uint16_t port, const TlsPskParameters& parameters) {
    auto client = TlsConnection::connect("127.0.0.1", port, parameters);
    return client && (*client)->handshake(10s).ok();
}

TEST(TlsListener, HandsOverOnlyFinishedHandshakesAndReportsOnlyFailedKeys) {
    TlsListenerLimits limits;
    limits.handshakeTimeout = 300ms;
    LoopbackListener listener(testParameters(), "127.0.0.1", 0, limits);
    const std::optional<std::uint16_t> port = listener.waitReady();
    ASSERT_TRUE(port.has_value());
    TlsPskParameters otherCode = testParameters();
    otherCode.preSharedKey[0] ^= 1;
    TlsPskParameters otherCode12 = otherCode;
    otherCode12.maximumVersion = TlsVersion::tls1_2;
    TlsPskParameters otherIdentity = testParameters();
    otherIdentity.identity = "macsync-2";

    const struct {
        const char* label;
        std::function<void()> peer;
        int keyRejections;
    } rows[] = {
        {"another code", [&] { EXPECT_FALSE(clientHandshake(*port, otherCode)); }, 1},
        {"another code over TLS 1.2", [&] { EXPECT_FALSE(clientHandshake(*port, otherCode12)); }, 1},
        {"another identity", [&] { EXPECT_FALSE(clientHandshake(*port, otherIdentity)); }, 1},
        {"an HTTP request",
         [&] {
             const int fd = connectFrom("127.0.0.1", *port);
             sendText(fd, "GET / HTTP/1.1\r\nHost: computer\r\n\r\n");
             EXPECT_TRUE(closedByListener(fd, 10s));
             ::close(fd);
         },
         0},
        {"a port scan's connect and close",
         [&] { ::close(connectFrom("127.0.0.1", *port)); }, 0},
        {"a silent peer past the deadline",
         [&] {
             const int fd = connectFrom("127.0.0.1", *port);
             EXPECT_TRUE(closedByListener(fd, 10s));
             ::close(fd);
         },
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const int before = listener.keyRejections();
        row.peer();
        // A peer with the code follows; once it is handed over, the listener has dealt with
        // the one before (one thread, connections in order).
        ASSERT_TRUE(clientHandshake(*port, testParameters()));
        ASSERT_TRUE(listener.nextConnection());
        EXPECT_EQ(listener.keyRejections() - before, row.keyRejections);
        EXPECT_EQ(listener.acceptedCount(), 0u);
    }
}

TEST(TlsListener, HoldsFewHandshakesAndNewPeersEvictTheOldest) {
    TlsListenerLimits limits;
    limits.handshakes = 4;
    limits.perPeer = 2;
    LoopbackListener listener(testParameters(), "127.0.0.1", 0, limits);
    const std::optional<std::uint16_t> port = listener.waitReady();
    ASSERT_TRUE(port.has_value());

    // Five silent peers from one address: that address keeps its two newest.
    std::vector<int> same;
    for (int i = 0; i < 5; ++i) same.push_back(connectFrom("127.0.0.2", *port));
    for (int fd : same) ASSERT_GE(fd, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(closedByListener(same[i], 10s)) << i;
    // Three more addresses fill the places: the oldest of all goes.
    std::vector<int> others;
    for (const char* source : {"127.0.0.3", "127.0.0.4", "127.0.0.5"}) others.push_back(connectFrom(source, *port));
    EXPECT_TRUE(closedByListener(same[3], 10s));
    EXPECT_LE(listener.handshakesInProgress(), 4);
    // The phone still gets through, and is handed over (taking the oldest place, unless its
    // handshake was done at the listener's first step).
    EXPECT_TRUE(clientHandshake(*port, testParameters()));
    EXPECT_TRUE(listener.nextConnection());
    EXPECT_FALSE(closedByListener(others[2], 0ms));
    EXPECT_LE(listener.handshakesInProgress(), 4);
    for (int fd : same) ::close(fd);
    for (int fd : others) ::close(fd);
}

TEST(DescriptorLimit, RaisesTheSoftLimitToTheHardOne) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 2) GTEST_SKIP() << "no room below the hard limit";
    // As a session starts with it: a soft limit below the hard one.
    rlimit lowered = limit;
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_max - 1, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(raiseDescriptorLimit(), static_cast<std::uint64_t>(limit.rlim_max));
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max);
}

}  // namespace
}  // namespace quorvel
