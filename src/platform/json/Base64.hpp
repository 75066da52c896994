#pragma once
// base64 (RFC 4648 section 4, "=" padded) and base64url (section 5, never padded). Decoding is
// strict: any character outside the alphabet (whitespace included) or wrong padding gives nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Standard alphabet, padded to a multiple of four.
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
// Standard alphabet; the length must be a multiple of four with at most two trailing "=".
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// URL alphabet ("-" and "_"), no padding.
std::string base64urlEncode(std::span<const std::uint8_t> bytes);
std::string base64urlEncode(std::string_view bytes);
// URL alphabet without padding: "=" is refused, as is a length of 1 modulo 4.
std::optional<std::vector<std::uint8_t>> base64urlDecode(std::string_view text);

}  // namespace quorvel
