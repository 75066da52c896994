/*
 * Converts bytes to base64 text and back, in the padded standard form and the unpadded URL form.
 * Both forms share one encoder and one decoder and differ in the alphabet handed in and in who
 * deals with padding: the encoder adds it on a flag, while the decoder sees text from which
 * base64Decode has already cut the trailing "=". Decoding looks each character up in a reverse
 * table, built from the same alphabet during static initialisation, and refuses bad text with an
 * empty optional.
 */
#include "platform/json/Base64.hpp"

#include <array>

namespace quorvel {

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(const std::uint8_t* data, size_t size, const char* alphabet, bool pad) {
    std::string out;
    // Rounds up to whole groups of four: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes form 24 bits, read as four 6-bit indices from the top: "Man" is 0x4D616E,
        // giving 19, 22, 5, 46 and so "TWFu".
        const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    const size_t rest = size - i;
    if (rest == 1) {
        // The byte keeps its place at the top of the 24 bits, so two characters carry it and the
        // low four bits of the second are zero: "M" gives "TQ".
        const std::uint32_t n = data[i] << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        if (pad) out += '=';
    }
    return out;
}

std::array<int, 256> table(const char* alphabet) {
    std::array<int, 256> t;
    // -1 marks a character outside the alphabet; decode refuses the text on it.
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    return t;
}

// Decodes unpadded text over one alphabet; a length of 1 modulo 4 cannot occur in valid text.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text, const std::array<int, 256>& t) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    // The extra 2 covers a tail of two or three characters, which adds one or two bytes.
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        const int v = t[c];
        if (v < 0) return std::nullopt;
        // Older bits fall off the top of the unsigned value; at most 12 are pending here, so none
        // still needed is lost.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

const std::array<int, 256> kStandardTable = table(kStandard);
const std::array<int, 256> kUrlTable = table(kUrl);

// Unsigned bytes matter here: a negative char would spread its sign bits over the neighbouring
// bytes in encode's shifts.
const std::uint8_t* bytesOf(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> b) { return encode(b.data(), b.size(), kStandard, true); }
std::string base64Encode(std::string_view b) { return encode(bytesOf(b), b.size(), kStandard, true); }
std::string base64urlEncode(std::span<const std::uint8_t> b) { return encode(b.data(), b.size(), kUrl, false); }
std::string base64urlEncode(std::string_view b) { return encode(bytesOf(b), b.size(), kUrl, false); }

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    // Empty text passes and decodes to an empty vector, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // Any "=" left inside the body is refused by the alphabet table.
    return decode(text.substr(0, text.size() - padding), kStandardTable);
}

std::optional<std::vector<std::uint8_t>> base64urlDecode(std::string_view text) {
    return decode(text, kUrlTable);
}

}  // namespace quorvel
