#include "views/shell/AppCommands.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"

namespace quorvel {

std::optional<double> AppCommands::zoomOutScale(double scale, bool fit) {
    if (fit) return scale;
    for (const double level : {8.0, 6.0, 4.0, 3.0, 2.0, 1.5, 1.0}) {
        if (scale - 0.05 > level) return level;
    }
    return std::nullopt;
}

void AppCommands::zoomOut(AppModel& model) {
    EditSessionState& edit = *model.editState();
    if (edit.zoomToFit()) return;
    if (const auto level = zoomOutScale(edit.zoomScale(), false)) {
        edit.setZoomScale(*level);
    } else {
        model.zoomToFit();
    }
}

QString AppCommands::ratingTitle(int rating) {
    if (rating <= 0) return QStringLiteral("No Rating (0)");
    return QString(rating, QChar(0x2605)) + QStringLiteral(" (%1)").arg(rating);
}

}  // namespace quorvel
