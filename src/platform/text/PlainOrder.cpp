#include "platform/text/PlainOrder.hpp"

#include "platform/text/UnicodeText.hpp"

#include <string>

namespace quorvel {

bool plainLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order; std::string compares bytes as unsigned char.
    const std::string na = nfc(a);
    const std::string nb = nfc(b);
    return na < nb;
}

}  // namespace quorvel
