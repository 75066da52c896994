// Film card links as received from outside: the link reader must give a preset or nothing,
// and a link written from a preset it accepted must read back to the same look.
#include "FuzzSupport.hpp"

#include "model/FilmLink.hpp"
#include "model/UserPreset.hpp"
#include "platform/json/Base64.hpp"

#include <zlib.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using namespace quorvel;

// Packs the text in a single deflate call; nullopt means zlib could not start or did not finish
// the stream.
std::optional<std::string> deflated(std::string_view text) {
    z_stream zs{};
    // Window bits of -15 ask zlib for a raw DEFLATE stream, without the zlib header and checksum.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // deflateBound gives the worst-case size, so one Z_FINISH call has room for the whole stream.
    std::string out(deflateBound(&zs, uLong(text.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Drops the unused tail: with 100 bytes reserved and 60 still available, 40 remain.
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel::fuzz;
    // Without a selector byte, data[0] would be out of bounds and size - 1 would wrap around.
    if (size == 0) return 0;
    const std::string_view rest = textOf(bytesOf(data + 1, size - 1));
    std::string link;
    if (data[0] == kFilmLinkPayloadText) {
        const auto compressed = deflated(rest);
        if (!compressed) return 0;
        link = "quorvel://film?film=1" + base64urlEncode(*compressed);
    } else if (data[0] == kFilmLinkWhole) {
        link = rest;
    } else {
        return 0;
    }

    (void)FilmLink::payload(link);
    const auto received = FilmLink::preset(link);
    // Refusing a link is a valid outcome; only accepted presets must survive the round trip.
    if (!received) return 0;
    const std::string again = FilmLink::url(*received, std::numeric_limits<std::size_t>::max());
    const auto back = FilmLink::preset(again);
    // finding does not return, so the comparisons below dereference back only when it holds a
    // preset.
    if (!back) finding("a link written from a received preset is refused");
    if (back->look != received->look) finding("a received preset's link reads back with another look");
    if (back->name != received->name) finding("a received preset's link reads back with another name");
    return 0;
}
