#include "platform/net/Crypto.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quorvel {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crypto, HmacSha256MatchesTheStandardVectors) {
    // RFC 4231, test cases 2 and 6 (a short key, and a key longer than the block).
    const std::array<std::uint8_t, 32> two = {0x5b, 0xdc, 0xc1, 0x46, 0xbf, 0x60, 0x75, 0x4e, 0x6a, 0x04, 0x24,
                                              0x26, 0x08, 0x95, 0x75, 0xc7, 0x5a, 0x00, 0x3f, 0x08, 0x9d, 0x27,
                                              0x39, 0x83, 0x9d, 0xec, 0x58, 0xb9, 0x64, 0xec, 0x38, 0x43};
    EXPECT_EQ(hmacSha256(bytesOf("Jefe"), bytesOf("what do ya want for nothing?")), two);
    const std::vector<std::uint8_t> longKey(131, 0xaa);
    const std::array<std::uint8_t, 32> six = {0x60, 0xe4, 0x31, 0x59, 0x1e, 0xe0, 0xb6, 0x7f, 0x0d, 0x8a, 0x26,
                                              0xaa, 0xcb, 0xf5, 0xb7, 0x7f, 0x8e, 0x0b, 0xc6, 0x21, 0x37, 0x28,
                                              0xc5, 0x14, 0x05, 0x46, 0x04, 0x0f, 0x0e, 0xe3, 0x7f, 0x54};
    EXPECT_EQ(hmacSha256(longKey, bytesOf("Test Using Larger Than Block-Size Key - Hash Key First")), six);
}

TEST(Crypto, SecureRandomFallsBackOnceAndLeavesNothingWhenBothFail) {
    std::array<std::uint8_t, 16> bytes{};
    EXPECT_TRUE(secureRandomBytes(bytes));
    EXPECT_TRUE(kernelRandomBytes(bytes));
    EXPECT_TRUE(openSslRandomBytes(bytes));

    int fallbackCalls = 0;
    auto halfThenFail = [](std::span<std::uint8_t> out) {
        out[0] = 0xee;
        return false;
    };
    auto fallbackFails = [&](std::span<std::uint8_t> out) {
        ++fallbackCalls;
        out[1] = 0xee;
        return false;
    };
    bytes.fill(0);
    EXPECT_FALSE(secureRandomBytes(bytes, halfThenFail, fallbackFails));
    EXPECT_EQ(fallbackCalls, 1);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 16>{}));
}

}  // namespace
}  // namespace quorvel
