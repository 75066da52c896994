/*
 * Holds the presets in a vector and mirrors that vector as one JSON array in the user defaults.
 * The constructor decodes the array once; afterwards each change edits the vector between the two
 * signals and rewrites the whole array through save(). Bytes that failed to decode wait in
 * unreadable_ until a save passes them on to be kept aside. Names are made unique when presets
 * enter the list, by add or by import.
 */
#include "model/PresetStore.hpp"

#include <cmath>
#include <unordered_set>

#include <nlohmann/json_fwd.hpp>

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "platform/json/JsonValues.hpp"

#include "model/LookRecipe.hpp"
#include "platform/defaults/UnreadableValues.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// `auto_` asks for a choice and is no film itself, so an updated preset stores `natural` in its
// place.
PhotoLook storedLook(PhotoLook look) { return look == PhotoLook::auto_ ? PhotoLook::natural : look; }

}  // namespace

PresetStore::PresetStore(UserDefaults& defaults) : defaults_(defaults) {
    const auto data = defaults_.getData(kDefaultsKey);
    if (!data) return;
    // Decoding fills a local list and `ok` is set only after the last element, so a failure at the
    // third preset does not leave the first two in the store. The whole value then counts as
    // unreadable, while an empty array counts as read.
    std::vector<UserPreset> loaded;
    bool ok = false;
    readJsonText(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()),
                 [&](const nlohmann::json& document) {
                     if (!isJsonArray(document)) return;
                     try {
                         for (std::size_t i = 0, n = jsonArraySize(document); i < n; ++i)
                             loaded.push_back(
                                 UserPreset::fromJson(jsonElement(document, i), JsonDateForm::secondsSince2001));
                         ok = true;
                     } catch (const JsonDecodingError&) {
                     }
                 });
    if (ok)
        presets_ = std::move(loaded);
    else
        unreadable_ = *data;
}

std::string PresetStore::uniqueName(std::string_view name) const {
    std::string base = prefixGraphemes(trimmedWhitespaceAndNewlines(name), kMaxNameCharacters);
    if (base.empty()) base = kFallbackName;
    std::unordered_set<std::string> taken;
    for (const UserPreset& p : presets_) taken.insert(p.name);
    if (!taken.contains(base)) return base;
    // With "Beach" and "Beach 2" taken the result is "Beach 3". The number is added after the cut,
    // so a full 30-character name grows to 32 with " 2".
    for (std::size_t n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

UserPreset PresetStore::add(std::string_view name, const LookRecipe& recipe) {
    UserPreset preset = UserPreset::make(uniqueName(name), recipe);
    willChange.send();
    presets_.push_back(preset);
    save();
    didChange.send();
    return preset;
}

std::size_t PresetStore::importPresets(std::vector<UserPreset> presets) {
    const std::size_t count = presets.size();
    for (UserPreset& p : presets) {
        // Each name is checked against a list that already holds the earlier imports, so two
        // presets called "Beach" arrive as "Beach" and "Beach 2".
        p.name = uniqueName(p.name);
        willChange.send();
        presets_.push_back(std::move(p));
    }
    save();
    didChange.send();
    return count;
}

std::optional<UserPreset> PresetStore::preset(const LookRecipe& recipe) const {
    for (const UserPreset& p : presets_) {
        if (p.look != recipe.look) continue;
        // A strength of 0.424 matches 0.42, but 0.426 does not. The negated comparison also
        // rejects a NaN difference.
        if (!(std::fabs(p.strength - recipe.strength) < kMatchTolerance)) continue;
        if (!(std::fabs(p.exposure - recipe.exposure) < kMatchTolerance)) continue;
        if (p.adjustments != recipe.adjustments) continue;
        return p;
    }
    return std::nullopt;
}

void PresetStore::update(const Uuid& id, const LookRecipe& recipe) {
    for (UserPreset& p : presets_) {
        if (p.id != id) continue;
        // Sent before the first field is assigned, so listeners still see the old values; an
        // unknown id sends nothing and saves nothing.
        willChange.send();
        p.look = storedLook(recipe.look);
        p.strength = recipe.strength;
        p.exposure = recipe.exposure;
        p.adjustments = recipe.adjustments;
        save();
        didChange.send();
        return;
    }
}

void PresetStore::remove(const Uuid& id) {
    willChange.send();
    std::erase_if(presets_, [&](const UserPreset& p) { return p.id == id; });
    save();
    didChange.send();
}

void PresetStore::rename(const Uuid& id, std::string_view name) {
    for (UserPreset& p : presets_) {
        if (p.id != id) continue;
        const std::string trimmed = trimmedWhitespaceAndNewlines(name);
        // Tested ahead of the signal, so a blank name causes neither a notification nor a save.
        if (trimmed.empty()) return;
        willChange.send();
        p.name = prefixGraphemes(trimmed, kMaxNameCharacters);
        save();
        didChange.send();
        return;
    }
}

void PresetStore::save() {
    std::string text;
    try {
        text = encodeJsonBuiltBy([&](Json& list) {
            makeJsonArray(list);
            // The date form must stay the one the constructor reads with, or the stored list would
            // not load again.
            for (const UserPreset& p : presets_) p.writeJson(appendJsonElement(list), JsonDateForm::secondsSince2001);
        });
    } catch (const JsonEncodingError&) {
        return;  // nothing is written; the stored value stays as it was
    }
    // A list that could not be read is kept aside before it is first overwritten.
    setDataKeepingUnreadable(defaults_, kDefaultsKey, DefaultsData(text.begin(), text.end()), unreadable_);
}

}  // namespace quorvel
