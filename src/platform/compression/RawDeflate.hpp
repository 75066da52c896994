#pragma once
// Raw DEFLATE streams (no zlib or gzip wrapper), as short links and similar compact texts
// carry them. Both directions work in one fixed buffer, so a hostile stream cannot make the
// reader allocate more than its caller allows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// Compressed at the default level; nothing for an empty input or when the result would not
// fit in the input's length plus 512 bytes.
std::optional<std::string> deflateRaw(std::string_view input);

// Inflated into a buffer of `bufferBytes`; nothing for an empty, damaged or unfinished
// stream, one that inflates to nothing, or one that fills the whole buffer (it may have
// been cut), so at most `bufferBytes - 1` bytes come back.
std::optional<std::string> inflateRawBounded(std::span<const std::uint8_t> compressed, std::size_t bufferBytes);

}  // namespace quorvel
