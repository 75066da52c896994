/*
 * Builds the texts, star states and button actions for the active photo in one step and keeps them
 * as a snapshot that the property getters read. A refresh looks up the photo and its place in the
 * visible list, stops when both equal the last snapshot, and otherwise rebuilds the look and
 * signals once. The click handlers do not work out a direction themselves: they send the model the
 * action already stored in the snapshot, so a click does what the bar was showing.
 */
#include "views/editor/EditBarLogic.hpp"

#include <QVariantMap>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"
#include "views/library/ColorLabelTitle.hpp"
#include "views/library/GridCellLogic.hpp"

namespace quorvel {

// Works from its arguments alone, without the model, so everything shown for a photo can be
// derived from a record and a position.
EditBarLook EditBarLook::of(const CatalogPhoto& photo, std::optional<EditBarPosition> position) {
    EditBarLook look;
    look.lookName = std::string(displayName(photo.recipe.look));
    look.filename = photo.filename;
    if (photo.copyName) look.copyName = *photo.copyName;
    look.hasColorDot = photo.colorLabel != ColorLabel::none;
    look.colorLabel = static_cast<int>(photo.colorLabel);
    if (look.hasColorDot) {
        look.colorName = std::string(colorLabelTitle(photo.colorLabel));
        look.colorHelp = "Color label: " + look.colorName;
    }
    look.picked = photo.flag == PhotoFlag::pick;
    look.rejected = photo.flag == PhotoFlag::reject;
    look.pickValue = look.picked ? "Picked" : "Not picked";
    look.rejectValue = look.rejected ? "Rejected" : "Not rejected";
    // The shown photo's own flag decides the direction, whatever the other targets hold.
    look.pickAction = look.picked ? PhotoFlag::none : PhotoFlag::pick;
    // The two actions are independent of each other: on a rejected photo the pick action is still
    // pick, so one click goes from rejected to picked without passing through none.
    look.rejectAction = look.rejected ? PhotoFlag::none : PhotoFlag::reject;
    // With a rating of 3, stars 1 to 3 are filled, star 3 alone is current and offers to clear,
    // and star 4 sets 4. A rating of 0 matches no star, so none is filled and none offers to
    // clear.
    for (int n = 1; n <= 5; ++n) {
        EditBarStar& star = look.stars[static_cast<std::size_t>(n - 1)];
        const std::string number = std::to_string(n);
        const bool current = n == photo.rating;
        star.filled = n <= photo.rating;
        star.symbol = star.filled ? "star.fill" : "star";
        star.action = dotRating(photo.rating, n);
        star.help = current ? "Clear rating" : "Rate " + number + " stars (" + number + ")";
        star.accessibleName = "Rate " + number + " stars";
        if (current) star.accessibleValue = "Selected; activate to clear";
    }
    // The index counts from 0, so index 11 in a list of 40 reads "12 of 40".
    if (position) look.position = std::to_string(position->index + 1) + " of " + std::to_string(position->count);
    return look;
}

// A record change (rating, flag, label, name) and a recipe change of the active photo both
// republish the model; a filter or source change moves the position.
EditBarLogic::EditBarLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::hasActivePhotoChanged}, parent) {}

// Both locals start empty, so a missing model or photo goes through the same comparison as a real
// change and resets the bar to its defaults.
void EditBarLogic::refresh() {
    std::optional<CatalogPhoto> photo;
    std::optional<EditBarPosition> position;
    if (appModel()) {
        photo = appModel()->catalog().photo(appModel()->activeID());
        if (photo) {
            // The list's own id-to-position map: no scan of the list on an update.
            const VisibleIDs& visible = appModel()->visibleIDs();
            // The active photo may be absent from the visible list; the bar then still shows it,
            // with an empty position.
            if (const auto found = visible.indexMap.find(photo->id); found != visible.indexMap.end())
                position = EditBarPosition{found->second, visible.ids.size()};
        }
    }
    const bool samePosition = position.has_value() == position_.has_value() &&
                              (!position || (position->index == position_->index && position->count == position_->count));
    if (photo == photo_ && samePosition) return;
    photo_ = std::move(photo);
    position_ = position;
    // Built from the member, since the local photo has been moved from. All three members are set
    // before the signal, so handlers never read a mix of old and new.
    look_ = photo_ ? EditBarLook::of(*photo_, position_) : EditBarLook{};
    emit shownChanged();
}

QString EditBarLogic::photoID() const { return photo_ ? QString::fromStdString(photo_->id.text()) : QString(); }

QVariantList EditBarLogic::stars() const {
    QVariantList out;
    for (const EditBarStar& star : look_.stars) {
        // The action is left out of the map: QML passes the star's number to rate, which looks the
        // action up.
        out.push_back(QVariantMap{{QStringLiteral("symbol"), text(star.symbol)},
                                  {QStringLiteral("filled"), star.filled},
                                  {QStringLiteral("help"), text(star.help)},
                                  {QStringLiteral("accessibleName"), text(star.accessibleName)},
                                  {QStringLiteral("accessibleValue"), text(star.accessibleValue)}});
    }
    return out;
}

void EditBarLogic::togglePick() {
    // The photo test matters because an empty look still holds pick as its default action, which
    // would otherwise be sent to the model.
    if (appModel() && photo_) appModel()->setFlag(look_.pickAction);
}

void EditBarLogic::toggleReject() {
    if (appModel() && photo_) appModel()->setFlag(look_.rejectAction);
}

void EditBarLogic::rate(int star) {
    // The range test guards the array index: star 0 would wrap to a huge unsigned value. Without a
    // photo the stars hold action 0, which must not be sent as a rating.
    if (appModel() && photo_ && star >= 1 && star <= 5)
        appModel()->setRating(look_.stars[static_cast<std::size_t>(star - 1)].action);
}

}  // namespace quorvel
