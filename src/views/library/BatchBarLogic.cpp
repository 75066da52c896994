/*
 * Feeds the batch bar its visibility, count and preset rows, and turns its buttons into calls on
 * the model. A refresh recomputes the three values from the selection and the stored presets, and
 * signals just those that changed. The rating, label and film lists are static and do not depend
 * on the model. Each action checks for a model first and does nothing without one.
 */
#include "views/library/BatchBarLogic.hpp"

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/library/ColorLabelTitle.hpp"
#include "views/library/PhotoMenus.hpp"

namespace quorvel {

BatchBarLogic::BatchBarLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::selectedCountChanged}, parent) {
    refresh();
}

void BatchBarLogic::refresh() {
    const std::size_t selected = appModel() ? appModel()->selection().size() : 0;
    const bool shown = selected >= 2;
    const QString count = QString::fromStdString(countText(selected));
    // The rows are rebuilt at each refresh and compared as a whole below, so an unrelated model
    // change does not make QML rebuild the menu.
    const QVariantList items = presetMenuItems(presetMenuSections(
        appModel() ? appModel()->presets().presets() : std::vector<UserPreset>{}, EmptyUserPresets::leftOut));
    if (shown != shown_) {
        // Each member is set before its signal goes out, because a binding reads the property
        // again as soon as it is notified.
        shown_ = shown;
        emit shownChanged();
    }
    if (count != countText_) {
        countText_ = count;
        emit countTextChanged();
    }
    if (items != presetItems_) {
        presetItems_ = items;
        emit presetItemsChanged();
    }
}

QStringList BatchBarLogic::ratingEntries() {
    QStringList out{QStringLiteral("None")};
    QString stars;
    // The string grows by one star per round and a copy is stored each time. With "None" in front,
    // an entry's index equals its rating.
    for (int n = 1; n <= 5; ++n) out.push_back(stars += QChar(0x2605));
    return out;
}

QStringList BatchBarLogic::labelEntries() {
    QStringList out;
    // The order has to match the enum's numeric values, since label() casts a plain number back to
    // ColorLabel.
    for (ColorLabel label : allColorLabels()) out.push_back(QString::fromUtf8(colorLabelTitle(label)));
    return out;
}

QVariantList BatchBarLogic::filmEntries() { return menuEntryItems(filmMenuEntries()); }

void BatchBarLogic::pick() {
    if (appModel()) appModel()->setFlag(PhotoFlag::pick);
}

void BatchBarLogic::reject() {
    if (appModel()) appModel()->setFlag(PhotoFlag::reject);
}

void BatchBarLogic::rate(int rating) {
    if (appModel() && rating >= 0 && rating <= 5) appModel()->setRating(rating);
}

void BatchBarLogic::label(int label) {
    // The range is checked before the cast, with purple as the highest accepted value. A label
    // added after purple would be refused here until this bound is moved.
    if (appModel() && label >= 0 && label <= static_cast<int>(ColorLabel::purple))
        appModel()->setColorLabel(static_cast<ColorLabel>(label));
}

void BatchBarLogic::applyFilm(const QString& look) {
    if (!appModel()) return;
    const auto chosen = photoLookFromRaw(look.toStdString());
    // The automatic look has a raw value that may parse, but it is not a film, so it is refused
    // like an unknown one.
    if (!chosen || *chosen == PhotoLook::auto_) return;
    appModel()->applyLookToPhotos(*chosen, appModel()->targetIDs());
}

void BatchBarLogic::applyPreset(const QString& id, bool user) {
    if (appModel()) applyPresetEntry(*appModel(), id.toStdString(), user, appModel()->targetIDs());
}

void BatchBarLogic::sync() {
    if (appModel()) appModel()->setShowSync(true);
}

void BatchBarLogic::compare() {
    if (appModel()) appModel()->gridState()->setViewMode(LibraryViewMode::compare);
}

void BatchBarLogic::survey() {
    if (appModel()) appModel()->gridState()->setViewMode(LibraryViewMode::survey);
}

void BatchBarLogic::edit() {
    if (!appModel()) return;
    if (const auto id = editTarget(*appModel())) appModel()->openInEditor(*id);
}

std::string BatchBarLogic::countText(std::size_t selected) { return std::to_string(selected) + " selected"; }

std::optional<Uuid> BatchBarLogic::editTarget(AppModel& model) {
    if (model.activeID()) return model.activeID();
    const std::vector<Uuid> targets = model.targetIDs();
    if (!targets.empty()) return targets.front();
    const PhotoIDSet& selection = model.selection();
    if (selection.empty()) return std::nullopt;
    // Walks the catalog and tests each photo against the set. If the catalog holds none of the
    // selected ids, there is nothing to edit.
    for (const CatalogPhoto& photo : model.catalog().photos())
        if (selection.contains(photo.id)) return photo.id;
    return std::nullopt;
}

}  // namespace quorvel
