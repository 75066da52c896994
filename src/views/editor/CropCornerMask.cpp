/*
 * Answers a grip's hit test by handing the stored handle and the point to CropOverlayLogic, after
 * a range check that keeps the cast inside the enumeration.
 */
#include "views/editor/CropCornerMask.hpp"

#include "views/editor/CropOverlayLogic.hpp"

namespace quorvel {

void CropCornerMask::setHandle(int handle) {
    if (handle == handle_) return;
    handle_ = handle;
    emit handleChanged();
}

bool CropCornerMask::contains(const QPointF& point) const {
    if (handle_ < 0 || handle_ > static_cast<int>(CropOverlayLogic::Handle::right)) return false;
    return CropOverlayLogic::cornerMarkContains(static_cast<CropOverlayLogic::Handle>(handle_), point);
}

}  // namespace quorvel
