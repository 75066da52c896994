// AppModel: the visible photos as records, for readers that need more than the ids.
#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

std::vector<CatalogPhoto> AppModel::visiblePhotos() { return visibleCache_.visiblePhotos(*catalog_, visibleInputs()); }

}  // namespace quorvel
