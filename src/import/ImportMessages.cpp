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
    std::string failed = std::to_string(failures.size()) + " couldn't be imported: " + failures.front();
    if (importedCount <= 0) return failed;
    return importedPhotosMessage(importedCount) + " \xC2\xB7 " + failed;
}

}  // namespace quorvel
