/*
 * Checks Base64 in both alphabets. One table drives encoding and decoding in the standard form,
 * and the URL-safe text is derived from the same entry. The refusal lists then feed each decoder
 * the other alphabet's characters and wrong padding.
 */
#include "platform/json/Base64.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {
std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }
}  // namespace

TEST(Base64, EncodesTheKnownVectors) {
    // RFC 4648 test vectors, and bytes that differ between the two alphabets.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        ASSERT_TRUE(base64Decode(encoded)) << encoded;
        EXPECT_EQ(text(*base64Decode(encoded)), plain);
        // Dropping the padding and swapping two characters gives the URL form: "Zg==" becomes
        // "Zg", and "+/+/" becomes "-_-_".
        std::string url = encoded;
        std::erase(url, '=');
        for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
        EXPECT_EQ(base64urlEncode(std::string_view(plain)), url);
        EXPECT_EQ(text(base64urlDecode(url).value()), plain);
    }
}

TEST(Base64, StrictDecodingRefusesBadCharactersAndPadding) {
    // "Zm9vY" leaves one character over, which carries 6 bits and cannot make a byte.
    for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "Zm=v", "Zm9v\n", " Zm9v", "Zm9-", "Zm9_", "====",
                            "Zm9vY"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
    for (const char* bad : {"Zg==", "Zm8=", "Zm9+", "Zm9/", "Zm9vY", "Zm 9", "Zm9v%"})
        EXPECT_FALSE(base64urlDecode(bad)) << bad;
}
