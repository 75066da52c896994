// Blends: the separable blend modes, alpha source-over.
#include "platform/imaging/Blends.hpp"

#include "platform/imaging/detail/BlendKernel.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::imaging {

using namespace detail;

Image screenBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float x, float y) { return x + y - x * y; });
}

// With cs 0.75 and cb 0.25, d is 0.5 and the result 0.25 + 0.5 x 0.25 = 0.375. Both forms of d
// give 0.5 at cb 0.25, so they join without a step.
Image softLightBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float cs, float cb) {
        if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
        const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
        return cb + (2 * cs - 1) * (d - cb);
    });
}

Image lightenBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float x, float y) { return std::max(x, y); });
}

Image linearDodgeBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float x, float y) { return x + y; });
}

// The source is the divisor: s 0.5 under b 0.25 gives 0.5.
Image divideBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float den, float num) { return std::fabs(den) < 1e-6f ? 0.0f : num / den; });
}

}  // namespace quorvel::imaging
