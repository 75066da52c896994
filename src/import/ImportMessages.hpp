#pragma once
// The texts that report the end of an import, built in one place.
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// "Imported 1 photo", else "Imported " + n + " photos".
std::string importedPhotosMessage(int count);

// What the import sheet shows once the application model has taken the imported photos:
// with photos and failures, the imported count, " · ", the failure count and
// " couldn't be imported: " + the first failure; with failures only, the failure count and
// that text; with photos only, importedPhotosMessage; nothing when nothing came in or failed.
std::optional<std::string> importOutcomeMessage(int importedCount, const std::vector<std::string>& failures);

}  // namespace quorvel
