#pragma once
// The adjustments' optional denoise choice.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"
#include "platform/base/RawValueTable.hpp"

namespace quorvel {

// `auto_` (stored as "auto"): the strength follows the photo's capture data;
// `manual`: the stored strength counts.
enum class DenoiseMode { auto_, manual };

namespace model::detail {
inline constexpr auto kDenoiseModeRaw = rawValueTable<DenoiseMode>({
    {DenoiseMode::auto_, "auto"},
    {DenoiseMode::manual, "manual"},
});
}

constexpr std::string_view rawValue(DenoiseMode m) { return model::detail::kDenoiseModeRaw.rawValue(m); }

constexpr std::optional<DenoiseMode> denoiseModeFromRaw(std::string_view raw) {
    return model::detail::kDenoiseModeRaw.fromRaw(raw);
}

constexpr std::span<const DenoiseMode> allDenoiseModes() { return model::detail::kDenoiseModeRaw.cases(); }

struct DenoiseSettings {
    using Mode = DenoiseMode;

    Mode mode = Mode::auto_;
    double strength = 50;  // 0...100, used by manual mode

    bool operator==(const DenoiseSettings&) const = default;

    // Keys mode, strength. Throws JsonEncodingError for a non-finite strength.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // `mode` is required; a missing, null or non-finite strength gives 50, others clamp to
    // 0...100. Throws JsonDecodingError for a bad mode or a non-numeric strength.
    static DenoiseSettings fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::DenoiseSettings> {
    std::size_t operator()(const quorvel::DenoiseSettings& d) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(quorvel::rawValue(d.mode));
        quorvel::hashCombineDouble(h, d.strength);
        return h;
    }
};
