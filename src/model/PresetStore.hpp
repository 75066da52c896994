#pragma once
// The one store of the user's presets, kept in the user default "userPresets.v1" and
// rewritten after every change. Used on the main thread only; it has no lock.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/UserPreset.hpp"
#include "platform/concurrency/Signal.hpp"
#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

struct LookRecipe;

class PresetStore {
public:
    static constexpr std::string_view kDefaultsKey = "userPresets.v1";
    // Where a stored list that could not be read is kept before it is first overwritten.
    static constexpr std::string_view kUnreadableKey = "userPresets.v1.unreadable";
    static constexpr std::size_t kMaxNameCharacters = 30;
    static constexpr std::string_view kFallbackName = "My preset";
    // Strength and exposure of a matching preset differ from the recipe's by less than this.
    static constexpr double kMatchTolerance = 0.005;

    // Reads the stored list; a list that cannot be decoded counts as no presets.
    explicit PresetStore(UserDefaults& defaults);

    const std::vector<UserPreset>& presets() const { return presets_; }

    // Sent before every change of the list (once per appended preset during an import).
    Signal<> willChange;
    // Sent after a change has been stored and saved (once per import).
    Signal<> didChange;

    // The name a new preset would get: trimmed, cut to 30 characters, "My preset" when
    // empty, then " 2", " 3", ... until no preset has it.
    std::string uniqueName(std::string_view name) const;
    UserPreset add(std::string_view name, const LookRecipe& recipe);
    // Appends each preset under its unique name, keeping every other field; saves once.
    // Returns the number of presets given.
    std::size_t importPresets(std::vector<UserPreset> presets);
    // The first preset whose look equals the recipe's, whose strength and exposure lie
    // within the tolerance, and whose adjustments are equal (absent matches only absent).
    std::optional<UserPreset> preset(const LookRecipe& recipe) const;
    // Replaces look, strength, exposure and adjustments of the first preset with `id`.
    void update(const Uuid& id, const LookRecipe& recipe);
    // Removes every preset with `id`; saves also when none matched.
    void remove(const Uuid& id);
    // Trimmed and cut to 30 characters; a blank name changes nothing. Not made unique.
    void rename(const Uuid& id, std::string_view name);
    // Writes the whole list; an encoding failure leaves the stored value as it was.
    void save();

private:
    UserDefaults& defaults_;
    std::vector<UserPreset> presets_;
    // The stored bytes that could not be decoded, until they are kept aside.
    std::optional<DefaultsData> unreadable_;
};

}  // namespace quorvel
