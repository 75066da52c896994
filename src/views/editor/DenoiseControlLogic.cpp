/*
 * Turns a picker choice or a slider value into optional settings and hands them out through the
 * write signal instead of storing them. The stored value changes only in updateDenoise, which the
 * owner reaches through the property, so the mode and strength on display follow what the owner
 * holds and not the click itself. toVariant and fromVariant carry the value across the QML
 * boundary, with an empty optional standing for off.
 */
#include "views/editor/DenoiseControlLogic.hpp"

#include <QJSValue>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/LookAdjustments.hpp"

namespace quorvel {

std::optional<DenoiseSettings> denoiseOf(const LookRecipe& recipe) { return recipe.resolvedAdjustments().denoise; }

void writeDenoise(AppModel& model, const std::optional<DenoiseSettings>& denoise) {
    const std::optional<CatalogPhoto> photo = model.catalog().photo(model.activeID());
    if (!photo) return;
    // Starts from the recipe the catalog holds now, so the write replaces the denoise part and
    // carries the other adjustments along.
    LookRecipe recipe = photo->recipe;
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    adjustments.denoise = denoise;
    setResolvedAdjustments(recipe, std::move(adjustments));
    model.setRecipe(recipe);
}

DenoiseControlLogic::DenoiseControlLogic(QObject* parent) : QObject(parent) {}

QString DenoiseControlLogic::label(Mode mode) {
    switch (mode) {
    case Mode::off: return QStringLiteral("Off");
    case Mode::auto_: return QStringLiteral("Auto");
    case Mode::manual: return QStringLiteral("Strength");
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer.
    return {};
}

// The order must match the enumerator values 0, 1 and 2: chooseSegment casts a list index straight
// to Mode, and modeIndex casts back.
QStringList DenoiseControlLogic::segments() { return {label(Mode::off), label(Mode::auto_), label(Mode::manual)}; }

double DenoiseControlLogic::clampStrength(double value) {
    // The finite test comes first because comparisons with NaN are false, so std::clamp would let
    // NaN through. 130 gives 100 and -5 gives 0, but infinity gives 50, not 100.
    return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : kKeptStrength;
}

QVariant DenoiseControlLogic::toVariant(const std::optional<DenoiseSettings>& denoise) {
    if (!denoise) return {};
    QVariantMap map;
    map.insert(QStringLiteral("mode"), QString::fromUtf8(rawValue(denoise->mode).data(),
                                                         static_cast<qsizetype>(rawValue(denoise->mode).size())));
    map.insert(QStringLiteral("strength"), denoise->strength);
    return map;
}

std::optional<DenoiseSettings> DenoiseControlLogic::fromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    // A map handed over from QML may still be a script value.
    const QVariantMap map = value.metaType() == QMetaType::fromType<QJSValue>()
                                ? value.value<QJSValue>().toVariant().toMap()
                                : value.toMap();
    // A value that converts to no map leaves an empty map here, and so an empty mode text.
    const std::optional<DenoiseMode> mode = denoiseModeFromRaw(map.value(QStringLiteral("mode")).toString().toStdString());
    if (!mode) return std::nullopt;
    DenoiseSettings settings;
    settings.mode = *mode;
    const QVariant strength = map.value(QStringLiteral("strength"));
    // Only a missing key gets the default; a present value that is not a number converts to 0. The
    // range is not limited here but in clampStrength, when a choice is sent.
    settings.strength = strength.isValid() ? strength.toDouble() : kKeptStrength;
    return settings;
}

void DenoiseControlLogic::updateDenoise(std::optional<DenoiseSettings> denoise) {
    // Compared bit for bit so that a NaN strength does not count as a change each time.
    const bool same = denoise.has_value() == denoise_.has_value() &&
                      (!denoise || (denoise->mode == denoise_->mode &&
                                    (denoise->strength == denoise_->strength ||
                                     (std::isnan(denoise->strength) && std::isnan(denoise_->strength)))));
    if (same) return;
    // Stored before the signal, because handlers read the mode and strength back from this member.
    denoise_ = std::move(denoise);
    emit denoiseChanged();
}

DenoiseControlLogic::Mode DenoiseControlLogic::mode() const {
    if (!denoise_) return Mode::off;
    return denoise_->mode == DenoiseMode::manual ? Mode::manual : Mode::auto_;
}

double DenoiseControlLogic::strength() const { return denoise_ ? denoise_->strength : kKeptStrength; }

void DenoiseControlLogic::chooseMode(Mode mode) {
    if (mode == Mode::off) {
        send(std::nullopt);
        return;
    }
    // Auto carries the strength too, so the slider can come back where it was: from manual 70,
    // Auto sends auto with 70, and Strength then sends manual with 70. Off sends no settings, so
    // once the owner stores that, the next mode starts at 50.
    const double kept = clampStrength(denoise_ ? denoise_->strength : kKeptStrength);
    send(DenoiseSettings{mode == Mode::manual ? DenoiseMode::manual : DenoiseMode::auto_, kept});
}

void DenoiseControlLogic::chooseSegment(int index) {
    // The cast below checks nothing, so an index without a segment is dropped here.
    if (index < 0 || index > 2) return;
    chooseMode(static_cast<Mode>(index));
}

void DenoiseControlLogic::writeStrength(double value) {
    send(DenoiseSettings{DenoiseMode::manual, clampStrength(value)});
}

void DenoiseControlLogic::send(const std::optional<DenoiseSettings>& value) { emit write(toVariant(value)); }

}  // namespace quorvel
