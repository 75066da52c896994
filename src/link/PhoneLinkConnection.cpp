#include "link/PhoneLinkConnection.hpp"

#include "link/PhoneLinkError.hpp"
#include "platform/base/Check.hpp"
#include "platform/net/TlsConnection.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

namespace quorvel {

namespace {

constexpr const char* kNoMessage = "The Mac reported a problem.";

// Frames are at most 8 MiB, so a read never needs more than this at once; it also bounds the
// memory an exact read commits before the bytes have arrived.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

std::chrono::milliseconds deadlineFrom(double seconds) {
    // A day is far beyond any handshake and keeps the conversion in range.
    constexpr double kLongest = 86'400;
    if (!(seconds > 0)) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(std::min(seconds, kLongest) * 1000)));
}

}  // namespace

// Marks one operation in flight: the connection carries one conversation, so a second caller
// at the same time is a fault of the caller.
class PhoneLinkConnection::Operation {
public:
    explicit Operation(PhoneLinkConnection& owner) : owner_(owner) {
        [[maybe_unused]] const bool wasBusy = owner_.busy_.exchange(true);
        QUORVEL_CHECK(!wasBusy);
        QUORVEL_CHECK(owner_.state_ != State::idle);
    }
    ~Operation() { owner_.busy_.store(false); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    PhoneLinkConnection& owner_;
};

PhoneLinkConnection::PhoneLinkConnection(std::unique_ptr<PhoneLinkTransport> transport) : transport_(std::move(transport)) {
    QUORVEL_CHECK(transport_ != nullptr);
}

PhoneLinkConnection::PhoneLinkConnection(std::unique_ptr<TlsConnection> connection)
    : PhoneLinkConnection(makeTlsTransport(std::move(connection))) {}

PhoneLinkConnection::~PhoneLinkConnection() = default;

void PhoneLinkConnection::open(double timeoutSeconds) {
    QUORVEL_CHECK(state_ == State::idle);
    QUORVEL_CHECK(!busy_.load());
    // Ready, failure and deadline are all decided by this one call on this thread, so exactly
    // one outcome is reported.
    NetResult<void> result = transport_->handshake(deadlineFrom(timeoutSeconds));
    if (result) {
        state_ = State::ready;
        return;
    }
    state_ = State::failed;
    transport_->cancel();
    switch (result.error().kind) {
    case NetErrorKind::timedOut:
        throw PhoneLinkError::timedOut();
    case NetErrorKind::closed:
        throw PhoneLinkError::closed();
    case NetErrorKind::tls:
    case NetErrorKind::other:
        throw PhoneLinkError::connection(result.error());
    }
    throw PhoneLinkError::connection(result.error());
}

void PhoneLinkConnection::fail(NetError error) {
    // A stream that failed is not used again: the peer and this end no longer agree on where
    // the next frame starts.
    state_ = State::failed;
    transport_->cancel();
    switch (error.kind) {
    case NetErrorKind::closed:
        throw PhoneLinkError::closed();
    case NetErrorKind::timedOut:
        throw PhoneLinkError::timedOut();
    case NetErrorKind::tls:
    case NetErrorKind::other:
        break;
    }
    throw PhoneLinkError::connection(std::move(error));
}

void PhoneLinkConnection::send(const PhoneLinkMessage& message) {
    Operation operation(*this);
    const std::string json = message.encoded();
    if (json.size() > maximumFrameLength) throw PhoneLinkError::protocolViolation();
    const auto length = static_cast<std::uint32_t>(json.size());
    std::vector<std::uint8_t> frame;
    frame.reserve(4 + json.size());
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(length >> shift));
    frame.insert(frame.end(), json.begin(), json.end());
    if (auto sent = transport_->send(frame); !sent) fail(sent.error());
}

void PhoneLinkConnection::sendRaw(std::span<const std::uint8_t> bytes) {
    Operation operation(*this);
    if (auto sent = transport_->send(bytes); !sent) fail(sent.error());
}

void PhoneLinkConnection::setReadDeadlines(ReadDeadlines deadlines) {
    const auto wait = [](std::optional<double> seconds) -> Wait {
        if (!seconds) return std::nullopt;
        return deadlineFrom(*seconds);
    };
    betweenMessages_ = wait(deadlines.betweenMessages);
    withinMessage_ = wait(deadlines.withinMessage);
}

std::size_t PhoneLinkConnection::receiveInto(std::span<std::uint8_t> buffer) {
    Operation operation(*this);
    return readSome(buffer, withinMessage_);
}

std::size_t PhoneLinkConnection::readSome(std::span<std::uint8_t> buffer, Wait wait) {
    if (buffer.empty()) return 0;
    auto received = transport_->receive(buffer, wait);
    if (!received) fail(received.error());
    // The transport returns no bytes only at the end of the stream, which ends the conversation
    // as any failure does.
    if (received->count == 0) fail(NetError{NetErrorKind::closed, "the peer closed the connection"});
    return received->count;
}

std::vector<std::uint8_t> PhoneLinkConnection::receiveUpTo(std::size_t maximum) {
    Operation operation(*this);
    // One read never returns more than a chunk, so the buffer need not be larger.
    std::vector<std::uint8_t> bytes(std::min(maximum, kReadChunk));
    bytes.resize(readSome(bytes, withinMessage_));
    return bytes;
}

std::vector<std::uint8_t> PhoneLinkConnection::readExactly(std::int64_t count, Wait first, Wait rest) {
    std::vector<std::uint8_t> bytes;
    if (count <= 0) return bytes;
    const auto wanted = static_cast<std::uint64_t>(count);
    // Reserved for a frame's body at most: a larger count (from a peer's figure) grows with the
    // bytes that actually arrive.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, maximumFrameLength)));
    while (bytes.size() < wanted) {
        if (transport_->isCancelled()) throw PhoneLinkError::closed();
        const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - bytes.size(), kReadChunk));
        const std::size_t start = bytes.size();
        bytes.resize(start + ask);
        bytes.resize(start + readSome(std::span(bytes).subspan(start, ask), start == 0 ? first : rest));
    }
    return bytes;
}

std::vector<std::uint8_t> PhoneLinkConnection::receiveExactly(std::int64_t count) {
    Operation operation(*this);
    return readExactly(count, withinMessage_, withinMessage_);
}

PhoneLinkMessage PhoneLinkConnection::receive() {
    Operation operation(*this);
    return receiveFrame();
}

PhoneLinkMessage PhoneLinkConnection::receiveFrame() {
    // The pause before a message may be long; once its first byte came, the rest follows.
    const std::vector<std::uint8_t> header = readExactly(4, betweenMessages_, withinMessage_);
    std::uint32_t length = 0;
    for (std::uint8_t byte : header) length = (length << 8) | byte;
    if (length == 0 || length > maximumFrameLength) {
        // Nothing after the header is read: the peer cannot make this end allocate or wait for
        // a body it refuses anyway.
        throw PhoneLinkError::protocolViolation();
    }
    const std::vector<std::uint8_t> body = readExactly(length, withinMessage_, withinMessage_);
    return PhoneLinkMessage::decode(body);
}

PhoneLinkMessage PhoneLinkConnection::expect(PhoneLinkMessage::Kind kind) {
    Operation operation(*this);
    PhoneLinkMessage message = receiveFrame();
    if (message.kind == PhoneLinkMessage::Kind::failure) {
        // An empty sentence would show the user a blank error.
        if (!message.message || message.message->empty()) throw PhoneLinkError::remote(kNoMessage);
        throw PhoneLinkError::remote(*std::move(message.message));
    }
    if (message.kind != kind) throw PhoneLinkError::protocolViolation();
    return message;
}

void PhoneLinkConnection::cancel() { transport_->cancel(); }

bool PhoneLinkConnection::isCancelled() const { return transport_->isCancelled(); }

}  // namespace quorvel
