/*
 * Evaluates five-point tone curves and converts the set of four to and from JSON. A Spline
 * computes its tangents once when built, and value() then interpolates between the two knots
 * around the input. Lookup, comparison and JSON walk kToneCurvesFields, so they share its channel
 * order.
 */
#include "model/ToneCurves.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

const std::vector<double>& ToneCurves::identityCurve() {
    static const std::vector<double> identity{0, 0.25, 0.5, 0.75, 1};
    return identity;
}

const std::vector<double>& ToneCurves::curve(Channel c) const {
    const auto i = static_cast<std::size_t>(c);
    // A channel number outside the table falls back to the master curve.
    return i < kToneCurvesFields.size() ? this->*kToneCurvesFields[i].member : master;
}

bool changesNothing(const ToneCurves& c) {
    for (const auto& f : kToneCurvesFields)
        if (c.*f.member != ToneCurves::identityCurve()) return false;
    return true;
}

std::vector<double>& ToneCurves::curve(Channel c) {
    // The cast is valid because this overload runs on a non-const object.
    return const_cast<std::vector<double>&>(static_cast<const ToneCurves&>(*this).curve(c));
}

ToneCurves::Spline::Spline(std::span<const double> points) {
    if (points.size() != 5) return;  // identity, not valid
    double y[5], m[5], d[4];
    for (int i = 0; i < 5; ++i) y[i] = points[i];
    for (int k = 0; k < 4; ++k) d[k] = (y[k + 1] - y[k]) / 0.25;
    m[0] = d[0];
    m[4] = d[3];
    // Slopes of opposite sign, or a flat side, mean a turning point or plateau; a zero tangent
    // keeps the curve from overshooting there.
    for (int i = 1; i <= 3; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    // Limiter, left to right; each segment sees the tangents the previous one left.
    for (int k = 0; k < 4; ++k) {
        if (d[k] == 0) {
            m[k] = 0;
            m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k];
        const double b = m[k + 1] / d[k];
        const double r = a * a + b * b;
        // Tangents outside a circle of radius 3 could break monotonicity, so they are scaled back
        // onto it: a = 4, b = 3 gives r = 25 and t = 0.6, leaving 2.4 and 1.8.
        if (r > 9) {
            const double t = 3 / std::sqrt(r);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3], y4 = y[4];
    m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4];
    valid = true;
}

double ToneCurves::Spline::value(double x) const {
    if (!valid) return x;
    if (std::isnan(x)) x = 0;
    x = model::detail::clampTo(x, 0, 1);
    const double ys[5] = {y0, y1, y2, y3, y4};
    const double ms[5] = {m0, m1, m2, m3, m4};
    int k = static_cast<int>(x * 4);
    // x = 1 gives k = 4, which has no segment; with k = 3, t becomes 1 and the result is the last
    // height.
    if (k > 3) k = 3;
    const double t = (x - 0.25 * k) * 4;
    const double h = 0.25;
    const double t2 = t * t, t3 = t2 * t;
    // Tangents are slopes per unit of x, so h scales them to a segment 0.25 wide.
    const double v = (2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * ms[k] + (-2 * t3 + 3 * t2) * ys[k + 1] +
                     (t3 - t2) * h * ms[k + 1];
    if (std::isnan(v)) return 0;
    return model::detail::clampTo(v, 0, 1);
}

void ToneCurves::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    for (const auto& f : kToneCurvesFields) model::detail::setEncodableList(j, f.key, this->*f.member, "ToneCurves");
}

namespace {

std::vector<double> decodeChannel(const json& obj, std::string_view key) {
    const json* v = model::detail::member(obj, key);
    if (!v || !isJsonArray(*v) || jsonArraySize(*v) != 5) return ToneCurves::identityCurve();
    std::vector<double> out;
    out.reserve(5);
    for (std::size_t i = 0; i < 5; ++i) {
        auto d = model::detail::numberValue(jsonElement(*v, i));
        // One bad height discards the whole channel, while a finite one outside the range is only
        // clamped: 1.2 becomes 1.
        if (!d || !std::isfinite(*d)) return ToneCurves::identityCurve();
        out.push_back(kToneCurveHeightRange.clamp(*d));
    }
    return out;
}

}  // namespace

ToneCurves ToneCurves::fromJson(const json& j) {
    model::detail::requireObject(j, "ToneCurves");
    ToneCurves c;
    for (const auto& f : kToneCurvesFields) c.*f.member = decodeChannel(j, f.key);
    return c;
}

}  // namespace quorvel
