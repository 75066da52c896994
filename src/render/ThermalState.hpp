#pragma once
// The machine's thermal state for the preview scheduler, which shrinks "reduce when hot"
// previews while the state is serious or critical. Read afresh on every call.
//
// Linux has no single thermal state, so it is derived from the hottest zone of the thermal
// sysfs tree against that zone's own trip points:
// - critical: at or above a "critical" or "hot" trip;
// - serious: at or above the lowest "passive" trip;
// - fair: within 10 degrees C below that passive trip;
// - nominal: otherwise, and when there are no zones (or none can be read).
// Only the hottest zone (by its current temperature) counts.
#include <filesystem>
#include <functional>
#include <string_view>

namespace quorvel {

enum class ThermalState { nominal, fair, serious, critical };

std::string_view thermalStateName(ThermalState state);

// Reads the zones under `root` (the sysfs "class/thermal" folder: thermal_zone*/temp and
// trip_point_*_temp / trip_point_*_type, in millidegrees C). Never throws.
ThermalState readThermalState(const std::filesystem::path& root = "/sys/class/thermal");

// The provider a canvas hands its scheduler.
using ThermalStateProvider = std::function<ThermalState()>;

// The system's provider: reads /sys/class/thermal on each call.
ThermalStateProvider systemThermalState();

}  // namespace quorvel
