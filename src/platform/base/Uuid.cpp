/*
 * Draws identifiers from the kernel's random source and converts them to and from 36-character
 * text. parse and format follow one layout, with hyphens after bytes 4, 6, 8 and 10, so either
 * letter case written here parses back to the same bytes. No mutable state is shared; the tables
 * are constants.
 */
#include "platform/base/Uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace quorvel {

Uuid Uuid::random() {
    Uuid u;
    size_t filled = 0;
    while (filled < u.bytes.size()) {
        // The kernel may hand over fewer bytes than asked, so each pass requests just the part
        // still unfilled.
        const ssize_t n = getrandom(u.bytes.data() + filled, u.bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random source for identifiers");
        }
        filled += static_cast<size_t>(n);
    }
    // The high digit of byte 6 becomes 4 and the top two bits of byte 8 become 10: a drawn 0xFF
    // turns into 0x4F and 0xBF. The other 122 bits stay random.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

namespace {

// Each character's hex value, or kNotHex: a 256-entry table, so a parse is one look-up per
// character with no branch on its class.
constexpr std::uint8_t kNotHex = 0x10;
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotHex);
    for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        table['a' + c] = static_cast<std::uint8_t>(10 + c);
        table['A' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return table;
}();

// Where each byte's two digits start in the 36-character form.
constexpr std::array<std::uint8_t, 16> kByteOffsets = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view s) {
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
    Uuid u;
    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t hi = kHexValues[static_cast<unsigned char>(s[kByteOffsets[i]])];
        const std::uint8_t lo = kHexValues[static_cast<unsigned char>(s[kByteOffsets[i] + 1])];
        // Real digits are at most 0x0F, so bit 0x10 ends up in seen only if some character was not
        // hex. One test after the loop then rejects the whole text.
        seen |= hi | lo;
        u.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    if (seen & kNotHex) return std::nullopt;
    return u;
}

static std::string format(const Uuid& u, const char* digits) {
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[u.bytes[i] >> 4]);
        out.push_back(digits[u.bytes[i] & 0xF]);
    }
    return out;
}

std::string Uuid::text() const { return format(*this, "0123456789ABCDEF"); }
std::string Uuid::lowercaseText() const { return format(*this, "0123456789abcdef"); }

}  // namespace quorvel
