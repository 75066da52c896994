#pragma once
// The starting look of the photos of one import run: none, a built-in professional preset
// (by id), a film look, or a user preset (by id). Equal when the same case holds equal
// payloads; the hash agrees (the look picker uses it as its tag).
#include "model/LookRecipe.hpp"
#include "model/PhotoLook.hpp"
#include "model/UserPreset.hpp"
#include "platform/base/Uuid.hpp"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <variant>

namespace quorvel {

class ImportLook {
public:
    enum class Kind { natural, professional, film, preset };

    ImportLook() = default;  // natural
    static ImportLook natural() { return {}; }
    static ImportLook professional(std::string id) { return ImportLook(Payload(std::in_place_index<1>, std::move(id))); }
    static ImportLook film(PhotoLook look) { return ImportLook(Payload(std::in_place_index<2>, look)); }
    static ImportLook preset(Uuid id) { return ImportLook(Payload(std::in_place_index<3>, id)); }

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    // Only for the matching kind; throw std::bad_variant_access otherwise.
    const std::string& professionalID() const { return std::get<1>(payload_); }
    PhotoLook filmLook() const { return std::get<2>(payload_); }
    const Uuid& presetID() const { return std::get<3>(payload_); }

    // The recipe every photo of the run starts with. Never fails: a look that names nothing
    // available (a deleted user preset, an unknown professional id) gives the unedited recipe.
    LookRecipe baseRecipe(std::span<const UserPreset> userPresets) const;

    bool operator==(const ImportLook&) const = default;
    std::size_t hash() const;

private:
    using Payload = std::variant<std::monostate, std::string, PhotoLook, Uuid>;
    explicit ImportLook(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::ImportLook> {
    std::size_t operator()(const quorvel::ImportLook& look) const noexcept { return look.hash(); }
};
