#pragma once
// What the info panel's "Culling & Labels" and "On-Device Culling" sections show and do for
// the active photo: the stars, flag buttons and swatches with their help texts, the value each
// click writes (the active photo's own state decides; the model writes it to every target),
// the note on several targets, and the score rows with their warning chips. Pure over the
// photo and the target count.
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "catalog/CatalogPhoto.hpp"

namespace quorvel {

struct CullingScoreRow {
    QString title;
    double fraction = 0;  // 0 ... 1: the bar's fill
    QString value;        // "20%", or "Blink"
    QColor color;

    bool operator==(const CullingScoreRow&) const = default;
};

struct CullingSectionLogic {
    static constexpr int kStars = 5;
    // Eyes open below this is a blink; sharpness below this is blurred (stored values,
    // before clamping).
    static constexpr double kBlinkBelow = 0.35;
    static constexpr double kBlurBelow = 20;

    CullingSectionLogic(const CatalogPhoto& photo, int targetCount);

    int rating = 0;
    PhotoFlag flag = PhotoFlag::none;
    ColorLabel colorLabel = ColorLabel::none;
    // "Ratings, flags, and color labels apply to all N selected photos." from two targets.
    QString note;
    bool hasScore = false;  // the "On-Device Culling" section is shown
    std::vector<CullingScoreRow> scores;
    QStringList chips;  // "Blink", then "Blur"

    bool starFilled(int n) const { return rating >= n; }
    // The rating a click on star n writes: 0 when the photo already has n.
    int ratingForStar(int n) const { return rating == n ? 0 : n; }
    // The flag a click on a flag button writes: none when the photo already has it.
    PhotoFlag flagForButton(PhotoFlag button) const { return flag == button ? PhotoFlag::none : button; }
    // The label a click on a swatch writes: none when it is the photo's label.
    ColorLabel labelForSwatch(ColorLabel swatch) const { return colorLabel == swatch ? ColorLabel::none : swatch; }

    // "1 star (1)", "3 stars (3)".
    static QString starHelp(int n);
    // "Pick (P)", "Reject (X)".
    static QString flagHelp(PhotoFlag button);
    // Swatches in order: none, red, yellow, green, blue, purple.
    static const std::array<ColorLabel, 6>& swatches();
    // "None", "Red (6)" ... "Purple".
    static QString swatchHelp(ColorLabel swatch);
    // 100 × fraction rounded halves away from zero, and "%".
    static QString percentText(double fraction);
    // The score's green: sRGB 95, 163, 111.
    static QColor green();
};

}  // namespace quorvel
