/*
 * Normalises crop boxes, computes the zoom that hides the corners of a straightened photo, and
 * converts boxes to and from JSON. Decoding starts from the identity box, replaces the fields it
 * can read and ends in clamped(), whereas writing emits the fields as they are.
 */
#include "model/CropBox.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

const CropBox& CropBox::identity() {
    static const CropBox box{};
    return box;
}

CropBox CropBox::clamped() const {
    CropBox c = *this;
    // The finite check comes first because std::clamp would pass a NaN through.
    auto size = [](double v) { return std::clamp(std::isfinite(v) ? v : 1.0, minimumSize, 1.0); };
    c.width = size(width);
    c.height = size(height);
    // Needs the extent already clamped: at most 1, it keeps the upper limit from going negative.
    // The origin gives way, not the size: x 0.5 with width 0.8 moves to 0.2.
    auto origin = [](double v, double extent) {
        double o = std::isfinite(v) && v > 0 ? v : 0.0;
        return std::min(o, 1.0 - extent);
    };
    c.x = origin(x, c.width);
    c.y = origin(y, c.height);
    c.angle = std::clamp(std::isfinite(angle) ? angle : 0.0, -45.0, 45.0);
    // The mask also brings negative turns into range: -1 becomes 3, and 5 becomes 1.
    c.quarterTurns = quarterTurns & 3;
    return c;
}

// The larger ratio wins, so both sides are covered: 400 by 300 at 90 degrees gives 400/300 and
// 300/400, hence about 1.33. The absolute values make the direction of rotation irrelevant.
double CropBox::coverScale(double width, double height, double angle) {
    // Written as a negated comparison so that NaN sizes also return 1.
    if (!(width > 0) || !(height > 0)) return 1;
    const double theta = angle * std::numbers::pi / 180;
    const double s = std::abs(std::sin(theta));
    const double c = std::abs(std::cos(theta));
    return std::max((width * s + height * c) / height, (width * c + height * s) / width);
}

void CropBox::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    model::detail::setEncodable(j, "x", x, "CropBox");
    model::detail::setEncodable(j, "y", y, "CropBox");
    model::detail::setEncodable(j, "width", width, "CropBox");
    model::detail::setEncodable(j, "height", height, "CropBox");
    model::detail::setEncodable(j, "angle", angle, "CropBox");
    setJsonInteger(j, "quarterTurns", quarterTurns);
    setJsonBool(j, "flipped", flipped);
}

CropBox CropBox::fromJson(const json& j) {
    model::detail::requireObject(j, "CropBox");
    CropBox c;
    auto number = [&](const char* key, double& field) {
        const json* v = model::detail::member(j, key);
        if (!v) return;
        if (auto d = model::detail::numberValue(*v)) field = *d;
    };
    number("x", c.x);
    number("y", c.y);
    number("width", c.width);
    number("height", c.height);
    number("angle", c.angle);
    if (const json* q = model::detail::member(j, "quarterTurns")) {
        // Only the two lowest bits survive normalisation, so reduce before narrowing.
        if (auto i = model::detail::integerValue(*q)) c.quarterTurns = static_cast<int>(*i & 3);
    }
    if (const json* f = model::detail::member(j, "flipped"))
        if (auto b = jsonBool(*f)) c.flipped = *b;
    // Fields are read independently, so only here are origin and size made to fit each other.
    return c.clamped();
}

}  // namespace quorvel
