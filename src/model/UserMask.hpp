#pragma once
// One local adjustment mask of the adjustments' mask list.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"
#include "platform/base/RawValueTable.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

// The first four select an area found in the photo; `linearGradient` runs from start to end.
enum class UserMaskKind { subject, sky, background, people, linearGradient };

namespace model::detail {
inline constexpr auto kUserMaskKindRaw = rawValueTable<UserMaskKind>({
    {UserMaskKind::subject, "subject"},
    {UserMaskKind::sky, "sky"},
    {UserMaskKind::background, "background"},
    {UserMaskKind::people, "people"},
    {UserMaskKind::linearGradient, "linearGradient"},
});
inline constexpr std::array<std::string_view, 5> kUserMaskKindLabel{"Subject", "Sky", "Background", "People",
                                                                     "Linear Gradient"};
}  // namespace model::detail

constexpr std::string_view rawValue(UserMaskKind k) { return model::detail::kUserMaskKindRaw.rawValue(k); }

constexpr std::optional<UserMaskKind> userMaskKindFromRaw(std::string_view raw) {
    return model::detail::kUserMaskKindRaw.fromRaw(raw);
}

constexpr std::span<const UserMaskKind> allUserMaskKinds() { return model::detail::kUserMaskKindRaw.cases(); }

// Mask inspector label.
constexpr std::string_view label(UserMaskKind k) { return model::detail::kUserMaskKindLabel[static_cast<int>(k)]; }

struct UserMask {
    using Kind = UserMaskKind;

    // A position as fractions of the photo's width and height.
    struct Point {
        double x = 0;
        double y = 0;

        bool operator==(const Point&) const = default;

        void writeJson(nlohmann::ordered_json& out) const;
        // The same as a whole document (where the JSON library's full header is included).
        template <class J = nlohmann::ordered_json>
        J toJson() const {
            J j;
            writeJson(j);
            return j;
        }
        // `x` and `y` required numbers; non-finite becomes 0.5, values clamp to 0...1.
        static Point fromJson(const nlohmann::json& j);
    };

    static constexpr Point defaultStart{0.5, 0.15};
    static constexpr Point defaultEnd{0.5, 0.75};

    Uuid id = Uuid::random();
    Kind kind = Kind::subject;
    double exposure = 0;     // EV, -3...3
    double temperature = 0;  // -100...100
    double saturation = 0;   // -100...100
    double clarity = 0;      // -100...100
    Point start = defaultStart;
    Point end = defaultEnd;

    bool operator==(const UserMask&) const = default;

    // All keys in order, the id upper-case. Throws JsonEncodingError for a non-finite value.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // `kind` is required; a missing id gets a fresh one, numbers clamp to their ranges.
    // Throws JsonDecodingError for a damaged id, kind, number or point.
    static UserMask fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::UserMask::Point> {
    std::size_t operator()(const quorvel::UserMask::Point& p) const noexcept {
        std::size_t h = 0;
        quorvel::hashCombineDouble(h, p.x);
        quorvel::hashCombineDouble(h, p.y);
        return h;
    }
};

template <>
struct std::hash<quorvel::UserMask> {
    std::size_t operator()(const quorvel::UserMask& m) const noexcept {
        std::size_t h = std::hash<quorvel::Uuid>{}(m.id);
        quorvel::hashCombine(h, static_cast<std::size_t>(m.kind));
        for (double v : {m.exposure, m.temperature, m.saturation, m.clarity}) quorvel::hashCombineDouble(h, v);
        quorvel::hashCombine(h, std::hash<quorvel::UserMask::Point>{}(m.start));
        quorvel::hashCombine(h, std::hash<quorvel::UserMask::Point>{}(m.end));
        return h;
    }
};
