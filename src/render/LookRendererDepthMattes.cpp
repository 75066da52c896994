// LookRenderer: the depth mattes of a capture, and the HEIF matte reader.
#include "render/LookRenderer.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageType.hpp"
#include "render/CropGeometry.hpp"
#include "render/SceneMasks.hpp"

#include <string_view>

namespace quorvel {
namespace {

// The auxiliary types of the mattes captures store beside the picture.
constexpr std::string_view kPortraitEffectsMatteUrn = "urn:com:apple:photo:2018:aux:portraiteffectsmatte";
constexpr std::string_view kHairMatteUrn = "urn:com:apple:photo:2019:aux:semantichairmatte";
// Unlike the two URNs this is a plain word; read() compares types by exact equality, so it must
// equal the type readAuxiliaryImages() reports.
constexpr std::string_view kDepthType = "depth";

std::string_view typeOf(MatteReader::Kind kind) {
    switch (kind) {
        case MatteReader::Kind::portraitEffects: return kPortraitEffectsMatteUrn;
        case MatteReader::Kind::disparity: return kDepthType;
        case MatteReader::Kind::hair: return kHairMatteUrn;
    }
    return {};
}

}  // namespace

// Gives the first auxiliary image of the wanted type that has pixels; an empty one is passed over
// and the search goes on.
std::optional<Image> HeifMatteReader::read(std::span<const std::uint8_t> data, Kind kind) const {
    const std::string_view wanted = typeOf(kind);
    for (AuxiliaryImage& aux : readAuxiliaryImages(data))
        if (aux.type == wanted && !aux.image.isEmpty()) return std::move(aux.image);
    return std::nullopt;
}

// The upright size is that of the full-size original, even after a reduced decode, while extent is
// that of the picture being rendered.
DepthMattes LookRenderer::depthMattes(const CapturedPhoto& photo, const LookRecipe& recipe, double uprightWidth,
                                      double uprightHeight, const Rect& extent, const MatteReader& reader) {
    // Mattes live only in processed image data, never in a RAW file.
    std::span<const std::uint8_t> data;
    // The original wins when it is itself processed; the preview is used only otherwise, and with
    // neither all three mattes stay unset.
    if (isProcessedImage(photo.original())) data = photo.original();
    else if (photo.processedPreviewData) data = *photo.processedPreviewData;
    else return {};
    auto bring = [&](MatteReader::Kind kind) -> std::optional<Image> {
        std::optional<Image> matte = reader.read(data, kind);
        if (!matte || matte->isEmpty()) return std::nullopt;
        // The matte is stretched to the upright size first so that the recipe's crop cuts the same
        // region as in the picture. A 2016x1512 matte of a 4032x3024 photo becomes 4032x3024, is
        // cropped, then is fitted to extent.
        const Image upright = SceneMasks::mapToGeometry(*matte, Rect{0, 0, uprightWidth, uprightHeight});
        return SceneMasks::mapToGeometry(applyGeometry(upright, recipe), extent);
    };
    DepthMattes out;
    // Each call reads the data again, and a missing matte leaves only its own field unset.
    out.portraitEffects = bring(MatteReader::Kind::portraitEffects);
    out.disparity = bring(MatteReader::Kind::disparity);
    out.hair = bring(MatteReader::Kind::hair);
    return out;
}

DepthMattes LookRenderer::depthMattes(const CapturedPhoto& photo, const LookRecipe& recipe, double uprightWidth,
                                      double uprightHeight, const Rect& extent) {
    static const HeifMatteReader reader;
    return depthMattes(photo, recipe, uprightWidth, uprightHeight, extent, reader);
}

}  // namespace quorvel
