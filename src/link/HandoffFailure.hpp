#pragma once
// Why a handoff store operation failed, and the result type its completions receive.
// Three kinds: the store's own errors (HandoffError), a file-system error passed on as the
// system reported it, and a record that does not decode (or could not be encoded).
// description() is the text shown to the user, unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace quorvel {

enum class HandoffError {
    unavailable,  // the handoff folder does not exist as a folder
    invalidItem,  // an item that is incomplete, of an unsupported kind or a symbolic link
};

// "Handoff folder unavailable"; "This iPhone handoff is incomplete or uses an unsupported format."
std::string_view description(HandoffError error);

class HandoffFailure {
public:
    enum class Kind { handoff, fileSystem, undecodable, unencodable };

    HandoffFailure(HandoffError error) : kind_(Kind::handoff), error_(error) {}
    // A failure of a system call; `error` must be set.
    HandoffFailure(std::error_code error) : kind_(Kind::fileSystem), system_(error) {}
    // `detail` is the decoder's own account, for logs; the user sees the generic text.
    static HandoffFailure undecodable(std::string detail);
    static HandoffFailure unencodable(std::string detail);

    Kind kind() const { return kind_; }
    // The store's own error, when it is one.
    std::optional<HandoffError> handoffError() const;
    // The system's error, when it is one.
    std::error_code fileSystemError() const { return system_; }
    const std::string& detail() const { return detail_; }
    // The user-facing text: the store's texts, the system's description of a file-system error
    // ("No such file or directory"), or the fixed texts of a record that cannot be read or written.
    std::string description() const;

private:
    HandoffFailure(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    HandoffError error_ = HandoffError::invalidItem;
    std::error_code system_;
    std::string detail_;
};

// A value or the failure that prevented it.
template <class T>
class HandoffResult {
public:
    HandoffResult(T value) : state_(std::move(value)) {}
    HandoffResult(HandoffFailure failure) : state_(std::move(failure)) {}
    HandoffResult(HandoffError error) : state_(HandoffFailure(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const T* operator->() const { return &value(); }
    // Only on a failed result.
    const HandoffFailure& failure() const { return std::get<HandoffFailure>(state_); }

private:
    std::variant<T, HandoffFailure> state_;
};

}  // namespace quorvel
