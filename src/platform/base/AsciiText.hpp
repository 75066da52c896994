#pragma once
// ASCII case folding for the names the program compares itself: file extensions, hosts,
// filter and label keys. Only 'A'-'Z' change; every other byte (UTF-8 sequences included)
// stays as it is, and no locale is read, so the result is the same under every LANG. Text
// that people type or read folds through platform/text's `lowercased` (ICU, root locale).
#include <string>
#include <string_view>

namespace quorvel {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

}  // namespace quorvel
