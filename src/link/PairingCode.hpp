#pragma once
// The pairing code that protects the phone link: 16 symbols of a 32-symbol alphabet, held,
// stored, shown and fed into the key derivation in its grouped form "ABCD-EFGH-JKMN-PQ23"
// (four groups of four joined by "-", 19 characters). Both ends derive the TLS pre-shared key
// from it (PhoneLinkParameters.hpp). All functions are pure and callable from any thread.
#include "platform/net/Crypto.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// A to Z without I and O, then 2 to 9: nothing a reader can confuse with 0, 1, I or O.
inline constexpr std::string_view pairingCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static_assert(pairingCodeAlphabet.size() == 32);

inline constexpr std::size_t pairingCodeSymbolCount = 16;

// The symbol for one random byte: position byte mod 32, so each symbol is equally likely.
char pairingCodeSymbol(std::uint8_t byte);

// The grouped code whose symbols are those of `bytes`, in order.
std::string pairingCodeFromBytes(std::span<const std::uint8_t, pairingCodeSymbolCount> bytes);

// A new grouped code from 16 secret bytes (OpenSSL's generator, else the kernel's). Nothing
// when both sources fail: a code is never made from predictable bytes.
std::optional<std::string> generatePairingCode(const RandomSource& primary = openSslRandomBytes,
                                               const RandomSource& fallback = kernelRandomBytes);

// The grouped code in `text` as typed or stored: upper-cased (full Unicode mapping), every
// white-space character and "-" dropped; nothing unless exactly 16 alphabet symbols remain.
// Text that is not valid UTF-8 is no code.
std::optional<std::string> normalizePairingCode(std::string_view text);

// `text` in runs of four user-perceived characters from the start (the last run may be
// shorter) joined by "-"; empty text stays empty.
std::string formatPairingCode(std::string_view text);

}  // namespace quorvel
