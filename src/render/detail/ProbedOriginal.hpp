#pragma once
// Internal: what the renderer reads from an original's header before it renders (the type,
// the properties, the stored and upright size), kept in the photo's probe slot so that a
// render of a known original neither parses its header nor forks the RAW open check again.
#include "model/CapturedPhoto.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/codecs/PixelLimits.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

struct ProbedOriginal {
    ImageType type = ImageType::unknown;
    ImageProperties properties;
    bool isRaw = false;
    PixelSize uprightSize;  // the stored size with the orientation applied
    // The buffer this was read from: a slot handed on with other bytes is not believed.
    std::weak_ptr<const ByteBuffer> bytes;
};

namespace detail {

// The probe of `photo`'s original: from its slot when it has been probed, else read now and
// kept in the slot. Throws RenderError: invalidSource for empty, unknown or unreadable data,
// invalidDimensions for a stored size outside the render limits. Failures are not kept: the
// next render reports them again.
std::shared_ptr<const ProbedOriginal> probeOriginal(const CapturedPhoto& photo);

}  // namespace detail
}  // namespace quorvel
