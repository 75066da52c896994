#include "views/panels/PresetsSectionLogic.hpp"

#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/panels/ActivePhoto.hpp"

namespace quorvel {

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

LookAdjustments withoutMasks(const std::optional<LookAdjustments>& adjustments) {
    LookAdjustments resolved = adjustments.value_or(LookAdjustments::defaultValue());
    resolved.masks.reset();
    return resolved;
}

}  // namespace

bool builtInApplied(const LookRecipe& recipe, const ProfessionalPreset& preset) {
    const LookRecipe& other = preset.recipe;
    return recipe.look == other.look && std::abs(recipe.strength - other.strength) < PresetStore::kMatchTolerance &&
           std::abs(recipe.exposure - other.exposure) < PresetStore::kMatchTolerance &&
           withoutMasks(recipe.adjustments) == withoutMasks(other.adjustments);
}

QString applyToSelectedTitle(int count) {
    return QStringLiteral("Apply to ") + QString::number(count) + QStringLiteral(" Selected");
}

PresetsSectionLogic::PresetsSectionLogic(QObject* parent)
    : QObject(parent),
      builtInRows_({"id", "name", "subtitle", "applied"}),
      userRows_({"id", "name", "lookLabel", "applied"}) {
    refresh();
}

PresetsSectionLogic::~PresetsSectionLogic() = default;

QObject* PresetsSectionLogic::modelObject() const { return model_; }

void PresetsSectionLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void PresetsSectionLogic::setModel(AppModel* model) {
    if (model == model_) return;
    model_ = model;
    watch();
}

QObject* PresetsSectionLogic::activePhotoObject() const { return photo_; }

void PresetsSectionLogic::setActivePhotoObject(QObject* photo) { setActivePhoto(qobject_cast<ActivePhoto*>(photo)); }

void PresetsSectionLogic::setActivePhoto(ActivePhoto* photo) {
    if (photo == photo_) return;
    photo_ = photo;
    watch();
}

void PresetsSectionLogic::watch() {
    disconnect(photoConnection_);
    disconnect(targetConnection_);
    presetsConnection_.disconnect();
    if (photo_) photoConnection_ = connect(photo_, &ActivePhoto::photoChanged, this, &PresetsSectionLogic::refresh);
    if (model_) {
        targetConnection_ =
            connect(model_, &AppModel::targetCountChanged, this, &PresetsSectionLogic::applyTitleChanged);
        // The store's own signal: the list changes without any photo changing.
        presetsConnection_ = model_->presets().didChange.connect([this] { refresh(); });
    }
    refresh();
    emit modelChanged();
    emit applyTitleChanged();
}

void PresetsSectionLogic::refresh() {
    const bool present = photo_ && photo_->present();
    const std::optional<LookRecipe> recipe = present ? std::optional<LookRecipe>(photo_->recipe()) : std::nullopt;

    QList<QVariantMap> builtIn;
    for (const ProfessionalPreset& preset : ProfessionalPreset::all()) {
        builtIn.push_back({{QStringLiteral("id"), text(preset.id)},
                           {QStringLiteral("name"), text(preset.name)},
                           {QStringLiteral("subtitle"), text(preset.subtitle)},
                           {QStringLiteral("applied"), recipe && builtInApplied(*recipe, preset)}});
    }
    builtInRows_.update(std::move(builtIn));

    QList<QVariantMap> user;
    bool hasPresets = false;
    if (model_) {
        const PresetStore& store = model_->presets();
        const std::optional<UserPreset> matched = recipe ? store.preset(*recipe) : std::nullopt;
        for (const UserPreset& preset : store.presets()) {
            user.push_back({{QStringLiteral("id"), text(preset.id.text())},
                            {QStringLiteral("name"), text(preset.name)},
                            {QStringLiteral("lookLabel"),
                             preset.look == PhotoLook::natural ? QString() : text(displayName(preset.look))},
                            {QStringLiteral("applied"), matched && matched->id == preset.id}});
        }
        hasPresets = !store.presets().empty();
    }
    userRows_.update(std::move(user));
    if (hasPresets != hasPresets_) {
        hasPresets_ = hasPresets;
        emit presetsChanged();
    }
}

QString PresetsSectionLogic::applyTitle() const { return applyToSelectedTitle(model_ ? model_->targetCount() : 0); }

void PresetsSectionLogic::setNaming(bool naming) {
    if (naming == naming_) return;
    naming_ = naming;
    emit alertsChanged();
}

void PresetsSectionLogic::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit alertsChanged();
}

void PresetsSectionLogic::setRenameShown(bool shown) {
    if (shown || !renaming_) return;
    renaming_.reset();
    emit alertsChanged();
}

std::optional<UserPreset> PresetsSectionLogic::userPreset(const QString& id) const {
    const auto parsed = Uuid::parse(id.toStdString());
    if (!model_ || !parsed) return std::nullopt;
    for (const UserPreset& preset : model_->presets().presets())
        if (preset.id == *parsed) return preset;
    return std::nullopt;
}

std::optional<LookRecipe> PresetsSectionLogic::activeRecipe() const {
    if (!model_ || !model_->activeID()) return std::nullopt;
    const CatalogPhoto* photo = findPhoto(model_->catalog(), *model_->activeID());
    return photo ? std::optional<LookRecipe>(photo->recipe) : std::nullopt;
}

void PresetsSectionLogic::applyBuiltIn(const QString& id) {
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id.toStdString());
    const std::optional<LookRecipe> recipe = activeRecipe();
    if (!preset || !recipe) return;
    model_->setRecipe(preset->apply(*recipe));
}

void PresetsSectionLogic::applyBuiltInToTargets(const QString& id) {
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id.toStdString());
    if (!model_ || !preset) return;
    model_->applyProfessionalPreset(*preset, model_->targetIDs());
}

void PresetsSectionLogic::applyUser(const QString& id) {
    if (const auto preset = userPreset(id)) model_->applyPreset(*preset);
}

void PresetsSectionLogic::applyUserToTargets(const QString& id) {
    if (const auto preset = userPreset(id)) model_->applyPreset(*preset, model_->targetIDs());
}

void PresetsSectionLogic::updateUser(const QString& id) {
    const auto preset = userPreset(id);
    const std::optional<LookRecipe> recipe = activeRecipe();
    if (!preset || !recipe) return;
    model_->presets().update(preset->id, *recipe);
}

void PresetsSectionLogic::beginRename(const QString& id) {
    const auto preset = userPreset(id);
    if (!preset) return;
    name_ = text(preset->name);
    renaming_ = preset;
    emit alertsChanged();
}

void PresetsSectionLogic::exportUser(const QString& id) {
    if (const auto preset = userPreset(id)) model_->exportPresets({*preset});
}

void PresetsSectionLogic::deleteUser(const QString& id) {
    if (const auto preset = userPreset(id)) model_->presets().remove(preset->id);
}

void PresetsSectionLogic::beginNewPreset() {
    name_.clear();
    naming_ = true;
    emit alertsChanged();
}

void PresetsSectionLogic::importPresets() {
    if (model_) model_->importPresets();
}

void PresetsSectionLogic::exportAll() {
    if (model_ && !model_->presets().presets().empty()) model_->exportPresets(model_->presets().presets());
}

void PresetsSectionLogic::saveNewPreset() {
    setNaming(false);
    if (model_) model_->saveActiveRecipeAsPreset(name_.toStdString());
}

void PresetsSectionLogic::cancelNewPreset() { setNaming(false); }

void PresetsSectionLogic::confirmRename() {
    if (!renaming_) return;
    const Uuid id = renaming_->id;
    renaming_.reset();
    emit alertsChanged();
    // A preset deleted meanwhile is not in the store: the rename finds nothing to change.
    if (model_) model_->presets().rename(id, name_.toStdString());
}

void PresetsSectionLogic::cancelRename() { setRenameShown(false); }

}  // namespace quorvel
