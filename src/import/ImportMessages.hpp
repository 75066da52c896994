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

// "1 photo was not imported", "3 photos were not imported".
std::string notImportedText(int count);
// Why a run stopped before its end, with the photos it left out.
std::string diskFullStopText(int notImported);
// `what` names the source: "The card “NAME”", "“Holiday”", "The camera “NAME”".
std::string sourceUnreadableStopText(const std::string& what, int notImported);
std::string saveFailedStopText(const std::string& reason, int notImported);
// The reasons of one file, after "name: ".
inline constexpr const char* kIOErrorReason = "couldn't be read (I/O error).";
inline constexpr const char* kUndecodableReason = "can't be decoded.";

}  // namespace quorvel
