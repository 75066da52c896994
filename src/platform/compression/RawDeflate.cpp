/*
 * Converts between plain bytes and headerless DEFLATE data with one zlib call each way. Both
 * functions check the sizes, set up a stream, run it once with Z_FINISH into a preallocated string
 * and trim that string to what was written. The stream is ended before the result is judged, so
 * the failure returns leak no zlib state.
 */
#include "platform/compression/RawDeflate.hpp"

#include <zlib.h>

#include <limits>

namespace quorvel {
namespace {

// zlib counts in uInt; a larger size would wrap and misreport what was produced.
bool fitsZlibCount(std::size_t n) { return n <= std::numeric_limits<uInt>::max(); }

}  // namespace

std::optional<std::string> deflateRaw(std::string_view input) {
    if (input.empty() || !fitsZlibCount(input.size() + 512)) return std::nullopt;
    z_stream zs{};
    // Negative window bits select the raw format with a 32 KiB window; the inflating side has to
    // pass -15 as well.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(input.size() + 512, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // avail_out counts down: a 100-byte input gets 612 bytes of room, and 550 left over means 62
    // were produced.
    const std::size_t produced = out.size() - zs.avail_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END || produced == 0) return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<std::string> inflateRawBounded(std::span<const std::uint8_t> compressed, std::size_t bufferBytes) {
    if (compressed.empty() || bufferBytes == 0 || !fitsZlibCount(compressed.size()) || !fitsZlibCount(bufferBytes))
        return std::nullopt;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    std::string out(bufferBytes, '\0');
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const std::size_t produced = out.size() - zs.avail_out;
    inflateEnd(&zs);
    // Z_STREAM_END alone is not enough: with bufferBytes at 100, 99 bytes pass and exactly 100 are
    // refused.
    if (rc != Z_STREAM_END || produced == 0 || produced >= bufferBytes) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace quorvel
