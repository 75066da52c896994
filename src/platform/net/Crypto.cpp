#include "platform/net/Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <stdexcept>

namespace quorvel {

std::array<std::uint8_t, 32> hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    // OpenSSL wants a real pointer even for an empty key or message.
    static const std::uint8_t none = 0;
    const std::uint8_t* keyBytes = key.empty() ? &none : key.data();
    const std::uint8_t* messageBytes = message.empty() ? &none : message.data();
    if (key.size() > INT_MAX ||
        HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), messageBytes, message.size(), digest.data(),
             &length) == nullptr ||
        length != digest.size()) {
        // Only a broken OpenSSL installation gets here; no key may be made from nothing.
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return digest;
}

bool openSslRandomBytes(std::span<std::uint8_t> bytes) {
    return bytes.size() <= INT_MAX && RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

bool kernelRandomBytes(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

bool secureRandomBytes(std::span<std::uint8_t> bytes, const RandomSource& primary, const RandomSource& fallback) {
    if (primary && primary(bytes)) return true;
    if (fallback && fallback(bytes)) return true;
    // Leave no half-filled secret behind for a caller that ignores the result.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return false;
}

}  // namespace quorvel
