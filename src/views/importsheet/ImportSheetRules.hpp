#pragma once
// The import sheet's decisions that need no session: the phase and what each phase enables,
// the count and button texts, a candidate cell's look, the day grid's column count and the
// suggested roll name. Pure functions; the sheet logic and the tests call them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Date.hpp"

namespace quorvel {

enum class ImportSheetPhase { scanning, reviewing, importing };

// What the sheet's controls may do in one phase.
struct ImportSheetControls {
    bool cancel = true;          // "Cancel" and Escape
    bool headerButtons = true;   // "Hide duplicates", "Check All", "Uncheck All"
    bool cells = true;           // the candidate cells
    bool options = true;         // the options column
    bool importButton = true;    // the footer's import button (else progress and "Stop")
    bool operator==(const ImportSheetControls&) const = default;
};
ImportSheetPhase importSheetPhase(bool isScanning, bool isImporting);
// `selected`: the session's selectedCount; the import button needs at least one.
ImportSheetControls importSheetControls(ImportSheetPhase phase, int selected);

// What the main area shows, tested in this order.
enum class ImportMainArea { scanning, empty, dayList, allDuplicates };
ImportMainArea importMainArea(bool isScanning, bool hasCandidates, bool hasDayGroups);

// "1 photo", "3 photos".
std::string photoCountText(int count);
// A day's header count: "3 photos · 1 in library"; no library part without duplicates.
std::string dayCountText(int count, int duplicates);
// "Import 1 Photo", "Import 0 Photos".
std::string importButtonText(int selected);
// "2 of 5 · IMG_0002.JPG".
std::string progressText(int done, int total, const std::string& current);
// The bar's total: never below 1.
inline int progressTotal(int total) { return total > 1 ? total : 1; }

// How a candidate cell draws.
struct CandidateCellLook {
    double opacity = 1.0;    // of the picture
    bool amberBorder = true; // included: amber at 65 %; else the hairline
    std::string mark;        // "In library", "JPEG beside RAW" or empty
    bool operator==(const CandidateCellLook&) const = default;
};
// An unreadable file reads "Can't be read" (unless it is in the library) and is dimmed.
CandidateCellLook candidateCellLook(bool isDuplicate, bool isSidecar, bool include, bool unreadable = false);

// The day grid's adaptive columns: as many columns of at least 126 points as fit with 14
// between them; at least one.
inline constexpr double kCandidateMinimumWidth = 126;
inline constexpr double kCandidateSpacing = 14;
int candidateColumns(double width);
// The width of one cell for that column count.
double candidateCellWidth(double width, int columns);

// The roll name the sheet suggests: from the included candidates' dates, else from all
// candidates' dates, else the source title. The dates are formatted in `locale` (an ICU
// name; empty: the text locale) as day, abbreviated month and year, with the shorter forms
// and an en dash as the span needs; days and months are compared in local time.
std::string suggestedRollName(std::vector<Date> includedDates, std::vector<Date> allDates,
                              const std::string& sourceTitle, const std::string& locale = {});
// One date as day, abbreviated month and year in `locale` (empty: the text locale).
std::string rollDateText(Date date, const std::string& locale = {});
// The name a new album gets: `name` when no album has it, else the first of "name (2)",
// "name (3)", ... that none has, so two imports of one day are told apart in the sidebar.
std::string freeAlbumName(const std::string& name, const std::vector<std::string>& taken);

}  // namespace quorvel
