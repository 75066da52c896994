#include "NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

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
    auto done = cancelled.get_future();
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
    listener->reset();
}

}  // namespace
}  // namespace quorvel
