#pragma once
// The preset file: user presets travelling between machines as one JSON document with the
// extension "quorvelpreset". No file or panel work here, only bytes and names.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/UserPreset.hpp"

namespace quorvel::PresetTransfer {

inline constexpr std::string_view kFormat = "app.quorvel.presets";
inline constexpr int kVersion = 1;
inline constexpr std::string_view kFileExtension = "quorvelpreset";

class TransferError : public std::runtime_error {
public:
    enum class Kind { notAPresetFile, empty };
    explicit TransferError(Kind kind);
    Kind kind() const noexcept { return kind_; }
    // The user-facing sentence (also what()).
    static std::string_view sentence(Kind kind);

private:
    Kind kind_;
};

// Pretty-printed JSON with sorted keys and ISO-8601 dates, exported now.
// Throws JsonEncodingError only for a preset holding a non-finite number.
std::string exportData(std::span<const UserPreset> presets);
std::string exportData(std::span<const UserPreset> presets, Date exportedAt);

// One preset: its name; otherwise "Quorvel Presets"; "/", ":" and "\" become "-"; then
// ".quorvelpreset".
std::string fileName(std::span<const UserPreset> presets);

// Reads a preset file, a bare array with ISO-8601 dates, or a bare array with dates in
// seconds since 2001 (a copy of the stored list). Every preset gets a new id; names are
// not made unique here. Throws TransferError.
std::vector<UserPreset> importPresets(std::string_view bytes);

}  // namespace quorvel::PresetTransfer
