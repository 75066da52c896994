#pragma once
// The Depth section: the portrait aperture picker ("Off" and three f-numbers written in the
// text locale, so "f/2,8" under a decimal comma), the segment of the stored aperture (none
// when it matches no tag exactly), a pick as one setRecipe, and the reset that removes the
// aperture.
#include <QStringList>

#include <optional>
#include <vector>

#include "views/panels/PhotoSectionLogic.hpp"

namespace quorvel {

class DepthSectionLogic : public PhotoSectionLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList segments READ segments NOTIFY changed)
    // -1 when the stored aperture matches no segment.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)

public:
    using PhotoSectionLogic::PhotoSectionLogic;
    // The tag each segment writes, in order: none, 2.8, 2, 1.4.
    static const std::vector<std::optional<double>>& tags();
    static QStringList segments();
    // The segment whose tag equals `aperture` exactly; -1 for none.
    static int segmentOf(const std::optional<double>& aperture);

    int selectedIndex() const { return segmentOf(recipe().aperture); }
    bool modified() const override;
    // Writes the segment's tag to the active photo (nothing for an index out of range).
    Q_INVOKABLE void pick(int index);
    void reset() override;
};

}  // namespace quorvel
