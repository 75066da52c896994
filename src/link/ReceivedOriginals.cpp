#include "link/ReceivedOriginals.hpp"

#include "catalog/Catalog.hpp"
#include "link/Sha256OfFile.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>

namespace quorvel {

std::optional<std::string> libraryFileName(Date capturedAt, std::string_view extension) {
    const double seconds = std::floor(capturedAt.secondsSince1970());
    // Years 1 to 9999 in any time zone.
    if (!std::isfinite(seconds) || seconds < -62'135'596'800.0 + 86'400.0 || seconds > 253'402'300'799.0 - 86'400.0)
        return std::nullopt;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&time, &local)) return std::nullopt;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "Quorvel_%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = stamp;
    name += '.';
    for (const char c : extension) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

bool isAlreadyStored(const Catalog& catalog, const MacSyncItem& item) {
    const auto photo = catalog.photo(item.id);
    if (!photo || !photo->syncSHA256 || *photo->syncSHA256 != item.sha256) return false;
    struct stat st {};
    if (::stat(photo->path.c_str(), &st) != 0) return false;
    return static_cast<std::int64_t>(st.st_size) == item.byteCount;
}

std::vector<HeldOriginal> heldOriginals(Catalog& catalog, const std::vector<MacSyncItem>& items) {
    std::vector<HeldOriginal> held;
    if (!catalog.flush()) return held;
    for (const auto& item : items) {
        if (!isAlreadyStored(catalog, item)) continue;
        held.push_back({item, catalog.photo(item.id)->path});
    }
    return held;
}

std::vector<Uuid> verifiedIDs(const std::vector<HeldOriginal>& held) {
    std::vector<Uuid> ids;
    for (const auto& original : held) {
        try {
            const auto digest = sha256OfFile(original.file);
            if (digest.sha256 == original.item.sha256 && digest.byteCount == original.item.byteCount)
                ids.push_back(original.item.id);
        } catch (const std::exception&) {
            // Unreadable: not verified, so the phone keeps its copy.
        }
    }
    return ids;
}

}  // namespace quorvel
