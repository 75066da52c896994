// The renderer's probe of an original, read once per original and kept in its slot.
#include "render/detail/ProbedOriginal.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "render/CropGeometry.hpp"
#include "render/RenderErrors.hpp"

namespace quorvel::detail {

namespace {

ProbedOriginal readProbe(const CapturedPhoto& photo) {
    const std::span<const std::uint8_t> bytes = photo.original();
    if (bytes.empty()) throw RenderError::invalidSource();
    ProbedOriginal p;
    try {
        // A dimension error keeps its meaning for the caller; other codec errors become an invalid
        // source.
        p.properties = readSharedImageProperties(photo.originalData, photo.originalExtension);
    } catch (const CodecError& e) {
        if (e.kind() == CodecErrorKind::invalidDimensions) throw RenderError::invalidDimensions();
        throw RenderError::invalidSource();
    }
    const PixelSize stored =
        validatedPixelSize(Rect{0, 0, double(p.properties.pixelWidth), double(p.properties.pixelHeight)});
    p.type = probeImageType(bytes, photo.originalExtension);
    if (p.type == ImageType::unknown) throw RenderError::invalidSource();
    p.isRaw = isRawType(p.type);
    // Orientations 5 to 8 turn the picture by a quarter, so a stored 4000 by 3000 image with
    // orientation 6 is 3000 by 4000 upright.
    p.uprightSize = p.properties.orientation >= 5 ? PixelSize{stored.height, stored.width} : stored;
    return p;
}

}  // namespace

std::shared_ptr<const ProbedOriginal> probeOriginal(const CapturedPhoto& photo) {
    // Compares ownership in both directions instead of addresses or contents, so a new buffer that
    // lands at an old address does not match. A null buffer never matches.
    const auto sameBuffer = [&](const ProbedOriginal& p) {
        return photo.originalData && !p.bytes.owner_before(photo.originalData) &&
               !photo.originalData.owner_before(p.bytes);
    };
    if (photo.probe) {
        if (auto known = photo.probe->get(); known && sameBuffer(*known)) return known;
    }
    // Reached without a slot, with an empty one, or when its probe belongs to another buffer. If
    // reading throws, the slot keeps what it had and the next call tries again.
    ProbedOriginal read = readProbe(photo);
    read.bytes = photo.originalData;
    auto probed = std::make_shared<const ProbedOriginal>(std::move(read));
    if (photo.probe) photo.probe->set(probed);
    return probed;
}

}  // namespace quorvel::detail
