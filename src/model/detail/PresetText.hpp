#pragma once
// Name cleaning of film links (sources only).
#include <string>
#include <string_view>

namespace quorvel::model::detail {

// Every control (Cc) and format (Cf) character removed; a broken UTF-8 sequence becomes
// U+FFFD rather than being passed on.
std::string withoutControlCharacters(std::string_view text);

}  // namespace quorvel::model::detail
