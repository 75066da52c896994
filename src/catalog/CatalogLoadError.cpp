/*
 * Builds the two kinds of load refusal; a refused version goes into both the message and the
 * field, as in "Catalog version 7 is not supported".
 */
#include "catalog/CatalogLoadError.hpp"

namespace quorvel {

CatalogLoadError CatalogLoadError::unsupportedVersion(int version) {
    return CatalogLoadError(Kind::unsupportedVersion, version,
                            "Catalog version " + std::to_string(version) + " is not supported");
}

CatalogLoadError CatalogLoadError::duplicatePhotoIDs() {
    return CatalogLoadError(Kind::duplicatePhotoIDs, 0, "The catalog contains duplicate photo IDs");
}

}  // namespace quorvel
