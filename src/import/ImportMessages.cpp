/*
 * Builds the sentences that close an import. The stop texts share notImportedText, and
 * importOutcomeMessage reuses importedPhotosMessage, so singular and plural are decided in just
 * two places.
 */
#include "import/ImportMessages.hpp"

namespace quorvel {

std::string importedPhotosMessage(int count) {
    if (count == 1) return "Imported 1 photo";
    return "Imported " + std::to_string(count) + " photos";
}

std::optional<std::string> importOutcomeMessage(int importedCount, const std::vector<std::string>& failures) {
    if (failures.empty()) {
        if (importedCount <= 0) return std::nullopt;
        return importedPhotosMessage(importedCount);
    }
    // Only the first failure is quoted. With 3 imported and 2 failures, the first "a.jpg: can't be
    // decoded.", the result is "Imported 3 photos · 2 couldn't be imported: a.jpg: can't be
    // decoded."
    std::string failed = std::to_string(failures.size()) + " couldn't be imported: " + failures.front();
    if (importedCount <= 0) return failed;
    return importedPhotosMessage(importedCount) + " \xC2\xB7 " + failed;
}

std::string notImportedText(int count) {
    if (count == 1) return "1 photo was not imported";
    return std::to_string(count) + " photos were not imported";
}

std::string diskFullStopText(int notImported) {
    return "The library's disk is full: " + notImportedText(notImported) + ".";
}

std::string sourceUnreadableStopText(const std::string& what, int notImported) {
    return what + " was removed or can't be read: " + notImportedText(notImported) + ".";
}

// Both parts are optional: reason "read-only" and 2 photos give "The library couldn't be saved
// (read-only): 2 photos were not imported."; an empty reason and 0 give "The library couldn't be
// saved."
std::string saveFailedStopText(const std::string& reason, int notImported) {
    std::string text = "The library couldn't be saved";
    if (!reason.empty()) text += " (" + reason + ")";
    if (notImported > 0) return text + ": " + notImportedText(notImported) + ".";
    return text + ".";
}

}  // namespace quorvel
