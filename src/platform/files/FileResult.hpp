#pragma once
// A value or the error that prevented it. File operations fail for ordinary reasons (a name
// taken, a full disk), so they report errors as values, never as exceptions.
#include <cassert>
#include <system_error>
#include <utility>
#include <variant>

namespace quorvel {

template <typename T>
class FileResult {
public:
    FileResult(T value) : state_(std::move(value)) {}
    FileResult(std::error_code error) : state_(error) { assert(error); }

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Empty when the result holds a value.
    std::error_code error() const {
        if (const auto* e = std::get_if<std::error_code>(&state_)) return *e;
        return {};
    }

private:
    std::variant<T, std::error_code> state_;
};

// The error code for an errno value; compare with std::errc (for example
// `ec == std::errc::file_exists`).
inline std::error_code errnoCode(int error) { return {error, std::generic_category()}; }

}  // namespace quorvel
