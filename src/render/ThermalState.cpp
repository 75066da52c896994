/*
 * Finds the hottest thermal zone under a sysfs root and grades its temperature against the trip
 * points of that same zone. The zone scan hands one path and one reading to the trip scan, and
 * both get their numbers through the same strict one-line reader. A file that can't be opened or
 * parsed yields nothing, and its zone or trip is then skipped. Nothing is kept between calls.
 */
#include "render/ThermalState.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace quorvel {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> readLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The whole trimmed line must be a number: "45000" gives 45000, while an empty line, "45000 mC" or
// a value too large for long long gives nothing.
std::optional<long long> readMillidegrees(const fs::path& path) {
    const auto line = readLine(path);
    if (!line) return std::nullopt;
    long long value = 0;
    const char* end = line->data() + line->size();
    const auto [ptr, ec] = std::from_chars(line->data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

ThermalState zoneState(const fs::path& zone, long long temp) {
    std::optional<long long> lowestPassive;
    bool atCritical = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(zone, ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "trip_point_", suffix = "_type";
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
        // The text between prefix and suffix pairs the two files: "trip_point_12_type" gives "12",
        // so the limit is read from "trip_point_12_temp".
        const std::string index = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        const auto type = readLine(entry.path());
        const auto trip = readMillidegrees(zone / ("trip_point_" + index + "_temp"));
        if (!type || !trip || *trip <= 0) continue;  // unset trips read 0 or below
        if ((*type == "critical" || *type == "hot") && temp >= *trip) atCritical = true;
        if (*type == "passive") lowestPassive = lowestPassive ? std::min(*lowestPassive, *trip) : *trip;
    }
    // Tested before the passive trips, so a critical or hot trip that is reached wins whatever
    // order the directory lists them in.
    if (atCritical) return ThermalState::critical;
    if (lowestPassive) {
        if (temp >= *lowestPassive) return ThermalState::serious;
        // With passive trips at 85000 and 95000 the lower one counts: 74999 is nominal, 75000 fair
        // and 85000 serious.
        if (temp >= *lowestPassive - 10'000) return ThermalState::fair;
    }
    return ThermalState::nominal;
}

}  // namespace

std::string_view thermalStateName(ThermalState state) {
    switch (state) {
        case ThermalState::nominal: return "nominal";
        case ThermalState::fair: return "fair";
        case ThermalState::serious: return "serious";
        case ThermalState::critical: return "critical";
    }
    return "nominal";
}

ThermalState readThermalState(const std::filesystem::path& root) {
    std::optional<fs::path> hottest;
    long long hottestTemp = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        if (!entry.path().filename().string().starts_with("thermal_zone")) continue;
        const auto temp = readMillidegrees(entry.path() / "temp");
        // The first readable zone is taken even at or below zero; on a tie the zone met first
        // stays.
        if (temp && (!hottest || *temp > hottestTemp)) hottest = entry.path(), hottestTemp = *temp;
    }
    return hottest ? zoneState(*hottest, hottestTemp) : ThermalState::nominal;
}

ThermalStateProvider systemThermalState() {
    return [] { return readThermalState(); };
}

}  // namespace quorvel
