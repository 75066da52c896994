/*
 * Turns the built-in presets and the model's preset store into two row lists and carries out the
 * clicks on them. A change of the shown photo, of an input or of the store ends in refresh(),
 * which builds both lists afresh and leaves it to the row models to find what differs. The applied
 * marks use the recipe that ActivePhoto shows, while applying or updating reads the catalog again
 * through activeRecipe(). The alert state is kept apart from the rows: the buttons change it and
 * announce it through alertsChanged, with no refresh.
 */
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

// Works on a copy, so the compared recipes keep their masks. Filling in the default first makes an
// absent value equal to a stored default, which comparing the two optionals directly would not.
LookAdjustments withoutMasks(const std::optional<LookAdjustments>& adjustments) {
    LookAdjustments resolved = adjustments.value_or(LookAdjustments::defaultValue());
    resolved.masks.reset();
    return resolved;
}

}  // namespace

// The tolerance is strict and applies to strength and exposure separately: against a preset
// strength of 0.5, 0.504 still counts as applied and 0.51 does not. Look and adjustments have no
// tolerance.
bool builtInApplied(const LookRecipe& recipe, const ProfessionalPreset& preset) {
    const LookRecipe& other = preset.recipe;
    return recipe.look == other.look && std::abs(recipe.strength - other.strength) < PresetStore::kMatchTolerance &&
           std::abs(recipe.exposure - other.exposure) < PresetStore::kMatchTolerance &&
           withoutMasks(recipe.adjustments) == withoutMasks(other.adjustments);
}

QString applyToSelectedTitle(int count) {
    return QStringLiteral("Apply to ") + QString::number(count) + QStringLiteral(" Selected");
}

// The role names must match the keys that refresh() puts in each row; a key missing here could not
// be read by a delegate.
PresetsSectionLogic::PresetsSectionLogic(QObject* parent)
    : PanelLogic(parent),
      builtInRows_({"id", "name", "subtitle", "applied"}),
      userRows_({"id", "name", "lookLabel", "applied"}) {
    // Fills the built-in rows before any model or photo is set; with neither, no row is marked and
    // the user list is empty.
    refresh();
}

PresetsSectionLogic::~PresetsSectionLogic() = default;

// The target count feeds only the title, so a change of selection does not rebuild the rows.
std::vector<QMetaObject::Connection> PresetsSectionLogic::watchModel(AppModel& model) {
    return {connect(&model, &AppModel::targetCountChanged, this, &PresetsSectionLogic::applyTitleChanged)};
}

void PresetsSectionLogic::inputReplaced(Input input) {
    // The subscription belongs to one model's store, so it is dropped before the new model's store
    // is watched; otherwise the replaced store could still trigger refreshes. Replacing only the
    // photo leaves it alone.
    if (input == Input::model) {
        presetsConnection_.disconnect();
        // The store's own signal: the list changes without any photo changing.
        if (model()) presetsConnection_ = model()->presets().didChange.connect([this] { refresh(); });
    }
    refresh();
    // Both input properties notify through this signal, so it is sent whichever of them was
    // replaced.
    emit modelChanged();
    emit applyTitleChanged();
}

void PresetsSectionLogic::refresh() {
    const bool present = activePhoto() && activePhoto()->present();
    // An empty recipe is what keeps the marks off below: both lists test it before comparing.
    const std::optional<LookRecipe> recipe =
        present ? std::optional<LookRecipe>(activePhoto()->recipe()) : std::nullopt;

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
    if (model()) {
        const PresetStore& store = model()->presets();
        // The store picks at most one match and the rows compare ids with it, so two user presets
        // with equal recipes are not both marked. Built-in rows are each judged on their own.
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
    // Only a switch between empty and not empty is announced: going from 0 to 1 preset emits, from
    // 2 to 3 does not. The rows are updated first, so a handler already finds the new list.
    if (hasPresets != hasPresets_) {
        hasPresets_ = hasPresets;
        emit presetsChanged();
    }
}

QString PresetsSectionLogic::applyTitle() const { return applyToSelectedTitle(model() ? model()->targetCount() : 0); }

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

// True cannot start a rename because it names no preset; beginRename() is the way in.
void PresetsSectionLogic::setRenameShown(bool shown) {
    if (shown || !renaming_) return;
    renaming_.reset();
    emit alertsChanged();
}

// Text that is no UUID ends like an unknown id. A result also proves that model() is set, which
// the callers rely on when they use it unchecked. It is a copy, so it outlasts changes to the
// store's list.
std::optional<UserPreset> PresetsSectionLogic::userPreset(const QString& id) const {
    const auto parsed = Uuid::parse(id.toStdString());
    if (!model() || !parsed) return std::nullopt;
    for (const UserPreset& preset : model()->presets().presets())
        if (preset.id == *parsed) return preset;
    return std::nullopt;
}

// As with userPreset(), a value means model() is set, so callers need not test it again.
std::optional<LookRecipe> PresetsSectionLogic::activeRecipe() const {
    if (!model() || !model()->activeID()) return std::nullopt;
    const CatalogPhoto* photo = findPhoto(model()->catalog(), *model()->activeID());
    return photo ? std::optional<LookRecipe>(photo->recipe) : std::nullopt;
}

void PresetsSectionLogic::applyBuiltIn(const QString& id) {
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id.toStdString());
    const std::optional<LookRecipe> recipe = activeRecipe();
    if (!preset || !recipe) return;
    // The preset is applied on top of the photo's current recipe, not in place of it, so what the
    // preset keeps can carry over.
    model()->setRecipe(preset->apply(*recipe));
}

// Needs no active recipe, unlike applyBuiltIn(): the model works on the target ids.
void PresetsSectionLogic::applyBuiltInToTargets(const QString& id) {
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id.toStdString());
    if (!model() || !preset) return;
    model()->applyProfessionalPreset(*preset, model()->targetIDs());
}

void PresetsSectionLogic::applyUser(const QString& id) {
    if (const auto preset = userPreset(id)) model()->applyPreset(*preset);
}

void PresetsSectionLogic::applyUserToTargets(const QString& id) {
    if (const auto preset = userPreset(id)) model()->applyPreset(*preset, model()->targetIDs());
}

void PresetsSectionLogic::updateUser(const QString& id) {
    const auto preset = userPreset(id);
    const std::optional<LookRecipe> recipe = activeRecipe();
    if (!preset || !recipe) return;
    model()->presets().update(preset->id, *recipe);
}

void PresetsSectionLogic::beginRename(const QString& id) {
    const auto preset = userPreset(id);
    if (!preset) return;
    // The name is written directly rather than through setName(), so that one signal announces the
    // alert and its prefilled text together.
    name_ = text(preset->name);
    renaming_ = preset;
    emit alertsChanged();
}

void PresetsSectionLogic::exportUser(const QString& id) {
    if (const auto preset = userPreset(id)) model()->exportPresets({*preset});
}

void PresetsSectionLogic::deleteUser(const QString& id) {
    if (const auto preset = userPreset(id)) model()->presets().remove(preset->id);
}

void PresetsSectionLogic::beginNewPreset() {
    // Both alerts share the name, so text left from an earlier save or rename is cleared before
    // this one opens.
    name_.clear();
    naming_ = true;
    emit alertsChanged();
}

void PresetsSectionLogic::importPresets() {
    if (model()) model()->importPresets();
}

void PresetsSectionLogic::exportAll() {
    if (model() && !model()->presets().presets().empty()) model()->exportPresets(model()->presets().presets());
}

void PresetsSectionLogic::saveNewPreset() {
    // Closing the alert leaves name_ untouched, so it can still be read for the save.
    setNaming(false);
    if (model()) model()->saveActiveRecipeAsPreset(name_.toStdString());
}

void PresetsSectionLogic::cancelNewPreset() { setNaming(false); }

void PresetsSectionLogic::confirmRename() {
    if (!renaming_) return;
    // The id is copied out first because the reset destroys the preset that holds it.
    const Uuid id = renaming_->id;
    renaming_.reset();
    emit alertsChanged();
    // A preset deleted meanwhile is not in the store: the rename finds nothing to change.
    if (model()) model()->presets().rename(id, name_.toStdString());
}

void PresetsSectionLogic::cancelRename() { setRenameShown(false); }

}  // namespace quorvel
