/*
 * Makes pairing codes from random bytes and reads them back from typed text. Both paths first
 * reduce their input to sixteen plain symbols and then pass them to formatPairingCode, so a
 * generated code and a retyped one are equal strings whenever their symbols agree. Failure comes
 * back as an empty optional, and no state is kept between calls.
 */
#include "link/PairingCode.hpp"

#include "platform/base/Check.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <memory>

namespace quorvel {

namespace {

constexpr std::size_t groupLength = 4;

}  // namespace

// 256 is an exact multiple of 32, so eight byte values lead to each symbol: 5, 37 and 229 all
// leave 5 and give 'F'.
char pairingCodeSymbol(std::uint8_t byte) { return pairingCodeAlphabet[byte % pairingCodeAlphabet.size()]; }

std::string pairingCodeFromBytes(std::span<const std::uint8_t, pairingCodeSymbolCount> bytes) {
    std::string symbols;
    symbols.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) symbols += pairingCodeSymbol(byte);
    return formatPairingCode(symbols);
}

std::optional<std::string> generatePairingCode(const RandomSource& primary, const RandomSource& fallback) {
    std::array<std::uint8_t, pairingCodeSymbolCount> bytes{};
    // The result must be checked: bytes left at their initial zeros would spell
    // AAAA-AAAA-AAAA-AAAA.
    if (!secureRandomBytes(bytes, primary, fallback)) return std::nullopt;
    std::string code = pairingCodeFromBytes(bytes);
    bytes.fill(0);
    return code;
}

std::optional<std::string> normalizePairingCode(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;  // beyond ICU's string length
    icu::UnicodeString upper =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // fromUTF8 turns malformed bytes into U+FFFD, which is no symbol, so such text fails below.
    upper.toUpper(icu::Locale::getRoot());
    std::string symbols;
    for (int32_t i = 0; i < upper.length();) {
        const UChar32 c = upper.char32At(i);
        i += U16_LENGTH(c);
        // Separators may stand anywhere or be missing: "abcd efgh-jkmnpq23" yields
        // ABCD-EFGH-JKMN-PQ23.
        if (c == '-' || u_isUWhiteSpace(c)) continue;
        // The range test has to come before the cast, which keeps only the low byte: U+0141 would
        // otherwise pass as 0x41, 'A'.
        if (c > 0x7F || pairingCodeAlphabet.find(static_cast<char>(c)) == std::string_view::npos) return std::nullopt;
        symbols += static_cast<char>(c);
        // Stops at the seventeenth symbol, so long input does not build a long string.
        if (symbols.size() > pairingCodeSymbolCount) return std::nullopt;
    }
    if (symbols.size() != pairingCodeSymbolCount) return std::nullopt;
    return formatPairingCode(symbols);
}

std::string formatPairingCode(std::string_view text) {
    QUORVEL_CHECK(text.size() <= static_cast<std::size_t>(INT32_MAX));
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        // Without ICU's break data, fall back to splitting after every four code points.
        characters.reset();
    }
    std::string grouped;
    std::size_t inGroup = 0;
    auto appendRun = [&](int32_t start, int32_t end) {
        // The dash is written before a group's successor, not after its fourth character, so the
        // text never ends in one: 16 symbols get 3 dashes.
        if (inGroup == groupLength) {
            grouped += '-';
            inGroup = 0;
        }
        unicode.tempSubStringBetween(start, end).toUTF8String(grouped);
        ++inGroup;
    };
    if (characters) {
        characters->setText(unicode);
        int32_t start = characters->first();
        for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next())
            appendRun(start, end);
    } else {
        for (int32_t i = 0; i < unicode.length();) {
            // A code point outside the basic plane takes two UTF-16 units; stepping by its length
            // keeps the pair together.
            const int32_t next = i + U16_LENGTH(unicode.char32At(i));
            appendRun(i, next);
            i = next;
        }
    }
    return grouped;
}

}  // namespace quorvel
