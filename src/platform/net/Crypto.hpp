#pragma once
// The two cryptographic primitives the link needs besides TLS: a keyed hash to derive the
// pre-shared key, and secret random bytes for pairing codes.
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace quorvel {

// HMAC-SHA256 of `message` under `key`. Throws std::runtime_error only when OpenSSL itself
// cannot compute it.
std::array<std::uint8_t, 32> hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// Fills the whole span from one cryptographically secure source, or returns false.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// OpenSSL's DRBG (RAND_bytes).
bool openSslRandomBytes(std::span<std::uint8_t> bytes);
// The kernel's generator (getrandom, blocking only until it is seeded once after boot).
bool kernelRandomBytes(std::span<std::uint8_t> bytes);

// Secret bytes from `primary`, else from `fallback`; false when both fail. There is no
// general-purpose generator behind them: a secret is never made of predictable bytes.
bool secureRandomBytes(std::span<std::uint8_t> bytes, const RandomSource& primary = openSslRandomBytes,
                       const RandomSource& fallback = kernelRandomBytes);

}  // namespace quorvel
