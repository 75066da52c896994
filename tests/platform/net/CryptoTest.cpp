/*
 * Checks the keyed hash against published test vectors and the random source against injected
 * failures. Hash results are turned into hex text so they compare directly with the expected
 * strings, while the random test swaps in two failing sources and looks at what they leave in the
 * buffer.
 */
#include "platform/net/Crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvel {
namespace {

// The span points into the caller's text without copying, so that text must outlive it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string hex(const std::array<std::uint8_t, 32>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // The high half comes first: 0x5b gives "5", then "b".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST(Crypto, HmacSha256MatchesKnownAnswers) {
    // SHA-256 works on 64-byte blocks, and HMAC first hashes a key longer than that; 131 bytes
    // takes this path.
    const std::string longKey(131, '\xaa');
    const struct {
        const char* label;
        std::string key;
        std::string message;
        const char* expected;
    } cases[] = {
        {"RFC 4231 case 2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"RFC 4231 case 6, key longer than a block", longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"empty key and message", "", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(hex(hmacSha256(bytesOf(c.key), bytesOf(c.message))), c.expected);
    }
}

TEST(Crypto, SecureRandomFallsBackOnceAndLeavesNothingWhenBothFail) {
    std::array<std::uint8_t, 16> bytes{};
    EXPECT_TRUE(secureRandomBytes(bytes));
    EXPECT_TRUE(kernelRandomBytes(bytes));
    EXPECT_TRUE(openSslRandomBytes(bytes));

    int fallbackCalls = 0;
    // Each source writes a byte before it fails, at index 0 here and index 1 below, so leftovers
    // from either would show.
    auto halfThenFail = [](std::span<std::uint8_t> out) {
        out[0] = 0xee;
        return false;
    };
    auto fallbackFails = [&](std::span<std::uint8_t> out) {
        ++fallbackCalls;
        out[1] = 0xee;
        return false;
    };
    // Clears the random bytes left by the calls above, so a nonzero byte later can only come from
    // the failed attempt.
    bytes.fill(0);
    EXPECT_FALSE(secureRandomBytes(bytes, halfThenFail, fallbackFails));
    EXPECT_EQ(fallbackCalls, 1);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 16>{}));
}

}  // namespace
}  // namespace quorvel
