#pragma once
// A photo of the catalog by id without copying it; valid until the catalog changes.
#include "catalog/Catalog.hpp"

namespace quorvel {

inline const CatalogPhoto* findPhoto(const Catalog& catalog, const Uuid& id) {
    const auto it = catalog.index().find(id);
    return it == catalog.index().end() ? nullptr : &catalog.photos()[it->second];
}

}  // namespace quorvel
