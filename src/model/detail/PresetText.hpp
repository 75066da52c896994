#pragma once
// Name handling shared by the preset store and the film link (sources only).
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::detail {

// White space and line breaks trimmed from both ends.
std::string trimmedName(std::string_view text);
// The first `count` user-perceived characters (grapheme clusters).
std::string firstCharacters(std::string_view text, std::size_t count);
// Every control (Cc) and format (Cf) character removed.
std::string withoutControlCharacters(std::string_view text);

}  // namespace quorvel::detail

namespace quorvel::detail {

// `value` as a decimal number in the current locale with 0 to `maxFractionDigits`
// fraction digits, halves away from zero ("2.8", "8", "2,8").
std::string localeDecimal(double value, int maxFractionDigits);

}  // namespace quorvel::detail
