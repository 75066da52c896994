#include "platform/text/PlainOrder.hpp"

#include "platform/text/UnicodeText.hpp"

#include <algorithm>
#include <string>

namespace quorvel {

namespace {
bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

bool plainLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order; std::string compares bytes as unsigned char.
    // ASCII is already in NFC, and sorting 100,000 names should not normalise each one.
    if (isASCII(a) && isASCII(b)) return a < b;
    const std::string na = nfc(a);
    const std::string nb = nfc(b);
    return na < nb;
}

}  // namespace quorvel
