// The connection over real TLS on loopback: open's three outcomes, a peer that vanishes, and
// one full exchange between the computer's end and the test client.
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkError.hpp"
#include "link/PhoneLinkParameters.hpp"
#include "platform/net/NetTestSupport.hpp"
#include "support/LinkTestClient.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace quorvel {
namespace {

using Kind = PhoneLinkMessage::Kind;
using testing::LinkTestClient;
using testing::LoopbackListener;

constexpr const char* kCode = "ABCD-EFGH-JKMN-PQ23";
// Differs from kCode in the first group alone, so a refusal comes from the code's value and not
// from its shape.
constexpr const char* kOtherCode = "ZZZZ-EFGH-JKMN-PQ23";

// Opens a TCP connection to loopback and sends nothing on it. The kernel completes the connect
// from the listen backlog, so a test can call this before accept on the same thread. The caller
// owns the returned descriptor; a failed connect closes it here and gives -1.
int plainConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Turns a thrown PhoneLinkError into a value, which lets a test compare errors and lets a worker
// thread hand one back through its future. nullopt means the operation returned normally.
// Exceptions of other types pass through.
template <class Operation>
std::optional<PhoneLinkError> errorOf(Operation operation) {
    try {
        operation();
    } catch (const PhoneLinkError& e) {
        return e;
    }
    return std::nullopt;
}

struct Server {
    // A listener that doesn't become ready leaves port 0, which the tests check before they
    // connect.
    Server() : listener(phoneLinkParameters(kCode)) { port = listener.waitReady().value_or(0); }
    std::unique_ptr<PhoneLinkConnection> accept() {
        auto connection = listener.nextConnection();
        return connection ? std::make_unique<PhoneLinkConnection>(std::move(connection)) : nullptr;
    }
    LoopbackListener listener;
    std::uint16_t port = 0;
};

// The server end before its handshake, which the listener would otherwise run itself.
struct BareServer {
    std::unique_ptr<PhoneLinkConnection> accept() {
        // The parameters are built anew for each call, so one BareServer can accept several
        // connections in turn, as the wrong-code test does.
        auto connection = listener.next(phoneLinkParameters(kCode));
        return connection ? std::make_unique<PhoneLinkConnection>(std::move(connection)) : nullptr;
    }
    testing::PlainListener listener;
    // Initialized from listener, which therefore has to stay declared above it.
    std::uint16_t port = listener.port();
};

// The peer completes TCP but sends no TLS bytes, so the deadline is the one thing that can end
// open.
TEST(PhoneLinkTlsTest, OpenAgainstASilentPeerTimesOutAfterTheDeadlineAndCancels) {
    BareServer server;
    ASSERT_NE(server.port, 0);
    const int silent = plainConnect(server.port);
    ASSERT_GE(silent, 0);
    auto connection = server.accept();
    ASSERT_TRUE(connection);

    const auto started = std::chrono::steady_clock::now();
    // The argument is in seconds: 0.3 here is the 300 ms checked below. There is no upper bound on
    // the elapsed time, so a slow machine can't fail the test.
    const auto error = errorOf([&] { connection->open(0.3); });
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), PhoneLinkError::Kind::timedOut);
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_TRUE(connection->isCancelled());
    // The cancel reached the socket: the silent peer sees the end of the stream.
    char byte = 0;
    // recv returns 0 at an orderly end of stream. A reset would give -1, and a byte sent by the
    // server before the cancel would give 1.
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0);
    ::close(silent);
}

TEST(PhoneLinkTlsTest, OpenRejectsAnotherCodeAtOnceAndEndsAsClosedWhenCancelled) {
    BareServer server;
    ASSERT_NE(server.port, 0);
    {
        // Both ends must take part in the handshake, so the client runs on its own thread. If an
        // ASSERT returns early, the future's destructor still waits for that thread, and server,
        // declared further out, is still alive then.
        auto client = std::async(std::launch::async, [&] {
            return errorOf([&] { LinkTestClient::connect(server.port, kOtherCode, 10); });
        });
        auto connection = server.accept();
        ASSERT_TRUE(connection);
        const auto error = errorOf([&] { connection->open(10); });
        ASSERT_TRUE(error);
        // The kind is what shows a prompt refusal: waiting out the 10 seconds would have ended as
        // timedOut.
        EXPECT_EQ(error->kind(), PhoneLinkError::Kind::connection);
        EXPECT_TRUE(error->isTls());
        EXPECT_EQ(error->description(),
                  "The Mac didn't accept the pairing code. Check the code in the iPhone Sync pane of Quorvel on your "
                  "Mac.");
        EXPECT_TRUE(connection->isCancelled());
        const auto clientError = client.get();
        ASSERT_TRUE(clientError);
        EXPECT_EQ(clientError->kind(), PhoneLinkError::Kind::connection);
    }
    {
        const int silent = plainConnect(server.port);
        ASSERT_GE(silent, 0);
        auto connection = server.accept();
        ASSERT_TRUE(connection);
        // Cancelled before open starts, so open must report closed instead of waiting for the
        // silent peer until the deadline.
        connection->cancel();
        const auto error = errorOf([&] { connection->open(10); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), PhoneLinkError::Kind::closed);
        ::close(silent);
    }
}

// The read has no deadline of its own here, so it is the loss of the peer that has to end it.
TEST(PhoneLinkTlsTest, APendingReadEndsWhenAReadyPeerVanishes) {
    Server server;
    ASSERT_NE(server.port, 0);
    auto client = std::async(std::launch::async, [&] { return LinkTestClient::connect(server.port, kCode, 10); });
    auto connection = server.accept();
    ASSERT_TRUE(connection);
    connection->open(10);
    std::unique_ptr<LinkTestClient> phone = client.get();

    // Nothing makes the read start before the phone cancels. Either order must end in an error, so
    // the test doesn't depend on thread timing.
    auto pending = std::async(std::launch::async, [&] { return errorOf([&] { connection->receive(); }); });
    // Gone without a goodbye: no close alert, just the socket closing.
    phone->cancel();
    phone.reset();
    const auto error = pending.get();
    ASSERT_TRUE(error);
    // A socket that closes without an alert may surface as an ended stream or as a failed
    // connection, so both kinds pass.
    EXPECT_TRUE(error->kind() == PhoneLinkError::Kind::closed || error->kind() == PhoneLinkError::Kind::connection)
        << error->description();
    EXPECT_TRUE(connection->isCancelled());
}

TEST(PhoneLinkTlsTest, OneFullExchangeWithAnOriginal) {
    Server server;
    ASSERT_NE(server.port, 0);
    // More than two full buffers: the loop below needs at least three reads, of up to 1,048,576,
    // 1,048,576 and 402,848 bytes.
    std::vector<std::uint8_t> original(2'500'000);
    // The bytes run 7, 138, 13 and so on, repeating after 256. A lost or doubled stretch shows up
    // in the comparison.
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i * 131 + 7);
    PhoneLinkPhoto photo;
    photo.item = PhoneLinkItem{Uuid::random(), "digest", static_cast<std::int64_t>(original.size())};
    // Halves and quarters are exact in a double of this size, so the equality check on the
    // received photo can demand every fraction.
    photo.capturedAt = 1700000000123.5;
    photo.format = CaptureFormat::bayerRAW;
    photo.fileExtension = "dng";
    photo.edit.modifiedAt = 1700000000999.75;
    photo.edit.sourceDeviceName = "Test Phone";

    // The phone's side runs to its own script: it sends bye right after the original and only then
    // waits for stored. The messages it received are returned, so the expectations run on the test
    // thread.
    auto phone = std::async(std::launch::async, [&] {
        auto client = LinkTestClient::connect(server.port, kCode, 10);
        client->send(PhoneLinkMessage::hello("Test Phone"));
        PhoneLinkMessage welcome = client->expect(Kind::welcome);
        client->send(PhoneLinkMessage::put(photo));
        client->sendRaw(original);
        client->send(PhoneLinkMessage::bye());
        PhoneLinkMessage stored = client->expect(Kind::stored);
        return std::make_pair(welcome, stored);
    });

    auto connection = server.accept();
    ASSERT_TRUE(connection);
    connection->open(20);
    const PhoneLinkMessage hello = connection->expect(Kind::hello);
    EXPECT_EQ(hello, PhoneLinkMessage::hello("Test Phone"));
    connection->send(PhoneLinkMessage::welcome("Studio", "4F1C2B3A-0000-4000-8000-00000000AB12"));
    const PhoneLinkMessage put = connection->receive();
    ASSERT_EQ(put.kind, Kind::put);
    ASSERT_TRUE(put.photo);
    EXPECT_EQ(*put.photo, photo);
    // Streamed the way the receiving end stores an original: reads of at most 1 MiB.
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    while (received.size() < original.size()) {
        // Capped at what is left of the original. A larger read could swallow the start of the bye
        // that follows directly in the stream.
        const std::size_t want = std::min(buffer.size(), original.size() - received.size());
        // A read may return less than was asked for, so just the first got bytes of the buffer are
        // appended.
        const std::size_t got = connection->receiveInto(std::span(buffer).first(want));
        received.insert(received.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_TRUE(received == original);
    // Reading bye cleanly shows that the loop stopped exactly at the original's last byte.
    EXPECT_EQ(connection->receive().kind, Kind::bye);
    connection->send(PhoneLinkMessage::stored(photo.item.id, "digest"));

    // get also rethrows whatever failed on the phone's thread.
    const auto [welcome, stored] = phone.get();
    EXPECT_EQ(welcome, PhoneLinkMessage::welcome("Studio", "4F1C2B3A-0000-4000-8000-00000000AB12"));
    EXPECT_EQ(stored, PhoneLinkMessage::stored(photo.item.id, "digest"));
}

}  // namespace
}  // namespace quorvel
