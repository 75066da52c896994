#include "appmodel/FilterMatch.hpp"

#include <algorithm>
#include <vector>

#include "model/PhotoLook.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {

// Lower case and NFC on both sides make canonically equivalent texts match while accents
// stay significant; the query is not trimmed.
std::string folded(std::string_view text) { return nfc(lowercased(text)); }

bool isASCII(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// ASCII text is its own NFC form and lowers byte by byte, so most names are searched in
// place; other text goes through the full Unicode mapping.
bool contains(std::string_view field, const std::string& query, bool queryIsASCII) {
    if (isASCII(field)) {
        // The lower case of ASCII is ASCII: a query with other characters cannot occur.
        if (!queryIsASCII) return false;
        return std::search(field.begin(), field.end(), query.begin(), query.end(),
                           [](char a, char b) { return asciiLower(a) == b; }) != field.end();
    }
    return folded(field).find(query) != std::string::npos;
}

// The looks' display names, folded once.
const std::string& foldedDisplayName(PhotoLook look) {
    static const std::vector<std::string> names = [] {
        // The enumeration is dense from 0; every value up to the largest look gets its name.
        std::size_t count = static_cast<std::size_t>(PhotoLook::auto_) + 1;
        for (const PhotoLook l : allPhotoLooks()) count = std::max(count, static_cast<std::size_t>(l) + 1);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < count; ++i) out.push_back(folded(displayName(static_cast<PhotoLook>(i))));
        return out;
    }();
    const auto i = static_cast<std::size_t>(look);
    if (i < names.size()) return names[i];
    thread_local std::string other;
    other = folded(displayName(look));
    return other;
}

}  // namespace

FilterMatcher::FilterMatcher(const LibraryFilter& filter) : filter_(&filter) {
    if (!filter.text.empty()) query_ = folded(filter.text);
    queryIsASCII_ = isASCII(query_);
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
    if (contains(photo.filename, query_, queryIsASCII_)) return true;
    for (const auto& keyword : photo.keywords)
        if (contains(keyword, query_, queryIsASCII_)) return true;
    // The camera name takes a Unicode case mapping to build; a library holds few cameras,
    // mostly in runs, so the last one is kept.
    if (!cameraKnown_ || photo.info.make != lastMake_ || photo.info.model != lastModel_) {
        lastMake_ = photo.info.make;
        lastModel_ = photo.info.model;
        lastCamera_ = photo.info.camera();
        cameraKnown_ = true;
    }
    if (lastCamera_ && contains(*lastCamera_, query_, queryIsASCII_)) return true;
    if (photo.info.lens && contains(*photo.info.lens, query_, queryIsASCII_)) return true;
    if (foldedDisplayName(photo.recipe.look).find(query_) != std::string::npos) return true;
    if (photo.copyName && contains(*photo.copyName, query_, queryIsASCII_)) return true;
    return false;
}

bool matches(const LibraryFilter& filter, const CatalogPhoto& photo) { return FilterMatcher(filter).matches(photo); }

bool isDefaultFilter(const LibraryFilter& f) {
    return f.text.empty() && f.minimumRating <= 0 && !f.flag && !f.colorLabel && !f.rawOnly && !f.unratedOnly &&
           !f.uneditedOnly;
}

}  // namespace quorvel
