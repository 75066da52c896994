#pragma once
// The denoise control's logic: the three-choice mode and the strength over one value-and-write
// binding, the shape of the edit slider's: the owner keeps `denoise` current and handles
// `write(value)` synchronously, usually by writing the recipe (see writeDenoise). The control
// keeps nothing of its own: the selected segment, the slider's presence and value and the
// title's colour are derived from `denoise` on every update. Main thread only.
//
// In QML `denoise` is undefined (off) or a map {mode: "auto" | "manual", strength: number}.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "model/DenoiseSettings.hpp"
#include "model/LookRecipe.hpp"

namespace quorvel {

class AppModel;

// The recipe's denoise settings (none when its adjustments hold none).
std::optional<DenoiseSettings> denoiseOf(const LookRecipe& recipe);
// The active photo's recipe with `denoise` set, neutral adjustments stored as absent, written
// with one setRecipe. Nothing without an active photo the catalog holds.
void writeDenoise(AppModel& model, const std::optional<DenoiseSettings>& denoise);

class DenoiseControlLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    // The picker's choices; the raw values are the segment labels.
    enum class Mode { off, auto_, manual };

private:
    Q_PROPERTY(QVariant denoise READ denoiseVariant WRITE updateDenoiseVariant NOTIFY denoiseChanged)
    Q_PROPERTY(QStringList segments READ segments CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY denoiseChanged)
    Q_PROPERTY(bool showsSlider READ showsSlider NOTIFY denoiseChanged)
    Q_PROPERTY(double strength READ strength NOTIFY denoiseChanged)
    // The title reads as set (paper) while settings are present, muted while off.
    Q_PROPERTY(bool titleActive READ titleActive NOTIFY denoiseChanged)

public:
    explicit DenoiseControlLogic(QObject* parent = nullptr);

    static constexpr double kKeptStrength = 50;
    // "Off", "Auto", "Strength".
    static QString label(Mode mode);
    static QStringList segments();
    // Limits to 0 ... 100; a value that is not finite becomes 50.
    static double clampStrength(double value);
    static QVariant toVariant(const std::optional<DenoiseSettings>& denoise);
    // Undefined, null or anything without a known mode is none; a missing strength is 50.
    static std::optional<DenoiseSettings> fromVariant(const QVariant& value);

    const std::optional<DenoiseSettings>& denoise() const { return denoise_; }
    // The owner's side of the binding: the value as it now is. Writes nothing back.
    void updateDenoise(std::optional<DenoiseSettings> denoise);
    QVariant denoiseVariant() const { return toVariant(denoise_); }
    void updateDenoiseVariant(const QVariant& value) { updateDenoise(fromVariant(value)); }

    Mode mode() const;
    int modeIndex() const { return static_cast<int>(mode()); }
    bool showsSlider() const { return mode() == Mode::manual; }
    // The settings' strength; 50 without settings.
    double strength() const;
    bool titleActive() const { return denoise_.has_value(); }

    // A segment chosen: one write of none, or of that mode with the kept strength clamped.
    void chooseMode(Mode mode);
    Q_INVOKABLE void chooseSegment(int index);
    // The slider wrote `value`: manual with the value clamped.
    Q_INVOKABLE void writeStrength(double value);

signals:
    // The owner stores `value` and updates `denoise` before returning.
    void write(const QVariant& value);
    void denoiseChanged();

private:
    void send(const std::optional<DenoiseSettings>& value);

    std::optional<DenoiseSettings> denoise_;
};

}  // namespace quorvel
