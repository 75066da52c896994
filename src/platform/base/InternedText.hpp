#pragma once
// An optional, immutable text shared by every holder of the same characters: one pointer
// wide, one copy per distinct text. For record members whose values repeat across a large
// library (camera make, model, lens), so a million photos hold a few hundred strings.
//
// Interning is thread-safe (records are decoded on pool threads). Interned texts live for
// the process: the distinct values of such members are few, and not counting references
// keeps copies and comparisons free of atomics. Do not intern text that is unique per
// record (paths, names); each distinct value is kept until exit.
//
// Reads like std::optional<std::string>: absent and "" are different values. Equal texts
// share one copy, so equality between two InternedTexts is a pointer comparison.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvel {

class InternedText {
    // Text given as characters (a literal, std::string, std::string_view), not an optional.
    template <class U>
    static constexpr bool isText = std::is_convertible_v<const U&, std::string_view> &&
                                   !std::is_same_v<std::remove_cvref_t<U>, InternedText>;

public:
    InternedText() = default;
    InternedText(std::nullopt_t) {}
    template <class U>
        requires isText<U>
    InternedText(const U& text) : text_(intern(std::string_view(text))) {}
    InternedText(const std::optional<std::string>& text) : text_(text ? intern(*text) : nullptr) {}

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_; }
    const std::string& value() const {
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    template <class U>
    std::string value_or(U&& fallback) const {
        return text_ ? *text_ : static_cast<std::string>(std::forward<U>(fallback));
    }
    void reset() { text_ = nullptr; }
    std::optional<std::string> toOptional() const { return text_ ? std::optional<std::string>(*text_) : std::nullopt; }
    // Where a std::optional<std::string> is asked for (a copy).
    operator std::optional<std::string>() const { return toOptional(); }

    // One copy per text, so equal texts are the same pointer.
    bool operator==(const InternedText&) const = default;
    friend bool operator==(const InternedText& a, std::nullopt_t) { return !a.text_; }
    // Two absent values are equal, as between two std::optionals.
    friend bool operator==(const InternedText& a, const std::optional<std::string>& b) {
        if (!a.text_ || !b) return !a.text_ && !b;
        return *a.text_ == *b;
    }
    // Against characters as given ("Canon"), so no conversion competes.
    template <class U>
        requires isText<U>
    friend bool operator==(const InternedText& a, const U& b) {
        return a.text_ && std::string_view(*a.text_) == std::string_view(b);
    }

    // The number of distinct texts interned so far (for tests and measurements).
    static std::size_t internedCount();

    friend void PrintTo(const InternedText& text, std::ostream* out);

private:
    static const std::string* intern(std::string_view text);

    const std::string* text_ = nullptr;
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::InternedText> {
    // The hash of the text, so it agrees with hashing the std::optional it reads as.
    std::size_t operator()(const quorvel::InternedText& t) const noexcept {
        return t ? std::hash<std::string>{}(*t) : 0;
    }
};
