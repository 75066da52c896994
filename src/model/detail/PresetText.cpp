#include "model/detail/PresetText.hpp"

#include <cstdio>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace quorvel::detail {
namespace {

bool isWhitespaceOrNewline(UChar32 c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Next code point starting at byte `i`; a broken sequence counts as one replacement
// character so that no byte is ever skipped silently.
UChar32 next(std::string_view s, std::size_t& i) {
    UChar32 c;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? 0xFFFD : c;
}

}  // namespace

std::string trimmedName(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const UChar32 c = next(text, i);
        if (isWhitespaceOrNewline(c)) continue;
        if (!seen) begin = start;
        seen = true;
        end = i;
    }
    return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string withoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const UChar32 c = next(text, i);
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
        out.append(text.substr(start, i - start));
    }
    return out;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    std::unique_ptr<UText, decltype(&utext_close)> utGuard(ut, &utext_close);
    UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) return std::string(text);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> biGuard(bi, &ubrk_close);
    ubrk_setUText(bi, ut, &status);
    if (U_FAILURE(status)) return std::string(text);
    int32_t boundary = ubrk_first(bi);
    for (std::size_t n = 0; n < count; ++n) {
        const int32_t nextBoundary = ubrk_next(bi);
        if (nextBoundary == UBRK_DONE) return std::string(text);
        boundary = nextBoundary;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(boundary)));
}

std::string localeDecimal(double value, int maxFractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, uloc_getDefault(), nullptr, &status);
    if (U_SUCCESS(status)) {
        std::unique_ptr<UNumberFormat, decltype(&unum_close)> guard(format, &unum_close);
        unum_setAttribute(format, UNUM_MIN_FRACTION_DIGITS, 0);
        unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, maxFractionDigits);
        unum_setAttribute(format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);
        UChar buffer[64];
        const int32_t length = unum_formatDouble(format, value, buffer, 64, nullptr, &status);
        if (U_SUCCESS(status) && length < 64) {
            char utf8[256];
            int32_t utf8Length = 0;
            u_strToUTF8(utf8, sizeof utf8, &utf8Length, buffer, length, &status);
            if (U_SUCCESS(status)) return std::string(utf8, static_cast<std::size_t>(utf8Length));
        }
    }
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "%.*f", maxFractionDigits, value);
    return fallback;
}

}  // namespace quorvel::detail
