/*
 * Turns flags, counts, widths and dates into the import sheet's phase, controls, texts, grid
 * measures and suggested names, keeping no state between calls. The grid functions work as a pair:
 * the column count comes first and the cell width is computed from it. The roll name has the
 * longest path: suggestedRollName picks one set of dates, takes its earliest and latest, compares
 * them as local calendar days, and has ICU format as much of each date as the span needs.
 */
#include "views/importsheet/ImportSheetRules.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "platform/text/TextLocale.hpp"

namespace quorvel {

ImportSheetPhase importSheetPhase(bool isScanning, bool isImporting) {
    // Importing wins when both flags are set, so every control is off for as long as an import
    // runs.
    if (isImporting) return ImportSheetPhase::importing;
    return isScanning ? ImportSheetPhase::scanning : ImportSheetPhase::reviewing;
}

ImportSheetControls importSheetControls(ImportSheetPhase phase, int selected) {
    switch (phase) {
        case ImportSheetPhase::scanning: return {true, false, false, true, false};
        case ImportSheetPhase::reviewing: return {true, true, true, true, selected > 0};
        case ImportSheetPhase::importing: return {false, false, false, false, false};
    }
    return {};
}

ImportMainArea importMainArea(bool isScanning, bool hasCandidates, bool hasDayGroups) {
    if (isScanning) return ImportMainArea::scanning;
    if (!hasCandidates) return ImportMainArea::empty;
    return hasDayGroups ? ImportMainArea::dayList : ImportMainArea::allDuplicates;
}

std::string photoCountText(int count) {
    return std::to_string(count) + (count == 1 ? " photo" : " photos");
}

std::string dayCountText(int count, int duplicates) {
    std::string text = photoCountText(count);
    if (duplicates != 0) text += " \u00B7 " + std::to_string(duplicates) + " in library";
    return text;
}

std::string importButtonText(int selected) {
    return "Import " + std::to_string(selected) + (selected == 1 ? " Photo" : " Photos");
}

std::string progressText(int done, int total, const std::string& current) {
    return std::to_string(done) + " of " + std::to_string(total) + " \u00B7 " + current;
}

// The three parts are decided separately. Opacity is 0.35 for a duplicate, sidecar or unreadable
// file whatever `include` says, while the border follows `include` alone. An included duplicate is
// thus drawn at 0.35 with an amber border and "In library".
CandidateCellLook candidateCellLook(bool isDuplicate, bool isSidecar, bool include, bool unreadable) {
    CandidateCellLook look;
    look.opacity = (isDuplicate || isSidecar || unreadable) ? 0.35 : (include ? 1.0 : 0.45);
    look.amberBorder = include;
    look.mark = isDuplicate ? "In library" : unreadable ? "Can't be read" : (isSidecar ? "JPEG beside RAW" : "");
    return look;
}

int candidateColumns(double width) {
    if (!std::isfinite(width) || width < kCandidateMinimumWidth) return 1;
    // n columns need n * 126 + (n - 1) * 14 points, which is the same as n * 140 <= width + 14. A
    // width of 406 gives 420 / 140 = 3 columns, and 405 gives 2.
    return static_cast<int>(std::floor((width + kCandidateSpacing) / (kCandidateMinimumWidth + kCandidateSpacing)));
}

double candidateCellWidth(double width, int columns) {
    if (columns < 1 || !std::isfinite(width)) return kCandidateMinimumWidth;
    // The gaps come off first and the rest is shared out: 500 points in 3 columns give (500 - 28)
    // / 3, about 157.3 each. The clamp keeps a width smaller than its gaps from turning negative.
    return std::max(0.0, (width - kCandidateSpacing * (columns - 1)) / columns);
}

namespace {

struct LocalDay {
    int year = 0, month = 0, day = 0;
};

LocalDay localDay(Date date) {
    // Rounds down rather than towards zero, so that half a second before 1970 becomes -1 and stays
    // on the earlier side of the boundary.
    const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

// One date formatted by the locale's best pattern for the skeleton.
std::string formatted(Date date, const char* skeleton, const std::string& localeName) {
    const icu::Locale locale(localeName.empty() ? textLocale().c_str() : localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    // The skeleton only names the wanted fields; the locale decides their order and punctuation. A
    // failure in any of the ICU steps yields an empty string.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date.millisecondsSince1970()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string rollDateText(Date date, const std::string& locale) { return formatted(date, "yMMMd", locale); }

std::string suggestedRollName(std::vector<Date> includedDates, std::vector<Date> allDates,
                              const std::string& sourceTitle, const std::string& locale) {
    // Both lists are taken by value, so this can refer to either one without a further copy.
    std::vector<Date>& dates = includedDates.empty() ? allDates : includedDates;
    if (dates.empty()) return sourceTitle;
    const auto [lowest, highest] = std::minmax_element(dates.begin(), dates.end());
    const Date first = *lowest;
    const Date last = *highest;
    const LocalDay a = localDay(first);
    const LocalDay b = localDay(last);
    const std::string lastText = rollDateText(last, locale);
    if (a.year == b.year && a.month == b.month && a.day == b.day) return rollDateText(first, locale);
    // In en_GB, 3 and 5 March 2024 give "3–5 Mar 2024", and 28 February to 3 March give "28 Feb –
    // 3 Mar 2024". The year is written twice only when the span crosses a year.
    if (a.year == b.year && a.month == b.month) return formatted(first, "d", locale) + "\u2013" + lastText;
    if (a.year == b.year) return formatted(first, "MMMd", locale) + " \u2013 " + lastText;
    return rollDateText(first, locale) + " \u2013 " + lastText;
}

std::string freeAlbumName(const std::string& name, const std::vector<std::string>& taken) {
    auto isTaken = [&](const std::string& candidate) {
        return std::find(taken.begin(), taken.end(), candidate) != taken.end();
    };
    if (!isTaken(name)) return name;
    // Ends because `taken` is finite. Names are compared exactly, so case matters: with "Trip" and
    // "Trip (2)" taken, "Trip" becomes "Trip (3)".
    for (std::size_t n = 2;; ++n) {
        std::string numbered = name + " (" + std::to_string(n) + ")";
        if (!isTaken(numbered)) return numbered;
    }
}

}  // namespace quorvel
