#pragma once
// The fields of `LookAdjustments`, listed once in declaration order. The JSON reader and
// writer, the hash, the cube key, the settings groups and the film link all walk this
// table, so a new field is its member plus one row here. What a walker does with a field
// follows from the field's type (a slider, an optional number, a record, an optional
// record, the mask list): each walker has one overload per type.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "model/LookAdjustments.hpp"
#include "model/SyncGroup.hpp"
#include "model/ValueRange.hpp"
#include "platform/base/OutOfLine.hpp"
#include "platform/base/PackedOptional.hpp"

namespace quorvel {

// How the adjustment cube's key takes a slider: whole, or only its part of one sign (a
// later filter applies the other half).
enum class CubeShare : std::uint8_t { whole, aboveZero, belowZero };

template <class T>
struct CubeSlot {
    T LookAdjustments::CubeKey::*member = nullptr;  // null: the cube does not bake the field in
    CubeShare share = CubeShare::whole;
};

template <class T>
struct LookAdjustmentsField {
    using Value = T;

    std::string_view key;  // JSON key, the field's name
    T LookAdjustments::*member;
    ValueRange range;          // kept by decoding a number; records keep their own ranges
    SyncGroup group;           // the settings group that copies the field
    CubeSlot<T> cube;          // its place in the cube key
    std::string_view linkKey;  // key in a film link's "a" object; empty: never carried
};

namespace model::detail {

constexpr auto makeLookAdjustmentsFields() {
    using A = LookAdjustments;
    using K = LookAdjustments::CubeKey;
    using G = SyncGroup;
    using Slider = LookAdjustmentsField<double>;
    using OptionalNumber = LookAdjustmentsField<std::optional<double>>;
    constexpr ValueRange kSigned{-100, 100};
    constexpr ValueRange kPositive{0, 100};
    constexpr ValueRange kOwn{};  // a record: its own decoder keeps its ranges
    return std::tuple{
        // key, member, range, group, cube key, film link key
        Slider{"contrast", &A::contrast, kSigned, G::light, {&K::contrast}, "c"},
        Slider{"highlights", &A::highlights, kSigned, G::light, {&K::highlights, CubeShare::aboveZero}, "h"},
        Slider{"shadows", &A::shadows, kSigned, G::light, {&K::shadows, CubeShare::belowZero}, "sh"},
        Slider{"whites", &A::whites, kSigned, G::detail, {&K::whites}, "w"},
        Slider{"blacks", &A::blacks, kSigned, G::detail, {&K::blacks}, "b"},
        Slider{"temperature", &A::temperature, kSigned, G::color, {}, "t"},
        Slider{"tint", &A::tint, kSigned, G::color, {}, "ti"},
        Slider{"vibrance", &A::vibrance, kSigned, G::color, {&K::vibrance}, "v"},
        Slider{"saturation", &A::saturation, kSigned, G::color, {&K::saturation}, "sa"},
        Slider{"clarity", &A::clarity, kSigned, G::effects, {}, "cl"},
        Slider{"vignette", &A::vignette, kSigned, G::effects, {}, "vg"},
        Slider{"grain", &A::grain, kPositive, G::effects, {}, "g"},
        Slider{"sharpening", &A::sharpening, kPositive, G::detail, {}, "sp"},
        Slider{"noiseReduction", &A::noiseReduction, kPositive, G::detail, {}, "nr"},
        LookAdjustmentsField<ToneCurves>{"curves", &A::curves, kOwn, G::curve, {&K::curves}, "cu"},
        LookAdjustmentsField<HSLAdjustments>{"hsl", &A::hsl, kOwn, G::hsl, {&K::hsl}, "hs"},
        LookAdjustmentsField<ColorGrading>{"grading", &A::grading, kOwn, G::grade, {&K::grading}, "gr"},
        LookAdjustmentsField<std::optional<DenoiseSettings>>{"denoise", &A::denoise, kOwn, G::detail, {}, ""},
        OptionalNumber{"halation", &A::halation, kPositive, G::effects, {}, "ha"},
        OptionalNumber{"bloom", &A::bloom, kPositive, G::effects, {}, "bl"},
        LookAdjustmentsField<std::optional<std::vector<UserMask>>>{"masks", &A::masks, kOwn, G::masks, {}, ""},
    };
}

}  // namespace model::detail

inline constexpr auto kLookAdjustmentsFields = model::detail::makeLookAdjustmentsFields();

// Calls `visit(field)` for every row, in declaration order.
template <class Visit>
constexpr void forEachLookAdjustmentsField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, kLookAdjustmentsFields);
}

// The value type of a row, for `if constexpr` in walkers.
template <class Field>
using FieldValue = typename std::remove_cvref_t<Field>::Value;

static_assert(
    [] {
        bool ok = true;
        forEachLookAdjustmentsField([&](const auto& f) {
            if (f.cube.share != CubeShare::whole && !std::is_same_v<FieldValue<decltype(f)>, double>) ok = false;
        });
        return ok;
    }(),
    "only a slider enters the cube key by one half");

// Whether a field's value leaves the photo as it is: a slider at 0 (a value that is not a
// number counts as set), an absent optional; the records have their own overloads
// (identity curves, zero bands, a grading without amounts).
constexpr bool changesNothing(double v) { return v == 0; }
template <class T>
constexpr bool changesNothing(const std::optional<T>& v) {
    return !v.has_value();
}
template <class T>
bool changesNothing(const OutOfLine<T>& v) {
    return !v.has_value();
}
template <class T>
constexpr bool changesNothing(const PackedOptional<T>& v) {
    return !v.has_value();
}

}  // namespace quorvel
