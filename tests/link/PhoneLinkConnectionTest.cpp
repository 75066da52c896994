// Framing over a socket pair: the exact bytes a peer writes, what the connection makes of them,
// and what it leaves unread for the next frame or original.
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkError.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "support/SocketPairTransport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace quorvel {
namespace {

using Kind = PhoneLinkMessage::Kind;
using testing::SocketPairTransport;

// The length goes out as four bytes, most significant first: 13 becomes 00 00 00 0D.
std::string header(std::uint32_t length) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    return bytes;
}

// The length counts the JSON's bytes and leaves out the four header bytes.
std::string frame(const std::string& json) { return header(static_cast<std::uint32_t>(json.size())) + json; }

// A single send may take just part of the bytes, so the loop drops what was written and goes on
// with the rest. MSG_NOSIGNAL makes a closed other end an error return instead of a SIGPIPE that
// would end the test process.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Everything left in the socket up to the peer's end of the stream.
std::string drain(int fd) {
    // Blocks until the other side ends its stream, so a caller must make sure that this happens.
    std::string rest;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // An interrupted call has lost nothing and is repeated; other errors end the reading like
        // an end of stream.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return rest;
        rest.append(buffer, static_cast<std::size_t>(got));
    }
}

// A connection over a socket pair whose other end a test writes to directly.
struct Pair {
    Pair() {
        auto [made, other] = SocketPairTransport::make();
        // The raw pointer is taken before ownership moves into the connection. It stays usable for
        // counting reads and reaching the socket as long as the connection keeps the transport.
        transport = made.get();
        peer = other;
        connection.emplace(std::move(made));
        connection->open(1);
    }
    ~Pair() {
        // Joined before the descriptor is closed, so the writer can't use a closed number.
        // Destroying a thread that is still joinable would end the process.
        if (writer.joinable()) writer.join();
        if (peer >= 0) ::close(peer);
    }
    // Writes from a thread of its own (a large body fills the socket buffer), then ends the
    // peer's side of the stream.
    void peerWrites(std::string bytes) {
        // The bytes move into the thread's own closure, because the parameter is gone once this
        // function returns.
        writer = std::thread([this, bytes = std::move(bytes)] {
            writeAll(peer, bytes);
            ::shutdown(peer, SHUT_WR);
        });
    }
    std::string unread() {
        if (writer.joinable()) {
            // Drained before the join: the writer may be blocked on a full socket buffer until
            // someone reads, so joining first could wait forever.
            std::string rest = drain(transport->fd());
            writer.join();
            return rest;
        }
        return drain(transport->fd());
    }

    SocketPairTransport* transport = nullptr;
    // The test's own end of the pair; -1 means that it is already closed.
    int peer = -1;
    // Optional so that it can be built inside the constructor, after the transport pointer has
    // been saved.
    std::optional<PhoneLinkConnection> connection;
    std::thread writer;
};

using Outcome = std::variant<Kind, PhoneLinkError::Kind>;

// Folds a returned message and a thrown PhoneLinkError into one comparable value. Other exceptions
// pass through and fail the test. Callers whose operation returns no message return ok() just to
// fit this shape.
template <class Read>
Outcome outcomeOf(Read read) {
    try {
        return read().kind;
    } catch (const PhoneLinkError& e) {
        return e.kind();
    }
}

TEST(PhoneLinkConnectionTest, FramesAreReadExactlyAndBadLengthsLeaveTheBodyUnread) {
    // Exactly 13 bytes, which is why the cut-off rows announce a length of 13.
    const std::string ok = R"({"kind":"ok"})";
    const std::string bye = frame(R"({"kind":"bye"})");
    const std::uint32_t limit = PhoneLinkConnection::maximumFrameLength;
    // A frame of exactly the limit: JSON may end in white space.
    const std::string largest = ok + std::string(limit - ok.size(), ' ');
    // One byte more than allowed, all of it expected back unread: the length must be refused
    // before any of the body is read.
    const std::string overLimitBody(limit + 1, 'x');

    const struct {
        const char* label;
        std::string written;
        Outcome outcome;
        std::string unread;
    } cases[] = {
        {"a frame, then the next", frame(ok) + bye, Kind::ok, bye},
        {"a frame, then raw bytes", frame(ok) + "RAW", Kind::ok, "RAW"},
        {"length 0", header(0) + ok, PhoneLinkError::Kind::protocolViolation, ok},
        {"length one over the limit", header(limit + 1) + overLimitBody, PhoneLinkError::Kind::protocolViolation,
         overLimitBody},
        {"length 0xFFFFFFFF", header(0xFFFFFFFF) + "0123456789", PhoneLinkError::Kind::protocolViolation, "0123456789"},
        {"length at the limit", header(limit) + largest + bye, Kind::ok, bye},
        {"body not JSON, next frame intact", frame("{kind") + bye, PhoneLinkError::Kind::protocolViolation, bye},
        {"end of stream before a frame", "", PhoneLinkError::Kind::closed, ""},
        {"end of stream mid-header", header(13).substr(0, 2), PhoneLinkError::Kind::closed, ""},
        {"end of stream mid-body", header(13) + R"({"kind":)", PhoneLinkError::Kind::closed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Pair pair;
        pair.peerWrites(c.written);
        EXPECT_EQ(outcomeOf([&] { return pair.connection->receive(); }), c.outcome);
        // Reads the socket directly, past the connection, so bytes that the connection had read
        // ahead would be missing here.
        const std::string rest = pair.unread();
        EXPECT_EQ(rest.size(), c.unread.size());
        // Compared as a truth value so that a mismatch doesn't print whole bodies; the size check
        // above gives the useful hint.
        EXPECT_TRUE(rest == c.unread);
    }
}

TEST(PhoneLinkConnectionTest, ExpectReturnsOnlyTheAskedKindAndTurnsFailuresIntoRemote) {
    const struct {
        const char* label;
        std::string json;
        Kind expected;
        Outcome outcome;
        std::string sentence;
    } cases[] = {
        {"the asked kind", R"({"kind":"hello","version":1,"deviceName":"P"})", Kind::hello, Kind::hello, ""},
        {"failure without message", R"({"kind":"failure"})", Kind::hello, PhoneLinkError::Kind::remote,
         "The Mac reported a problem."},
        {"failure with empty message", R"({"kind":"failure","message":""})", Kind::hello, PhoneLinkError::Kind::remote,
         "The Mac reported a problem."},
        {"failure with message", R"({"kind":"failure","message":"The disk is full."})", Kind::stored,
         PhoneLinkError::Kind::remote, "The disk is full."},
        {"failure is never returned", R"({"kind":"failure","message":"No."})", Kind::failure,
         PhoneLinkError::Kind::remote, "No."},
        {"another kind", R"({"kind":"have","items":[]})", Kind::hello, PhoneLinkError::Kind::protocolViolation,
         "The Mac answered with something unexpected. Update Quorvel on both devices."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Pair pair;
        pair.peerWrites(frame(c.json));
        std::string sentence;
        const Outcome outcome = outcomeOf([&] {
            // The sentence is copied on the way out and the error thrown again, so outcomeOf still
            // sees its kind. It stays empty when the asked kind arrives.
            try {
                return pair.connection->expect(c.expected);
            } catch (const PhoneLinkError& e) {
                sentence = e.description();
                throw;
            }
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(sentence, c.sentence);
    }
}

TEST(PhoneLinkConnectionTest, ExactReadsTakeTheOriginalBetweenTwoFrames) {
    std::string original(300'000, '\0');
    // 131 is odd, so any 256 bytes in a row are all different (7, 138, 13, ...). Lost or shifted
    // bytes then show up, unless the shift is a multiple of 256.
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 131 + 7);
    Pair pair;
    pair.peerWrites(frame(R"({"kind":"ok"})") + original + frame(R"({"kind":"bye"})"));

    EXPECT_EQ(pair.connection->receive().kind, Kind::ok);
    // Must stop at the original's last byte: one byte more or less would spoil the header of the
    // frame that follows.
    const std::vector<std::uint8_t> bytes = pair.connection->receiveExactly(300'000);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == original);
    EXPECT_EQ(pair.connection->receive().kind, Kind::bye);
    EXPECT_EQ(pair.unread(), "");

    // The stream has ended by now, so a zero or negative count can return empty only if it doesn't
    // touch the transport. The unchanged read count confirms this.
    const int readsBefore = pair.transport->reads();
    EXPECT_TRUE(pair.connection->receiveExactly(0).empty());
    EXPECT_TRUE(pair.connection->receiveExactly(-5).empty());
    EXPECT_EQ(pair.transport->reads(), readsBefore);
}

TEST(PhoneLinkConnectionTest, OneReadReturnsWhatIsThereUpToTheMaximum) {
    Pair pair;
    pair.peerWrites("0123456789");
    // The ten bytes are sent in one go, so this takes four and leaves six for the next read.
    const std::vector<std::uint8_t> first = pair.connection->receiveUpTo(4);
    EXPECT_EQ(std::string(first.begin(), first.end()), "0123");
    std::vector<std::uint8_t> buffer(64);
    // Returns with six bytes although the buffer has room for 64: it doesn't wait to fill it. Just
    // the first `got` bytes are meaningful.
    const std::size_t got = pair.connection->receiveInto(buffer);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got)), "456789");
    // At the end of the stream a read throws closed instead of returning an empty result.
    EXPECT_EQ(outcomeOf([&] {
                  pair.connection->receiveUpTo(4);
                  return PhoneLinkMessage::ok();
              }),
              Outcome(PhoneLinkError::Kind::closed));
}

TEST(PhoneLinkConnectionTest, SendWritesOneFrameOrNothing) {
    Pair pair;
    pair.connection->send(PhoneLinkMessage::ok());
    const std::uint8_t raw[] = {1, 2, 3};
    // Raw bytes go out without a header, as an original's bytes do.
    pair.connection->sendRaw(raw);

    PhoneLinkMessage unwritable = PhoneLinkMessage::failure("");
    unwritable.message = "\xC3";  // cut-off UTF-8
    EXPECT_THROW(pair.connection->send(unwritable), JsonEncodingError);
    // The text alone is as long as a frame may be, so the JSON around it takes the body over the
    // limit.
    PhoneLinkMessage tooLong = PhoneLinkMessage::failure(std::string(PhoneLinkConnection::maximumFrameLength, 'x'));
    EXPECT_EQ(outcomeOf([&] {
                  pair.connection->send(tooLong);
                  return PhoneLinkMessage::ok();
              }),
              Outcome(PhoneLinkError::Kind::protocolViolation));

    ::shutdown(pair.transport->fd(), SHUT_WR);
    // Nothing follows the first frame and the three raw bytes, so neither refused message left a
    // header or part of a body behind. The shutdown above lets the drain end.
    EXPECT_EQ(drain(pair.peer), frame(R"({"kind":"ok"})") + "\x01\x02\x03");
}

TEST(PhoneLinkConnectionTest, AFailedStreamIsCancelledAtOnce) {
    Pair pair;
    ::close(pair.peer);
    // Keeps the destructor from closing the same number again, which could by then belong to
    // another descriptor.
    pair.peer = -1;
    std::optional<PhoneLinkError> error;
    // Caught here instead of through outcomeOf, because the test needs the whole error and not
    // just its kind.
    try {
        pair.connection->send(PhoneLinkMessage::ok());
    } catch (const PhoneLinkError& e) {
        error = e;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), PhoneLinkError::Kind::connection);
    EXPECT_FALSE(error->isTls());
    EXPECT_EQ(error->description(), "The connection to the Mac was lost (Broken pipe). It will continue next time.");
    EXPECT_TRUE(pair.connection->isCancelled());
}

TEST(PhoneLinkConnectionTest, CancelEndsAPendingReadAndStopsExactReadsBeforeTheirNextRead) {
    Pair pair;
    // A header without its body: the first read takes these four bytes, and the second waits for
    // 13 that don't come.
    writeAll(pair.peer, header(13));
    // The async policy gives the read a thread of its own; a deferred one would not start until
    // get() and the wait below would not end.
    auto pending = std::async(std::launch::async, [&] { return outcomeOf([&] { return pair.connection->receive(); }); });
    // Once the body's read has started it is blocked in the socket or about to be; either way
    // cancel must end it.
    while (pair.transport->reads() < 2) std::this_thread::yield();
    pair.connection->cancel();
    EXPECT_EQ(pending.get(), Outcome(PhoneLinkError::Kind::closed));

    const int readsBefore = pair.transport->reads();
    // After a cancel the call must fail before it reaches the transport, which the equal read
    // counts show.
    EXPECT_EQ(outcomeOf([&] {
                  pair.connection->receiveExactly(10);
                  return PhoneLinkMessage::ok();
              }),
              Outcome(PhoneLinkError::Kind::closed));
    EXPECT_EQ(pair.transport->reads(), readsBefore);
}

TEST(PhoneLinkConnectionTest, ReadDeadlinesBoundThePauseBeforeAMessageAndEachReadInsideOne) {
    const std::string ok = R"({"kind":"ok"})";
    // Long enough that a read it bounded by mistake could not end before it.
    constexpr double kLong = 20;
    struct Row {
        const char* label;
        // The first value bounds the wait for a message to begin, the second each read once inside
        // one. Giving the other slot 20 seconds shows which of the two ended the read.
        PhoneLinkConnection::ReadDeadlines deadlines;
        std::string written;  // the peer then stays silent, without closing
        bool raw;             // read as an original's bytes, not as a frame
        Outcome outcome;
    };
    // Half a header already counts as inside a message, so the 0.2 second limit applies there. An
    // original's bytes fall under the second limit even before the first of them arrives.
    const std::vector<Row> rows{
        {"silence before a message", {0.2, kLong}, "", false, PhoneLinkError::Kind::timedOut},
        {"a header announcing 8 MiB, one byte, then silence", {kLong, 0.2}, header(8'388'608) + "{", false,
         PhoneLinkError::Kind::timedOut},
        {"half a header", {kLong, 0.2}, header(13).substr(0, 2), false, PhoneLinkError::Kind::timedOut},
        {"silence inside an original", {kLong, 0.2}, "", true, PhoneLinkError::Kind::timedOut},
        {"a whole message in time", {0.2, 0.2}, frame(ok), false, Kind::ok},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        Pair pair;
        pair.connection->setReadDeadlines(row.deadlines);
        // Written without ending the stream, so the connection meets silence and not a close,
        // which would give a different outcome. The rows are small enough to write from the test's
        // own thread.
        writeAll(pair.peer, row.written);
        const auto began = std::chrono::steady_clock::now();
        const Outcome outcome = outcomeOf([&] {
            if (!row.raw) return pair.connection->receive();
            std::uint8_t buffer[16];
            pair.connection->receiveInto(buffer);
            return PhoneLinkMessage::ok();
        });
        EXPECT_EQ(outcome, row.outcome);
        // Ending well before 20 seconds proves that the short deadline was the one applied.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::duration<double>(kLong));
        // A deadline missed ends the conversation.
        EXPECT_EQ(pair.connection->isCancelled(), std::holds_alternative<PhoneLinkError::Kind>(row.outcome));
    }
}

}  // namespace
}  // namespace quorvel
