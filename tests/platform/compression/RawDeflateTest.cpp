#include "platform/compression/RawDeflate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// One final stored block (BFINAL = 1, BTYPE = 00) holding `data` as is: the inflated size
// is exactly known without depending on the compressor.
std::vector<std::uint8_t> storedBlock(const std::string& data, bool final = true) {
    const auto n = static_cast<std::uint16_t>(data.size());
    std::vector<std::uint8_t> out{std::uint8_t(final ? 1 : 0), std::uint8_t(n & 0xFF), std::uint8_t(n >> 8),
                                  std::uint8_t(~n & 0xFF), std::uint8_t((~n >> 8) & 0xFF)};
    for (char ch : data) out.push_back(static_cast<std::uint8_t>(ch));
    return out;
}

}  // namespace

TEST(RawDeflate, RoundTripsText) {
    const std::string text = R"({"n":"Warm evening","l":"natural","s":0.75,"a":{"ex":0.3}})";
    const auto compressed = deflateRaw(text);
    ASSERT_TRUE(compressed);
    const auto inflated = inflateRawBounded(bytesOf(*compressed), 1024);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(*inflated, text);
    EXPECT_FALSE(deflateRaw(""));
}

TEST(RawDeflate, OutputThatFillsTheBufferIsRefused) {
    // A stream that fills the buffer may have been cut there, so the largest accepted output
    // is one byte short of it; a small bomb must not inflate past the buffer either.
    constexpr std::size_t buffer = 64;
    struct Case { const char* label; std::size_t size; bool accepted; };
    const Case cases[] = {{"one byte", 1, true}, {"buffer - 1", buffer - 1, true}, {"buffer", buffer, false},
                          {"buffer + 1", buffer + 1, false}, {"far beyond", 60000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string data(c.size, 'x');
        const auto inflated = inflateRawBounded(storedBlock(data), buffer);
        EXPECT_EQ(inflated.has_value(), c.accepted);
        if (inflated) { EXPECT_EQ(*inflated, data); }
        const auto compressed = deflateRaw(data);
        ASSERT_TRUE(compressed);
        EXPECT_EQ(inflateRawBounded(bytesOf(*compressed), buffer).has_value(), c.accepted);
    }
    const auto bomb = deflateRaw(std::string(1 << 20, '\0'));
    ASSERT_TRUE(bomb);
    EXPECT_LT(bomb->size(), 4096u);
    EXPECT_FALSE(inflateRawBounded(bytesOf(*bomb), 16384));
}

TEST(RawDeflate, DamagedOrUnfinishedStreamsGiveNothing) {
    const auto good = *deflateRaw(std::string(200, 'a') + "tail");
    std::vector<std::uint8_t> cut = bytesOf(good);
    cut.pop_back();
    std::vector<std::uint8_t> badLength = storedBlock("abc");
    badLength[3] ^= 0x01;  // NLEN no longer the complement of LEN
    struct Case { const char* label; std::vector<std::uint8_t> bytes; std::size_t buffer; };
    const Case cases[] = {
        {"empty", {}, 64},
        {"cut", cut, 1024},
        {"not final", storedBlock("abc", false), 64},
        {"bad stored length", badLength, 64},
        {"reserved block type", {0x07, 0x00}, 64},
        {"inflates to nothing", storedBlock(""), 64},
        {"zlib wrapper", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 64},
        {"no buffer", storedBlock("abc"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(inflateRawBounded(c.bytes, c.buffer));
    }
}
