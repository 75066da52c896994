#pragma once
// The menu bar's commands that are procedures of their own rather than one model call.
#include <QString>

#include <optional>

namespace quorvel {

class AppModel;

class AppCommands {
public:
    // The next zoom level below `scale`, or nothing when the image should be fitted instead.
    // A fitted image stays as it is (the caller does nothing). A level counts only when the
    // scale is more than 0.05 above it, so 2.03 goes to 1.5, not to 2.
    static std::optional<double> zoomOutScale(double scale, bool fit);
    // Zooms the editor out one level, or fits the image below 1.05.
    static void zoomOut(AppModel& model);
    // The Rating submenu's titles: "No Rating (0)", "★ (1)" … "★★★★★ (5)".
    static QString ratingTitle(int rating);
};

}  // namespace quorvel
