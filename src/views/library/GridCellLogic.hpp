#pragma once
// What one grid cell shows, decided from the photo's own record and the grid's flags: the
// print's aspect, the badges, the edit chip, the culling warnings, the outline, the opacity
// and the name line; and what its clicks, dots and buttons do through the model.
#include <string>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;

struct GridCellFlags {
    bool selected = false;
    bool active = false;
    bool isMissing = false;
};

enum class GridCellBadge { pick, reject, missingOriginal };

struct GridCellLogic {
    GridCellLogic(const CatalogPhoto& photo, GridCellFlags flags);

    double aspect = 4.0 / 3.0;  // width / height, 0.62 ... 1.8
    bool edited = false;
    bool isRAW = false;
    std::vector<std::string> warnings;  // "Blink", "Blur"
    std::vector<GridCellBadge> badges;  // in drawing order
    // The edit chip shows when either part does.
    bool chipSlider = false;
    bool chipRAW = false;
    double outlineWidth = 0;  // 0: no outline
    double opacity = 1;
    std::string lookName;
    std::string copyName;  // empty: no copy chip
};

// The print's aspect for a recorded pixel size; 4:3 when either side is not recorded.
double gridCellAspect(int pixelWidth, int pixelHeight);

// The print centred on a cell's square of `side`: the picture of `aspect` fitted inside the
// square less the 3-point mount on each edge, then the mount around it.
struct GridCellPrint {
    double width = 0;
    double height = 0;
};
inline constexpr double kGridCellMount = 3;
GridCellPrint gridCellPrint(double side, double aspect);

// The plain-text drag payload of a cell: the model's targets as upper-case ids joined by ","
// when the cell is selected within a selection of more than one, else the photo's own id.
// Empty for a photo the catalog no longer holds (nothing is dragged).
std::string dragPayload(const Uuid& photo, bool selected, AppModel& model);

// The rating a dot sets: clicking the current rating clears it.
int dotRating(int rating, int dot);
// "Rate 1 star", "Rate 2 stars", ...
std::string dotAccessibilityName(int dot);

// The cell's actions. Each first selects the photo alone unless it is selected, then acts on
// the model's targets; a toggle's new value comes from this photo's own flag.
void rateFromCell(AppModel& model, const Uuid& photo, int rating);
void togglePickFromCell(AppModel& model, const Uuid& photo);
void toggleRejectFromCell(AppModel& model, const Uuid& photo);

}  // namespace quorvel
