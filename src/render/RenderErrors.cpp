/*
 * Builds the failures the renderer throws, pairing each kind with its user-facing sentence. The
 * constructors are private, so these factories are the way to make one, and details such as a
 * version or filter name are stored beside the sentence for code that must tell cases apart.
 */
#include "render/RenderErrors.hpp"

#include "platform/base/AsciiText.hpp"

#include <utility>

namespace quorvel {

RenderError RenderError::unsupportedRecipeVersion(int version, std::string message) {
    RenderError e(RenderErrorKind::unsupportedRecipeVersion, std::move(message));
    e.version_ = version;
    return e;
}

RenderError RenderError::filterFailed(const std::string& name) {
    // The name is lowercased to sit inside the sentence: "Exposure" reads "The exposure adjustment
    // could not be rendered." The stored filter name keeps its original case.
    RenderError e(RenderErrorKind::filterFailed, "The " + asciiLowercased(name) + " adjustment could not be rendered.");
    e.filterName_ = name;
    return e;
}

RenderError RenderError::invalidSource() {
    return {RenderErrorKind::invalidSource, "The preserved original could not be decoded."};
}

RenderError RenderError::rawUnavailable() {
    return {RenderErrorKind::rawUnavailable,
            "This RAW original could not be decoded on this device. The original is still preserved."};
}

RenderError RenderError::invalidDimensions() {
    return {RenderErrorKind::invalidDimensions,
            "The original has invalid dimensions or exceeds the 128 megapixel render limit."};
}

RenderError RenderError::encodingFailed() {
    return {RenderErrorKind::encodingFailed, "The finished image could not be encoded."};
}

RenderFailure RenderFailure::missingOriginal(const std::string& filename) {
    // The filename is passed twice: inside the sentence, and alone so callers need not parse it
    // out.
    return {"The original of " + filename + " can't be found. Was its disk or card removed?", filename};
}

namespace HealStage {

HealError HealError::noSource() {
    return HealError("No nearby patch fits this mark. Try a smaller brush or a shorter stroke.");
}

}  // namespace HealStage

}  // namespace quorvel
