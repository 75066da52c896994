#include "appmodel/FilterMatch.hpp"

#include "model/PhotoLook.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {

// Lower case and NFC on both sides make canonically equivalent texts match while accents
// stay significant; the query is not trimmed.
std::string folded(std::string_view text) { return nfc(lowercased(text)); }

bool contains(std::string_view field, const std::string& query) {
    return folded(field).find(query) != std::string::npos;
}

}  // namespace

FilterMatcher::FilterMatcher(const LibraryFilter& filter) : filter_(&filter) {
    if (!filter.text.empty()) query_ = folded(filter.text);
}

bool FilterMatcher::matches(const CatalogPhoto& photo) const {
    const LibraryFilter& f = *filter_;
    if (f.minimumRating >= 1 && photo.rating < f.minimumRating) return false;
    if (f.flag && photo.flag != *f.flag) return false;
    if (f.colorLabel && photo.colorLabel != *f.colorLabel) return false;
    if (f.rawOnly && photo.format == CaptureFormat::processed) return false;
    if (f.unratedOnly && photo.rating != 0) return false;
    if (f.uneditedOnly && photo.isEdited()) return false;
    if (f.text.empty()) return true;
    if (contains(photo.filename, query_)) return true;
    for (const auto& keyword : photo.keywords)
        if (contains(keyword, query_)) return true;
    if (const auto camera = photo.info.camera(); camera && contains(*camera, query_)) return true;
    if (photo.info.lens && contains(*photo.info.lens, query_)) return true;
    if (contains(displayName(photo.recipe.look), query_)) return true;
    if (photo.copyName && contains(*photo.copyName, query_)) return true;
    return false;
}

bool matches(const LibraryFilter& filter, const CatalogPhoto& photo) { return FilterMatcher(filter).matches(photo); }

bool isDefaultFilter(const LibraryFilter& f) {
    return f.text.empty() && f.minimumRating <= 0 && !f.flag && !f.colorLabel && !f.rawOnly && !f.unratedOnly &&
           !f.uneditedOnly;
}

}  // namespace quorvel
