#pragma once
// The Masks section's frame: modified while the photo holds a mask, the mask count as its
// badge, and the reset that removes every mask (the other adjustments kept) and always clears
// the selected mask, with or without a photo.
#include "views/panels/PhotoSectionLogic.hpp"

namespace quorvel {

class MasksSectionLogic : public PhotoSectionLogic {
    Q_OBJECT
    QML_ELEMENT

public:
    using PhotoSectionLogic::PhotoSectionLogic;
    bool modified() const override;
    QString badge() const override;
    void reset() override;
};

}  // namespace quorvel
