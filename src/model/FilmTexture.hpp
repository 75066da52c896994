#pragma once
// Film grain and glow of one rendering, as the film texture stage consumes it.
#include <cstddef>

#include "model/HashCombine.hpp"

namespace quorvel {

struct FilmTexture {
    double halation = 0;        // red-orange glow around the brightest areas, 0...100
    double bloom = 0;           // glow of the bright parts in their own colour, 0...100
    double grain = 0;           // grain amount, 0...100
    double grainSize = 2;       // for a 4000-pixel long side; the stage scales it to the image
    double grainRoughness = 0.5;  // 1 is crisp grain, lower values soften it
    double grainChroma = 0;     // 0 is colourless grain

    bool operator==(const FilmTexture&) const = default;
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::FilmTexture> {
    std::size_t operator()(const quorvel::FilmTexture& t) const noexcept {
        std::size_t h = 0;
        for (double v : {t.halation, t.bloom, t.grain, t.grainSize, t.grainRoughness, t.grainChroma})
            quorvel::hashCombineDouble(h, v);
        return h;
    }
};
