#pragma once
// Translational registration of two pictures.
#include "platform/imaging/Image.hpp"

#include <optional>

namespace quorvel::imaging {

struct Registration {
    double tx = 0.0;  // translate `moving` by (tx, ty), y up, to lay it onto `reference`
    double ty = 0.0;
    double response = 0.0;  // peak strength of the phase correlation, 0...1
};

// Phase correlation of grey (Rec. 709 luma) copies, with a Hann window. `moving` is taken
// over the reference's extent (edges extended). Nothing when either image is empty or
// smaller than 8 pixels on a side, or the result is not finite.
std::optional<Registration> registerTranslation(const Image& reference, const Image& moving);

}  // namespace quorvel::imaging
