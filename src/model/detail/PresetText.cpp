/*
 * Copies UTF-8 text code point by code point with ICU, leaving out control and format characters.
 */
#include "model/detail/PresetText.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quorvel::model::detail {

std::string withoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < n;) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past the sequence even when it is malformed, which shows as a negative c.
        U8_NEXT(p, i, n, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
        // The source bytes are copied as they stand, not re-encoded.
        out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

}  // namespace quorvel::model::detail
