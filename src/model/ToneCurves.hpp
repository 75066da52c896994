#pragma once
// A master curve and one curve per colour channel. Each curve is five output heights at the
// fixed inputs 0, 0.25, 0.5, 0.75 and 1; the inputs are never stored.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"
#include "model/ValueRange.hpp"
#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class ToneCurveChannel { master, red, green, blue };

namespace model::detail {
inline constexpr auto kToneCurveChannelRaw = rawValueTable<ToneCurveChannel>({
    {ToneCurveChannel::master, "master"},
    {ToneCurveChannel::red, "red"},
    {ToneCurveChannel::green, "green"},
    {ToneCurveChannel::blue, "blue"},
});
inline constexpr std::array<std::string_view, 4> kToneCurveChannelTitle{"RGB", "Red", "Green", "Blue"};
}  // namespace model::detail

constexpr std::string_view rawValue(ToneCurveChannel c) { return model::detail::kToneCurveChannelRaw.rawValue(c); }

constexpr std::optional<ToneCurveChannel> toneCurveChannelFromRaw(std::string_view raw) {
    return model::detail::kToneCurveChannelRaw.fromRaw(raw);
}

constexpr std::span<const ToneCurveChannel> allToneCurveChannels() {
    return model::detail::kToneCurveChannelRaw.cases();
}

// Curve editor title: "RGB" for the master curve, else the capitalised channel name.
constexpr std::string_view title(ToneCurveChannel c) {
    return model::detail::kToneCurveChannelTitle[static_cast<int>(c)];
}

// sRGB colour of a channel's curve in the editor.
struct CurveColor {
    double red = 0, green = 0, blue = 0, opacity = 1;
    bool operator==(const CurveColor&) const = default;
};

constexpr CurveColor color(ToneCurveChannel c) {
    switch (c) {
        case ToneCurveChannel::master: return {0.92, 0.92, 0.92, 1};
        case ToneCurveChannel::red: return {1.0, 0.38, 0.35, 1};
        case ToneCurveChannel::green: return {0.4, 0.9, 0.45, 1};
        case ToneCurveChannel::blue: return {0.4, 0.6, 1.0, 1};
    }
    return {};
}

struct ToneCurves {
    using Channel = ToneCurveChannel;

    // Monotone cubic (Fritsch-Carlson) evaluation of one five-point curve; shared by the
    // adjustment cube and the curve editor so both draw the same curve.
    struct Spline {
        double y0 = 0, y1 = 0.25, y2 = 0.5, y3 = 0.75, y4 = 1;
        double m0 = 1, m1 = 1, m2 = 1, m3 = 1, m4 = 1;
        bool valid = false;  // built from exactly five heights

        Spline() = default;
        explicit Spline(std::span<const double> points);

        // Clamped to 0...1; an invalid spline returns x unchanged.
        double value(double x) const;

        bool operator==(const Spline&) const = default;
    };

    // [0, 0.25, 0.5, 0.75, 1]
    static const std::vector<double>& identityCurve();

    std::vector<double> master = identityCurve();
    std::vector<double> red = identityCurve();
    std::vector<double> green = identityCurve();
    std::vector<double> blue = identityCurve();

    const std::vector<double>& curve(Channel c) const;
    std::vector<double>& curve(Channel c);

    bool operator==(const ToneCurves&) const = default;

    // All four keys in order. Throws JsonEncodingError for a non-finite height.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // Tolerant: each damaged channel becomes the identity curve, heights clamp to 0...1.
    // Throws JsonDecodingError only when the value is not an object.
    static ToneCurves fromJson(const nlohmann::json& j);
};

// True when all four channels are the identity curve.
bool changesNothing(const ToneCurves& c);

// The fields of `ToneCurves`, listed once in declaration order, which is also the order of
// `ToneCurveChannel`; JSON, hashing, `curve(Channel)` and film links walk this table.
struct ToneCurvesField {
    std::string_view key;  // JSON key, the field's name and the channel's raw value
    std::vector<double> ToneCurves::*member;
    std::string_view linkKey;  // key in a film link's "cu" object
};

inline constexpr std::array<ToneCurvesField, 4> kToneCurvesFields{{
    {"master", &ToneCurves::master, "m"},
    {"red", &ToneCurves::red, "r"},
    {"green", &ToneCurves::green, "g"},
    {"blue", &ToneCurves::blue, "b"},
}};

static_assert([] {
    for (ToneCurveChannel c : allToneCurveChannels())
        if (kToneCurvesFields[static_cast<std::size_t>(c)].key != rawValue(c)) return false;
    return kToneCurvesFields.size() == allToneCurveChannels().size();
}(), "one row per channel, in channel order");

// Range of every curve height, kept by decoding.
inline constexpr ValueRange kToneCurveHeightRange{0, 1};

}  // namespace quorvel

template <>
struct std::hash<quorvel::ToneCurves> {
    std::size_t operator()(const quorvel::ToneCurves& c) const noexcept {
        std::size_t h = 0;
        for (const auto& f : quorvel::kToneCurvesFields) quorvel::hashCombineDoubles(h, c.*f.member);
        return h;
    }
};
