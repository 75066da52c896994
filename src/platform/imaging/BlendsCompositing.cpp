// Blends: the compositing operations, every channel alike, alpha included.
#include "platform/imaging/Blends.hpp"

#include "platform/imaging/detail/BlendKernel.hpp"

#include <algorithm>

namespace quorvel::imaging {

using namespace detail;

// Alpha is summed without a limit, so two opaque pixels give alpha 2.
Image additionCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) { return Px{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; });
}

// Two pixels of alpha 0.5 give 0.25.
Image multiplyCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) { return Px{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; });
}

// std::min and std::max keep their first argument when a comparison involves NaN, so NaN in b
// yields the value of s, while NaN in s stays.
Image minimumCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) {
        return Px{std::min(x.r, y.r), std::min(x.g, y.g), std::min(x.b, y.b), std::min(x.a, y.a)};
    });
}

Image maximumCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) {
        return Px{std::max(x.r, y.r), std::max(x.g, y.g), std::max(x.b, y.b), std::max(x.a, y.a)};
    });
}

}  // namespace quorvel::imaging
