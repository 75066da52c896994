/*
 * Holds one process-wide locale name under a mutex; readers get a copy, so a later change cannot
 * disturb them.
 */
#include "platform/text/TextLocale.hpp"

#include <unicode/locid.h>

#include <mutex>

namespace quorvel {

namespace {
std::mutex gMutex;
std::string gName;  // empty: the process default
}  // namespace

void setTextLocale(std::string_view name) {
    std::string canonical;
    if (!name.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        // A hyphen selects language tag parsing, so de-DE is stored as de_DE; other names go to
        // ICU as locale IDs.
        icu::Locale loc = name.find('-') != std::string_view::npos
                              ? icu::Locale::forLanguageTag(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())), status)
                              : icu::Locale(std::string(name).c_str());
        canonical = U_SUCCESS(status) && !loc.isBogus() ? loc.getName() : std::string(name);
    }
    std::lock_guard lock(gMutex);
    gName = std::move(canonical);
}

std::string textLocale() {
    {
        std::lock_guard lock(gMutex);
        if (!gName.empty()) return gName;
    }
    // Looked up on each call, so a change of ICU's default is followed.
    return icu::Locale::getDefault().getName();
}


}  // namespace quorvel
