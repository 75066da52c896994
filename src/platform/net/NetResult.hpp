#pragma once
// Outcomes of the link transport's operations. A peer with the wrong key, a silent peer and a
// cancelled connection are ordinary events on a network, so they come back as values.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace quorvel {

// How an operation failed. The kinds are what a caller must tell apart: `tls` is a handshake
// or record failure that OpenSSL reported (a peer with another pairing code, an alert, text
// that is not TLS); `closed` is the end of the stream or a cancel; `timedOut` is a deadline
// that passed; `other` is an operating-system error, described by its errno text.
enum class NetErrorKind { tls, closed, timedOut, other };

struct NetError {
    NetErrorKind kind = NetErrorKind::other;
    std::string message;  // for logs and status lines; never carries key material
};

// A value or the error that prevented it.
template <typename T>
class NetResult {
public:
    NetResult(T value) : state_(std::move(value)) {}
    NetResult(NetError error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only when the result holds an error.
    const NetError& error() const { return std::get<NetError>(state_); }

private:
    std::variant<T, NetError> state_;
};

// Success, or the error of an operation that returns nothing.
template <>
class NetResult<void> {
public:
    NetResult() = default;
    NetResult(NetError error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Only when the result holds an error.
    const NetError& error() const {
        assert(failed_);
        return error_;
    }

private:
    NetError error_;
    bool failed_ = false;
};

}  // namespace quorvel
