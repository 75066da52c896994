/*
 * Works out the culling part of the info panel from one photo and the target count. The
 * constructor copies the photo's marks, words the note, and turns each stored score that is
 * present into a bar row, adding warning chips for low values. Bars and percentages use a clamped
 * fraction, while warnings test the stored value, so the two can differ near a threshold. The
 * static helpers supply fixed texts, swatch order and colour without needing a photo.
 */
#include "views/library/CullingSectionLogic.hpp"

#include <algorithm>
#include <cmath>

#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

namespace {

// Below 0 and NaN give 0, above 1 gives 1.
double clampedFraction(double value) {
    // The negated test also catches NaN, which a plain `value <= 0` would let through.
    if (!(value > 0)) return 0;
    return std::min(value, 1.0);
}

}  // namespace

CullingSectionLogic::CullingSectionLogic(const CatalogPhoto& photo, int targetCount)
    : rating(photo.rating), flag(photo.flag), colorLabel(photo.colorLabel) {
    if (targetCount >= 2)
        note = QStringLiteral("Ratings, flags, and color labels apply to all ") + QString::number(targetCount) +
               QStringLiteral(" selected photos.");
    // Without a score record `hasScore` stays false and there are no rows or chips. A record whose
    // values are all absent still sets it, with `scores` left empty.
    if (!photo.cullingScore) return;
    hasScore = true;
    const PhotoCullingScore& score = *photo.cullingScore;
    // The colour tests use the stored value; a NaN compares false and so reads as no warning.
    if (score.sharpness) {
        // A sharpness of 19.9 gives 0.199 and reads "20%", yet its bar is brick because 19.9 is
        // below the limit.
        const double f = clampedFraction(*score.sharpness / 100);
        const bool blurred = *score.sharpness < kBlurBelow;
        scores.push_back({QStringLiteral("Sharpness"), f, percentText(f), QuorvelPalette::color(blurred ? "brick" : "amber")});
    }
    if (score.eyesOpen) {
        // An eyes value of 0.3 fills the bar to 0.3 but shows "Blink" in place of "30%"; exactly
        // 0.35 is no blink.
        const double f = clampedFraction(*score.eyesOpen);
        const bool blink = *score.eyesOpen < kBlinkBelow;
        scores.push_back({QStringLiteral("Eyes Open"), f, blink ? QStringLiteral("Blink") : percentText(f),
                          blink ? QuorvelPalette::color("brick") : green()});
    }
    if (score.aesthetics) {
        // Maps -1 ... 1 onto 0 ... 1 before clamping, so 0 reads "50%" and -1 reads "0%".
        const double f = clampedFraction((*score.aesthetics + 1) * 0.5);
        scores.push_back({QStringLiteral("Aesthetics"), f, percentText(f), QuorvelPalette::color("amber")});
    }
    // Tested after the rows because the chips run in the opposite order, blink before blur.
    if (score.eyesOpen && *score.eyesOpen < kBlinkBelow) chips.push_back(QStringLiteral("Blink"));
    if (score.sharpness && *score.sharpness < kBlurBelow) chips.push_back(QStringLiteral("Blur"));
}

QString CullingSectionLogic::starHelp(int n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" star (") : QStringLiteral(" stars (")) + QString::number(n) +
           QStringLiteral(")");
}

QString CullingSectionLogic::flagHelp(PhotoFlag button) {
    switch (button) {
        case PhotoFlag::pick: return QStringLiteral("Pick (P)");
        case PhotoFlag::reject: return QStringLiteral("Reject (X)");
        // No flag button stands for `none`, so it falls through to the empty text.
        case PhotoFlag::none: break;
    }
    return {};
}

const std::array<ColorLabel, 6>& CullingSectionLogic::swatches() {
    static const std::array<ColorLabel, 6> order = {ColorLabel::none, ColorLabel::red,  ColorLabel::yellow,
                                                    ColorLabel::green, ColorLabel::blue, ColorLabel::purple};
    return order;
}

QString CullingSectionLogic::swatchHelp(ColorLabel swatch) {
    switch (swatch) {
        case ColorLabel::none: return QStringLiteral("None");
        case ColorLabel::red: return QStringLiteral("Red (6)");
        case ColorLabel::yellow: return QStringLiteral("Yellow (7)");
        case ColorLabel::green: return QStringLiteral("Green (8)");
        case ColorLabel::blue: return QStringLiteral("Blue (9)");
        case ColorLabel::purple: return QStringLiteral("Purple");
    }
    return {};
}

QString CullingSectionLogic::percentText(double fraction) {
    return QString::number(static_cast<long long>(std::round(100 * fraction))) + QStringLiteral("%");
}

QColor CullingSectionLogic::green() { return QColor(95, 163, 111); }

}  // namespace quorvel
