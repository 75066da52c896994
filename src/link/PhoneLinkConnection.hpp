#pragma once
// One link connection carrying framed messages, and after each "put" the raw bytes of one
// original. Used by both ends: the link server wraps every accepted connection, the test
// client wraps the connection it made.
//
// Frame: a 4-byte big-endian length N, then N bytes of UTF-8 JSON holding one PhoneLinkMessage.
// A receiver accepts N from 1 to maximumFrameLength; any other length ends the conversation
// as protocolViolation before a body byte is read (there is no resynchronising a stream).
//
// Threads: every operation blocks its caller, which is the connection's own session thread:
// one operation at a time, each finished before the next starts (checked). `cancel` may be
// called from any thread; it ends a pending operation and every later one as `closed`.
//
// Failures are thrown as PhoneLinkError:
//   - open: `connection` for a TLS or network failure (isTls() for a wrong pairing code),
//     `timedOut` when the handshake misses its deadline, `closed` when cancelled;
//   - reads and writes: `connection` for a network failure, `closed` at the end of the stream
//     or after a cancel; `receive` and `expect` add `protocolViolation`, `expect` adds `remote`.
// Any failure of the stream after open, the end of the stream included, cancels the
// connection at once, so nothing more is read from or written to it. A bad frame or message
// does not: the caller may still send its "failure" before it ends the conversation.
//
// Usage (server end):
//     PhoneLinkConnection connection(std::move(accepted));   // a TlsConnection from the listener
//     connection.open(20);
//     PhoneLinkMessage hello = connection.expect(PhoneLinkMessage::Kind::hello);
//     connection.send(PhoneLinkMessage::welcome(name, id));
//     for (;;) { PhoneLinkMessage m = connection.receive(); ... }
#include "link/PhoneLinkMessage.hpp"
#include "link/PhoneLinkTransport.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

class PhoneLinkConnection {
public:
    // The largest frame body a receiver accepts (8 MiB).
    static constexpr std::uint32_t maximumFrameLength = 8'388'608;

    explicit PhoneLinkConnection(std::unique_ptr<PhoneLinkTransport> transport);
    explicit PhoneLinkConnection(std::unique_ptr<TlsConnection> connection);
    // Closes the stream (a TLS connection sends its close alert unless it was cancelled).
    ~PhoneLinkConnection();
    PhoneLinkConnection(const PhoneLinkConnection&) = delete;
    PhoneLinkConnection& operator=(const PhoneLinkConnection&) = delete;

    // Runs the handshake of the transport's end within `timeoutSeconds` (NaN or less than 0
    // count as 0). Called once, before any other operation. On any failure the connection is
    // cancelled.
    void open(double timeoutSeconds);

    // Writes one frame. A message that cannot be encoded throws JsonEncodingError, and one
    // whose JSON is longer than maximumFrameLength throws protocolViolation; nothing is written
    // in either case.
    void send(const PhoneLinkMessage& message);
    // Writes the bytes as they are.
    void sendRaw(std::span<const std::uint8_t> bytes);

    // Reads one frame and decodes it.
    PhoneLinkMessage receive();
    // One read of 1 to `maximum` bytes (none when `maximum` is 0).
    std::vector<std::uint8_t> receiveUpTo(std::size_t maximum);
    // One read into `buffer`: 1 to buffer.size() bytes (0 for an empty buffer). Lets an original
    // stream into a file without a buffer per read.
    std::size_t receiveInto(std::span<std::uint8_t> buffer);
    // Exactly `count` bytes (none when `count` is 0 or less). Each read asks for no more than is
    // still missing, so the bytes after them (the next frame, an original) stay unread. Stops
    // with `closed` before its next read once the connection is cancelled.
    std::vector<std::uint8_t> receiveExactly(std::int64_t count);
    // Reads one frame that must be of `kind`. A "failure" throws `remote` with its message (or
    // "The Mac reported a problem." when it has none), whatever `kind` is; any other kind
    // throws protocolViolation.
    PhoneLinkMessage expect(PhoneLinkMessage::Kind kind);

    // Read deadlines, in seconds (none: wait for ever, the default). `betweenMessages` bounds
    // the wait for the first byte of a frame; `withinMessage` bounds the wait for each further
    // read inside a frame and for every read of raw bytes (an original). A read that misses
    // its deadline fails as `timedOut` and ends the conversation, so a silent peer cannot hold
    // the connection open.
    struct ReadDeadlines {
        std::optional<double> betweenMessages;
        std::optional<double> withinMessage;
    };
    void setReadDeadlines(ReadDeadlines deadlines);

    // Shuts the stream down; any thread, idempotent.
    void cancel();
    bool isCancelled() const;

private:
    enum class State { idle, ready, failed };
    class Operation;

    [[noreturn]] void fail(NetError error);
    using Wait = std::optional<std::chrono::milliseconds>;
    std::vector<std::uint8_t> readExactly(std::int64_t count, Wait first, Wait rest);
    PhoneLinkMessage receiveFrame();
    std::size_t readSome(std::span<std::uint8_t> buffer, Wait wait);

    std::unique_ptr<PhoneLinkTransport> transport_;
    State state_ = State::idle;
    std::atomic<bool> busy_{false};
    Wait betweenMessages_;
    Wait withinMessage_;
};

}  // namespace quorvel
