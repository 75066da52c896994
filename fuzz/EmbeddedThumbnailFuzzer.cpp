// The embedded-thumbnail reader on outside files: an upright thumbnail or nothing, never
// an exception. Its properties come from the header reader, as in the library.
#include "FuzzSupport.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/EmbeddedThumbnail.hpp"
#include "platform/codecs/ImageProperties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    const ByteSpan bytes = bytesOf(data, size);
    ImageProperties properties;
    try {
        properties = readImageProperties(bytes);
    } catch (const CodecError&) {
        return 0;
    }
    // A grid-sized thumbnail (smallest DCT scale) and a large one (full scale).
    for (int minimumEdge : {16, 4096}) {
        const auto thumbnail = readEmbeddedThumbnail(bytes, properties, minimumEdge);
        if (thumbnail && thumbnail->isEmpty()) finding("an empty thumbnail is returned as found");
    }
    return 0;
}
