#pragma once
// Whether a photo passes the library's filter. The lowered query is prepared once, so a
// filter applied to a whole library costs one case mapping of the query.
#include <optional>
#include <string>

#include "catalog/CatalogPhoto.hpp"
#include "catalog/LibraryFilter.hpp"

namespace quorvel {

// Not for sharing between threads: it remembers the last camera name it built.
class FilterMatcher {
public:
    explicit FilterMatcher(const LibraryFilter& filter);
    bool matches(const CatalogPhoto& photo) const;

private:
    const LibraryFilter* filter_;
    std::string query_;  // lower case, NFC; empty when the filter has no text
    bool queryIsASCII_ = true;
    // The camera name of the last photo's maker and model (shared texts: a pointer compare).
    mutable bool cameraKnown_ = false;
    mutable InternedText lastMake_, lastModel_;
    mutable std::optional<std::string> lastCamera_;
};

bool matches(const LibraryFilter& filter, const CatalogPhoto& photo);

// Empty text, no minimum rating, no flag or label, every switch off.
bool isDefaultFilter(const LibraryFilter& filter);

}  // namespace quorvel
