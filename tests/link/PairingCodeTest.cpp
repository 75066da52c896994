/*
 * Checks pairing codes and the connection parameters derived from them: how typed text is
 * normalised, how random bytes become symbols, how symbols are grouped, and which key a grouped
 * code yields. Generation is exercised in two ways. With the default sources the result can be
 * checked just for shape and repetition; with fake sources that write known bytes, the exact code
 * is predictable. The tests share no state, and the table-driven ones trace the current row so
 * that a failure names its input.
 */
#include "link/PairingCode.hpp"
#include "link/PhoneLinkParameters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

namespace quorvel {
namespace {

// Two digits per byte, with a leading zero where needed, so 32 bytes give 64 characters and byte
// 0x0a becomes "0a". Without the padding the text could not be compared with a recorded key.
std::string hex(const std::array<std::uint8_t, 32>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // Two digits and the terminating null that snprintf writes.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Sixteen symbols and three dashes make 19 characters, which puts the dashes at indexes 4, 9 and
// 14.
bool isGroupedCode(const std::string& code) {
    if (code.size() != 19) return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const bool dashPlace = i == 4 || i == 9 || i == 14;
        // Comparing the two conditions rejects both a missing dash and a dash in a symbol's place.
        if (dashPlace != (code[i] == '-')) return false;
        if (!dashPlace && pairingCodeAlphabet.find(code[i]) == std::string_view::npos) return false;
    }
    return true;
}

TEST(PairingCode, AlphabetHoldsNoLookAlikes) {
    // The set drops duplicates, so this counts distinct symbols. With 32 of them, a byte taken
    // modulo 32 hits each symbol for exactly 8 of the 256 byte values.
    EXPECT_EQ(std::set<char>(pairingCodeAlphabet.begin(), pairingCodeAlphabet.end()).size(), 32u);
    for (const char banned : std::string("01IO")) EXPECT_EQ(pairingCodeAlphabet.find(banned), std::string_view::npos);
}

TEST(PairingCode, NormalisesTypedAndStoredForms) {
    // Held as an optional so that accepted and rejected rows compare with the function's result in
    // the same way.
    const std::optional<std::string> clean = "ABCD-EFGH-JKMN-PQ23";
    const struct {
        const char* label;
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        {"grouped", "ABCD-EFGH-JKMN-PQ23", clean},
        {"lower case with spaces", "abcd efgh jkmn pq23", clean},
        {"dashes elsewhere", "abcdefgh-jkmnpq23", clean},
        {"no separators", "ABCDEFGHJKMNPQ23", clean},
        {"trailing newline, tabs", "ABCD\tEFGH-JKMN-PQ23\n", clean},
        {"no-break and ideographic spaces", "ABCD\u00a0EFGH\u3000JKMN-PQ23", clean},
        {"many dashes", "--A-B-C-D-EFGH-JKMN-PQ23--", clean},
        {"15 symbols", "ABCD-EFGH-JKMN-PQ2", std::nullopt},
        {"17 symbols", "ABCD-EFGH-JKMN-PQ234", std::nullopt},
        {"zero among 16", "ABCD-EFGH-JKMN-PQ20", std::nullopt},
        {"one among 16", "ABCD-EFGH-JKMN-PQ21", std::nullopt},
        {"I among 16", "ABCD-EFGH-IKMN-PQ23", std::nullopt},
        {"O among 16", "ABCD-EFGH-JKMN-OQ23", std::nullopt},
        {"lower-case i upper-cases to I", "abcd-efgh-ikmn-pq23", std::nullopt},
        {"other punctuation", "ABCD_EFGH_JKMN_PQ23", std::nullopt},
        {"empty", "", std::nullopt},
        {"only separators", " - - ", std::nullopt},
        {"not UTF-8", std::string("ABCD-EFGH-JKMN-PQ2\xff"), std::nullopt},
        {"full-width letter", "ABCD-EFGH-JKMN-PQ2\uff23", std::nullopt},
        // Upper-casing is Unicode's full mapping: "ß" becomes "SS".
        {"sharp s", "ABCD-EFGH-JKMN-PQ\u00df", "ABCD-EFGH-JKMN-PQSS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(normalizePairingCode(c.text), c.expected);
    }
}

TEST(PairingCode, MapsBytesModuloThirtyTwo) {
    const struct {
        int byte;
        char symbol;
    } cases[] = {{0, 'A'}, {32, 'A'}, {224, 'A'}, {31, '9'}, {255, '9'}, {8, 'J'}, {24, '2'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(pairingCodeSymbol(static_cast<std::uint8_t>(c.byte)), c.symbol);
    }
}

TEST(PairingCode, FormatsInRunsOfFour) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"ABCDEF", "ABCD-EF"},
        {"ABCDEFGHJKMNPQ23", "ABCD-EFGH-JKMN-PQ23"},
        {"ABCD", "ABCD"},
        // Runs count user-perceived characters, so a combining accent stays with its letter.
        {"e\u0301e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301e\u0301-e\u0301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatPairingCode(c.text), c.expected);
    }
}

TEST(PairingCode, GeneratedCodesAreGroupedAlphabetSymbols) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::optional<std::string> code = generatePairingCode();
        // Fatal on failure, because the lines below dereference the code.
        ASSERT_TRUE(code.has_value());
        EXPECT_TRUE(isGroupedCode(*code)) << *code;
        // A generated code is already in normal form, so normalising must return it unchanged.
        EXPECT_EQ(normalizePairingCode(*code), code);
        seen.insert(*code);
    }
    // Sixteen symbols of 32 choices allow 2^80 codes, so a repeat among 50 points to a broken
    // source, not to chance.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(PairingCode, RandomSourcesAreTriedInOrderAndNeverReplacedByAWeakOne) {
    // A source reports failure by returning false; the bytes it was given are then not to be used.
    auto fails = [](std::span<std::uint8_t>) { return false; };
    // Byte i gets the value i, so the symbols come out in alphabet order and show that one byte
    // makes one symbol.
    auto counting = [](std::span<std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        return true;
    };
    auto zeros = [](std::span<std::uint8_t> bytes) {
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        return true;
    };
    // The zeros source would give only A's, so this result proves that the second source is not
    // used when the first succeeds.
    EXPECT_EQ(generatePairingCode(counting, zeros), "ABCD-EFGH-JKLM-NPQR");
    EXPECT_EQ(generatePairingCode(fails, zeros), "AAAA-AAAA-AAAA-AAAA");
    EXPECT_EQ(generatePairingCode(fails, fails), std::nullopt);
    // A null source counts as a failed one: the result is no code, not a crash.
    EXPECT_EQ(generatePairingCode(nullptr, nullptr), std::nullopt);
}

TEST(PhoneLinkParameters, KeyIsHmacOfTheLabelUnderTheGroupedCode) {
    // The known answer is recorded in docs/link-protocol.md for the phone app.
    EXPECT_EQ(hex(phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ23")),
              "8e1b60e009356c7a0d7edee340db62b58cdd82737cbc1c5fc58377ab9c6841a8");
    // The derivation has no random part, so both devices reach the same key from the same code.
    EXPECT_EQ(phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ23"), phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ23"));
    EXPECT_NE(phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ23"), phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ24"));
    // The key material is the grouped text as given, not its symbols.
    EXPECT_NE(phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ23"), phoneLinkPreSharedKey("ABCDEFGHJKMNPQ23"));

    // The parameters must carry the same key as the direct derivation, next to fixed names and
    // limits that the other end has to match.
    const TlsPskParameters parameters = phoneLinkParameters("ABCD-EFGH-JKMN-PQ23");
    EXPECT_EQ(parameters.preSharedKey, phoneLinkPreSharedKey("ABCD-EFGH-JKMN-PQ23"));
    EXPECT_EQ(parameters.identity, "macsync-1");
    EXPECT_EQ(parameters.tls13CipherSuites, "TLS_AES_128_GCM_SHA256");
    EXPECT_EQ(parameters.tls12CipherList, "PSK-AES128-GCM-SHA256");
    EXPECT_EQ(parameters.maximumVersion, TlsVersion::tls1_3);
    EXPECT_EQ(parameters.keepaliveIdleSeconds, 15);
    EXPECT_EQ(parameters.connectTimeoutSeconds, 10);
}

}  // namespace
}  // namespace quorvel
