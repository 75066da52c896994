/*
 * Backs the info panel's sections with values derived from the active photo and forwards their
 * clicks to the app model. Each refresh rebuilds the section logic from the photo's record, the
 * number of target photos and the clipboard. The click handlers use that logic to work out the new
 * value, or take the target list afresh from the model. They do not refresh by themselves; new
 * values come back through the model's and catalog's signals.
 */
#include "views/library/InfoSectionsState.hpp"

#include <QVariantMap>

#include <unordered_set>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/library/PhotoMenus.hpp"

namespace quorvel {

InfoSectionsState::InfoSectionsState(QObject* parent) : QObject(parent) {}

InfoSectionsState::~InfoSectionsState() = default;

QObject* InfoSectionsState::model() const { return model_.data(); }

void InfoSectionsState::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_.data()) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    connections_.clear();
    model_ = appModel;
    if (appModel) {
        connect(appModel, &AppModel::changed, this, &InfoSectionsState::refresh);
        // The number of targets is an input to both sections, so a change of selection matters
        // even when the active photo stays the same.
        connect(appModel, &AppModel::selectedCountChanged, this, &InfoSectionsState::refresh);
        connections_.push_back(appModel->catalog().propertyDidChange.connect([this](CatalogProperty property) {
            // Other catalog properties are ignored, as the sections read only the photo's record
            // from the catalog.
            if (property == CatalogProperty::photos) refresh();
        }));
        connect(appModel, &QObject::destroyed, this, [this] { connections_.clear(); });
    }
    emit modelChanged();
    refresh();
}

void InfoSectionsState::refresh() {
    // Cleared first, so without a model or an active photo the sections stay empty. Both are set
    // only together with `photo_`, which is why handlers that test one of them need no separate
    // photo check.
    culling_.reset();
    develop_.reset();
    photo_.reset();
    if (model_) {
        const std::optional<Uuid> active = model_->activeID();
        photo_ = active ? model_->catalog().photo(*active) : std::nullopt;
        // Depends on the model alone, so the preset list is filled even when no photo is active.
        presetItems_ = presetMenuItems(presetMenuSections(model_->presets().presets(), EmptyUserPresets::shownInert));
    }
    if (photo_) {
        // Counted at refresh time for the sections' values; the handlers that need the ids ask the
        // model again at the click.
        const int targets = static_cast<int>(model_->targetIDs().size());
        culling_.emplace(*photo_, targets);
        develop_.emplace(*photo_, targets, model_->clipboard().has_value());
    }
    emit changed();
}

QVariantList InfoSectionsState::scoreRows() const {
    QVariantList out;
    if (!culling_) return out;
    for (const CullingScoreRow& row : culling_->scores)
        out.push_back(QVariantMap{{"title", row.title}, {"fraction", row.fraction}, {"value", row.value}, {"color", row.color}});
    return out;
}

QVariantList InfoSectionsState::filmEntries() { return menuEntryItems(filmMenuEntries()); }

QString InfoSectionsState::swatchHelp(int label) {
    // The number comes in as a plain int, so its range is checked before the cast to the enum. 0
    // is accepted here and in clickSwatch.
    if (label < 0 || label > static_cast<int>(ColorLabel::purple)) return {};
    return CullingSectionLogic::swatchHelp(static_cast<ColorLabel>(label));
}

void InfoSectionsState::clickStar(int n) {
    // The star's number is not the rating itself: the section logic maps it to one, using the
    // record from the last refresh.
    if (model_ && culling_ && n >= 1 && n <= CullingSectionLogic::kStars) model_->setRating(culling_->ratingForStar(n));
}

void InfoSectionsState::clickFlag(int flag) {
    // Only pick and reject have a button; any other number is ignored.
    if (!model_ || !culling_ || (flag != static_cast<int>(PhotoFlag::pick) && flag != static_cast<int>(PhotoFlag::reject)))
        return;
    // The logic returns the flag to set, which may depend on the one the photo already has.
    model_->setFlag(culling_->flagForButton(static_cast<PhotoFlag>(flag)));
}

void InfoSectionsState::clickSwatch(int label) {
    if (!model_ || !culling_ || label < 0 || label > static_cast<int>(ColorLabel::purple)) return;
    model_->setColorLabel(culling_->labelForSwatch(static_cast<ColorLabel>(label)));
}

void InfoSectionsState::addKeyword(const QString& text) {
    if (model_ && photo_) model_->addKeyword(text.toStdString());
}

void InfoSectionsState::removeKeyword(const QString& keyword) {
    if (!model_ || !photo_) return;
    // Unlike adding, removal goes straight to the catalog, so the targets are gathered here and
    // passed as a set.
    const std::vector<Uuid> targets = model_->targetIDs();
    model_->catalog().removeKeyword(std::unordered_set<Uuid>(targets.begin(), targets.end()), keyword.toStdString());
}

void InfoSectionsState::saveSnapshot() {
    // Uses the name worked out at the last refresh.
    if (model_ && develop_) model_->saveSnapshot(develop_->nextSnapshotName.toStdString());
}

void InfoSectionsState::createVirtualCopy() {
    if (model_ && photo_) model_->createVirtualCopy();
}

void InfoSectionsState::applyFilm(const QString& look) {
    if (!model_ || !photo_) return;
    const auto chosen = photoLookFromRaw(look.toStdString());
    // Text that names no look is ignored, and so is the automatic look, which autoFilm handles
    // through a different model call.
    if (!chosen || *chosen == PhotoLook::auto_) return;
    model_->applyLookToPhotos(*chosen, model_->targetIDs());
}

void InfoSectionsState::applyPreset(const QString& id, bool user) {
    if (model_ && photo_) applyPresetEntry(*model_, id.toStdString(), user, model_->targetIDs());
}

void InfoSectionsState::autoFilm() {
    if (model_ && photo_ && autoFilmEnabled()) model_->autoChooseFilms(model_->targetIDs());
}

void InfoSectionsState::reset() {
    if (model_ && photo_) model_->resetRecipes(model_->targetIDs());
}

void InfoSectionsState::copyFilmCard() {
    if (!model_ || !photo_) return;
    // Both the actions object and its callback may be absent; the click then does nothing.
    if (PhotoDesktopActions* actions = PhotoDesktopActions::of(*this, desktop_); actions && actions->copyFilmCardLink)
        actions->copyFilmCardLink();
}

void InfoSectionsState::copySettings() {
    // Only sets the model's flag for the copy settings; nothing is copied here.
    if (model_ && photo_) model_->setShowCopySettings(true);
}

void InfoSectionsState::paste() {
    if (!model_ || !photo_) return;
    // Read at the click: nothing copied, nothing pasted.
    if (const auto& clipboard = model_->clipboard()) model_->pasteSettings(*clipboard, model_->targetIDs());
}

void InfoSectionsState::sync() {
    // `syncEnabled` was worked out at the last refresh from the photo, the target count and the
    // clipboard state.
    if (model_ && develop_ && develop_->syncEnabled) model_->setShowSync(true);
}

void InfoSectionsState::openInEdit() {
    if (model_ && photo_) model_->setWorkspace(Workspace::edit);
}

}  // namespace quorvel
