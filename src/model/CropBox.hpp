#pragma once
// Geometry edit of a recipe: crop rectangle (fractions of the upright photo, y from the top
// edge), straighten angle, quarter turns and horizontal flip. Every reader normalises a box
// with `clamped()` first, so a damaged box never reaches the renderer.
#include <cstddef>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"

namespace quorvel {

struct CropBox {
    static constexpr double minimumSize = 0.01;

    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    double angle = 0;  // degrees, -45...45 once normalised
    int quarterTurns = 0;  // 0...3 once normalised
    bool flipped = false;

    // The whole photo, unrotated and unflipped.
    static const CropBox& identity();

    // The normalised copy: size in 0.01...1, rectangle inside the photo, angle in -45...45,
    // quarter turns modulo 4; non-finite values take the identity's.
    CropBox clamped() const;

    // Zoom about the centre that keeps an image of this size, rotated by `angle` degrees,
    // covering its unrotated frame; 1 for sizes that are not positive.
    static double coverScale(double width, double height, double angle);

    bool operator==(const CropBox&) const = default;

    // All seven keys in order. Throws JsonEncodingError for a non-finite value.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // Tolerant: a damaged field takes its identity value, then the box is normalised.
    // Throws JsonDecodingError only when the value is not an object.
    static CropBox fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::CropBox> {
    std::size_t operator()(const quorvel::CropBox& c) const noexcept {
        std::size_t h = 0;
        for (double v : {c.x, c.y, c.width, c.height, c.angle}) quorvel::hashCombineDouble(h, v);
        quorvel::hashCombine(h, static_cast<std::size_t>(c.quarterTurns));
        quorvel::hashCombine(h, c.flipped ? 1u : 0u);
        return h;
    }
};
