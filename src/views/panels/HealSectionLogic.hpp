#pragma once
// The Heal section's frame: modified while the photo holds a heal spot, the spot count as its
// badge, and the reset that removes every spot (one undo step).
#include "views/panels/PhotoSectionLogic.hpp"

namespace quorvel {

class HealSectionLogic : public PhotoSectionLogic {
    Q_OBJECT
    QML_ELEMENT

public:
    using PhotoSectionLogic::PhotoSectionLogic;
    bool modified() const override;
    QString badge() const override;
    void reset() override;
};

}  // namespace quorvel
