/*
 * Mirrors the shown photo's film look and strength into members and tile rows, and writes the
 * user's choices back through the model. Refresh is the one place that fills this state: it runs
 * at construction, when an input is replaced and when the shown photo changes. The write methods
 * leave the members alone, so a new value appears here once the photo reports it.
 */
#include "views/panels/FilmsSectionLogic.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "views/panels/ActivePhoto.hpp"

namespace quorvel {

namespace {

constexpr double kTileMinimum = 76;
constexpr double kTileSpacing = 6;

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

std::vector<PhotoLook> filmsListedLooks(PhotoLook photoLook) {
    std::vector<PhotoLook> looks;
    for (PhotoLook look : currentFilms())
        if (look != PhotoLook::auto_) looks.push_back(look);
    if (isLegacyFilm(photoLook)) looks.push_back(photoLook);
    return looks;
}

FilmsSectionLogic::FilmsSectionLogic(QObject* parent)
    : PanelLogic(parent), tiles_({"look", "name", "tagline", "current"}) {
    // With no inputs yet this lists the films with natural as the current look, so the grid has
    // its rows from the start.
    refresh();
}

FilmsSectionLogic::~FilmsSectionLogic() = default;

void FilmsSectionLogic::inputReplaced(Input) {
    refresh();
    // Refresh signals only when a shown value differs, but the model and activePhoto properties
    // notify through the same signal and have changed even if the photo's values have not.
    emit changed();
}

double FilmsSectionLogic::strengthReset() const { return defaultStrength(look_) * 100; }

bool FilmsSectionLogic::canAutoChoose() const { return model() && present_; }

int FilmsSectionLogic::gridColumns(double width) {
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(width > 0)) return 1;
    // A row of n tiles needs 76n + 6(n - 1) points, so adding one spacing to the width leaves a
    // plain division by 82: width 240 gives 3 columns, 239 gives 2.
    return std::max(1, static_cast<int>(std::floor((width + kTileSpacing) / (kTileMinimum + kTileSpacing))));
}

double FilmsSectionLogic::gridCellWidth(double width) {
    if (!(width > 0)) return kTileMinimum + kTileSpacing;
    // For width 300 there are 3 columns and the cell is 306 / 3 = 102, a tile of 96 plus its
    // space. Rounding down keeps the row from outgrowing the width and losing a column.
    return std::floor((width + kTileSpacing) / gridColumns(width));
}

void FilmsSectionLogic::refresh() {
    const ActivePhoto* photo = activePhoto();
    const bool present = photo && photo->present();
    const LookRecipe recipe = photo ? photo->recipe() : LookRecipe();
    const PhotoLook look = present ? recipe.look : PhotoLook::natural;
    const double strength = recipe.strength * 100;
    std::vector<PhotoLook> listed = filmsListedLooks(look);
    // The comparison needs the previous values, so it comes before the members are overwritten.
    const bool changedLooks =
        present != present_ || look != look_ || strength != strength_ || listed != listed_;
    present_ = present;
    look_ = look;
    strength_ = strength;
    listed_ = std::move(listed);
    const bool hasTile = std::find(listed_.begin(), listed_.end(), look_) != listed_.end();
    currentTile_ = hasTile ? text(rawValue(look_)) : QString();
    QList<QVariantMap> rows;
    for (PhotoLook listedLook : listed_) {
        rows.push_back({{QStringLiteral("look"), text(rawValue(listedLook))},
                        {QStringLiteral("name"), text(displayName(listedLook))},
                        {QStringLiteral("tagline"), text(tagline(listedLook))},
                        {QStringLiteral("current"), listedLook == look_}});
    }
    tiles_.update(std::move(rows));
    if (changedLooks) emit changed();
}

void FilmsSectionLogic::choose(const QString& look) {
    const auto parsed = photoLookFromRaw(look.toStdString());
    if (!model() || !parsed || !present_) return;
    model()->applyLook(*parsed);
}

void FilmsSectionLogic::writeStrength(double percent) {
    if (!model() || !present_) return;
    // The whole recipe is read, changed in one field and written back, which keeps the other
    // edits; 65 percent is stored as 0.65.
    LookRecipe recipe = model()->recipeBinding().get();
    recipe.strength = percent / 100;
    model()->recipeBinding().set(recipe);
}

void FilmsSectionLogic::reset() { choose(text(rawValue(PhotoLook::natural))); }

void FilmsSectionLogic::autoChoose() {
    if (!canAutoChoose()) return;
    model()->autoChooseFilms(std::vector<Uuid>{activePhoto()->photo()->id});
}

}  // namespace quorvel
