#pragma once
// Unicode-aware operations on UTF-8 strings (ICU underneath; no ICU type in this header).
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Canonical equivalence: equal bytes, else equal NFC forms ("é" precomposed == "e" + U+0301).
// Text that is not valid UTF-8 equals only identical bytes.
bool canonicallyEqual(std::string_view a, std::string_view b);
// The NFC form.
std::string nfc(std::string_view text);
// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters; never splits a cluster or a UTF-8 sequence.
std::string prefixGraphemes(std::string_view text, std::size_t count);
// Lower case by the root locale's rules (no Turkish dotless i, whatever the user's language).
std::string lowercased(std::string_view text);
// Default Unicode case folding, for case-insensitive matching ("Straße" and "STRASSE" fold alike).
std::string caseFolded(std::string_view text);
// Without leading and trailing Unicode white space and line breaks (U+00A0, U+2028, U+3000 ...).
std::string trimmedWhitespaceAndNewlines(std::string_view text);
// Without leading and trailing white space that is not a line break: tab and the Unicode
// space separators (U+0020, U+00A0, U+3000 ...). Line breaks at either end stay.
std::string trimmedWhitespace(std::string_view text);

}  // namespace quorvel
