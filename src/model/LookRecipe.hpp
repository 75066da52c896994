#pragma once
// The complete non-destructive edit of one photo. Originals are never changed; every
// rendering starts from the original and its recipe.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/CropBox.hpp"
#include "platform/base/OutOfLine.hpp"
#include "platform/base/PackedOptional.hpp"
#include "model/FilmTexture.hpp"
#include "model/FlashGel.hpp"
#include "model/FlashMode.hpp"
#include "model/FrameAspect.hpp"
#include "model/HashCombine.hpp"
#include "model/HealSpot.hpp"
#include "model/LookAdjustments.hpp"
#include "model/PhotoLook.hpp"

namespace quorvel {

struct LookRecipe {
    static constexpr int currentVersion = 3;

    // Every photo of a library holds a recipe: members are grouped by size so it has no
    // padding, and the rarely set ones are packed or out of line.
    double strength = 0.6;  // 0 (none) ... 1 (full); not clamped here
    double exposure = 0;    // EV; not clamped here
    PackedOptional<double> aperture;              // portrait aperture of the depth stage
    // Absent means neutral; never stored neutral. Out of line: most photos of a library are
    // unedited, and the adjustments would be most of every recipe's size.
    OutOfLine<LookAdjustments> adjustments;
    OutOfLine<CropBox> crop;                      // absent means uncropped; out of line, as few are cropped
    std::vector<HealSpot> healSpots;              // applied in list order
    int version = currentVersion;
    PhotoLook look = PhotoLook::cover;
    FrameAspect aspect = FrameAspect::native;
    FlashMode flash = FlashMode::off;
    FlashGel gel = FlashGel::cto;

    // Earlier format versions (1 and 2) that decoding lifts to the current one.
    static bool isLegacyVersion(int v) { return v == 1 || v == 2; }

    // The adjustments, or the neutral adjustments when the recipe has none.
    const LookAdjustments& resolvedAdjustments() const;

    // The film texture of the whole recipe: the look's texture at the recipe's strength, with
    // the adjustments' halation and bloom replacing the look's and their grain added.
    FilmTexture filmTexture() const;

    // "Look recipe version 4 is not supported." for a version the renderer cannot render;
    // nothing for the current version.
    std::optional<std::string> unsupportedVersionMessage() const;

    bool operator==(const LookRecipe&) const = default;

    // Keys in fixed order: look, strength, exposure, aspect, flash, gel, then aperture,
    // adjustments, crop when present, then version and healSpots (always).
    // Throws JsonEncodingError for a non-finite number anywhere inside.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // Required: look, strength, exposure, and well-formed aspect/flash/gel/aperture/version
    // and heal spots; damaged adjustments or crop decode as absent. Versions 1, 2 and a
    // missing version become 3. Throws JsonDecodingError.
    static LookRecipe fromJson(const nlohmann::json& j);

    // Compact JSON text of `toJson()`.
    std::string encoded() const;
    // Parses JSON text and decodes it; throws JsonDecodingError for bad text too.
    static LookRecipe decode(std::string_view text);
};

// The settable side of `resolvedAdjustments()`: stores absent when `adjustments` equals the
// neutral value (field by field), else the value. Every writer of a whole adjustments value
// goes through it, so a recipe never stores neutral adjustments.
void setResolvedAdjustments(LookRecipe& recipe, LookAdjustments adjustments);

}  // namespace quorvel

template <>
struct std::hash<quorvel::LookRecipe> {
    std::size_t operator()(const quorvel::LookRecipe& r) const noexcept {
        std::size_t h = static_cast<std::size_t>(r.look);
        quorvel::hashCombineDouble(h, r.strength);
        quorvel::hashCombineDouble(h, r.exposure);
        quorvel::hashCombine(h, static_cast<std::size_t>(r.aspect));
        quorvel::hashCombine(h, static_cast<std::size_t>(r.flash));
        quorvel::hashCombine(h, static_cast<std::size_t>(r.gel));
        quorvel::hashCombine(h, r.aperture ? 1u : 0u);
        if (r.aperture) quorvel::hashCombineDouble(h, *r.aperture);
        quorvel::hashCombineOptional(h, r.adjustments);
        quorvel::hashCombineOptional(h, r.crop);
        quorvel::hashCombine(h, static_cast<std::size_t>(r.version));
        quorvel::hashCombine(h, r.healSpots.size());
        for (const auto& s : r.healSpots) quorvel::hashCombine(h, std::hash<quorvel::HealSpot>{}(s));
        return h;
    }
};
