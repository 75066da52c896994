#pragma once
// An optional value kept on the heap: one pointer wide when empty. For record members that
// most records lack, so a library of a million photos does not carry their full size in
// every record. Reads like std::optional; copies copy the value.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvel {

template <class T>
class OutOfLine;

namespace base::detail {
template <class U>
inline constexpr bool isOptionalLike = false;
template <class U>
inline constexpr bool isOptionalLike<std::optional<U>> = true;
template <class U>
inline constexpr bool isOptionalLike<OutOfLine<U>> = true;
}  // namespace base::detail

template <class T>
class OutOfLine {
    // A value (or something a value is made from), as std::optional takes one.
    template <class U>
    static constexpr bool isValue =
        !base::detail::isOptionalLike<std::remove_cvref_t<U>> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U>;

public:
    OutOfLine() = default;
    OutOfLine(std::nullopt_t) {}
    template <class U = T>
        requires isValue<U>
    OutOfLine(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
    OutOfLine(const std::optional<T>& value) {
        if (value) value_ = std::make_unique<T>(*value);
    }
    OutOfLine(std::optional<T>&& value) {
        if (value) value_ = std::make_unique<T>(std::move(*value));
    }
    OutOfLine(const OutOfLine& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    ~OutOfLine() = default;

    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }
    template <class U = T>
        requires isValue<U>
    OutOfLine& operator=(U&& value) {
        return assign(std::forward<U>(value));
    }
    OutOfLine& operator=(const std::optional<T>& value) {
        if (value) return assign(*value);
        value_.reset();
        return *this;
    }
    OutOfLine& operator=(std::optional<T>&& value) {
        if (value) return assign(std::move(*value));
        value_.reset();
        return *this;
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_.get(); }
    T* operator->() { return value_.get(); }
    const T& value() const {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    T& value() {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() { value_.reset(); }
    std::optional<T> toOptional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }
    // Where a std::optional is asked for (a copy, or the value moved out).
    operator std::optional<T>() const& { return toOptional(); }
    operator std::optional<T>() && {
        if (!value_) return std::nullopt;
        return std::optional<T>(std::move(*value_));
    }

    friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
        if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
        return *a.value_ == *b.value_;
    }
    friend bool operator==(const OutOfLine& a, std::nullopt_t) { return !a.value_; }
    // Two empty values are equal, as between two std::optionals.
    friend bool operator==(const OutOfLine& a, const std::optional<T>& b) {
        if (!a.value_ || !b) return !a.value_ && !b;
        return *a.value_ == *b;
    }
    // Against a value as given ("Copy 1" for a string), so no conversion competes.
    template <class U>
        requires isValue<const U&>
    friend bool operator==(const OutOfLine& a, const U& b) {
        return a.value_ && *a.value_ == b;
    }

private:
    template <class U>
    OutOfLine& assign(U&& value) {
        if (value_)
            *value_ = std::forward<U>(value);
        else
            value_ = std::make_unique<T>(std::forward<U>(value));
        return *this;
    }

    std::unique_ptr<T> value_;
};

}  // namespace quorvel
