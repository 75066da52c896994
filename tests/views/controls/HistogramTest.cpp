// The histogram view's pieces: the area path, the plot area and drawing, the clipping markers
// over given and measured histograms, and the luma layer behind the tone curve.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/HistogramState.hpp"
#include "views/controls/HistogramMarkers.hpp"
#include "views/controls/HistogramPlot.hpp"
#include "views/controls/HistogramShape.hpp"
#include "views/controls/ToneCurveCanvas.hpp"
#include "views/style/QuorvelPalette.hpp"
#include "views/style/SymbolMap.hpp"

namespace quorvel::testing {
namespace {

// A path's vertices with repeats in a row dropped (the path drops zero-length lines itself).
std::vector<QPointF> distinct(const std::vector<QPointF>& in) {
    std::vector<QPointF> out;
    for (const QPointF& p : in) {
        // Compares with the last kept point only, not with all earlier ones, so a path that
        // returns to its start keeps its closing vertex. The first point is kept through the empty
        // check, which also guards back().
        if (out.empty() || out.back() != p) out.push_back(p);
    }
    return out;
}

// Reads one vertex per path element, which holds for paths made of moves and straight lines; a
// curve would add its control points as well. The result goes through distinct, so it can be
// compared with an expected list reduced in the same way.
std::vector<QPointF> points(const QPainterPath& path) {
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) out.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return distinct(out);
}

// Gives the three colour lists and luma the same bins, so a result does not depend on which list
// the drawing reads.
Histogram histogramWith(std::vector<float> bins, float peak) {
    return Histogram{bins, bins, bins, bins, peak};
}

TEST(HistogramShape, TheAreaRunsFromTheBottomLeftThroughEachBinToTheBottomRight) {
    struct Case {
        const char* label;
        std::vector<float> bins;
        double peak;
        QRectF rect;
        std::vector<QPointF> expected;  // the closing point repeats the first
    };
    const QRectF r(10, 20, 100, 50);  // bottom at 70
    const Case cases[] = {
        {"no bins", {}, 1, r, {}},
        {"one bin", {0.5f}, 1, r, {}},
        {"two bins", {0, 1}, 1, r, {{10, 70}, {10, 70}, {110, 20}, {110, 70}, {10, 70}}},
        {"three bins, half peak", {0.25f, 0.5f, 0}, 0.5, r,
         {{10, 70}, {10, 45}, {60, 20}, {110, 70}, {110, 70}, {10, 70}}},
        {"bins above the peak stay at the top", {3, 2}, 1, r, {{10, 70}, {10, 20}, {110, 20}, {110, 70}, {10, 70}}},
        {"a zero peak lays zero bins on the bottom", {0, 0}, 0, r,
         {{10, 70}, {10, 70}, {110, 70}, {110, 70}, {10, 70}}},
        {"a zero peak lifts any positive bin to the top", {0, 0.001f}, 0, r,
         {{10, 70}, {10, 70}, {110, 20}, {110, 70}, {10, 70}}},
        {"negative bins lie on the bottom", {-1, 1}, 1, r, {{10, 70}, {10, 70}, {110, 20}, {110, 70}, {10, 70}}},
        {"an empty rectangle", {1, 1}, 1, QRectF(5, 5, 0, 0), {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QPainterPath path = HistogramShape{c.bins, static_cast<float>(c.peak)}.path(c.rect);
        const std::vector<QPointF> got = points(path);
        // The table spells out every corner, even where a bin at zero falls on the corner beside
        // it. Reducing it like the path makes the counts comparable: "two bins" shrinks from five
        // points to four, the empty rectangle to one.
        const std::vector<QPointF> expected = distinct(c.expected);
        // Asserted rather than expected, because the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), expected[i].x(), 1e-9) << "point " << i;
            EXPECT_NEAR(got[i].y(), expected[i].y(), 1e-9) << "point " << i;
        }
    }
}

// The expected areas leave 4 at the left and right, the inset above and 3 below: 200 x 92 gives
// 200 - 8 = 192 wide and 92 - 22 - 3 = 67 high. Where the margins exceed the size, as with width 6
// or height 20, that side becomes 0 while the origin stays put.
TEST(HistogramView, ThePlotAreaIsNeverNegative) {
    struct Case {
        QSizeF size;
        bool compact;
        QRectF expected;
    };
    const Case cases[] = {
        {{200, 92}, false, {4, 22, 192, 67}},
        {{200, 64}, true, {4, 16, 192, 45}},
        {{6, 92}, false, {4, 22, 0, 67}},
        {{200, 20}, false, {4, 22, 192, 0}},
        {{0, 0}, true, {4, 16, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        // The view is needed only for its inset, which the expected rows put at 22 normally and 16
        // when compact; the area itself comes from a static function.
        HistogramPlot view;
        view.setCompact(c.compact);
        EXPECT_EQ(HistogramPlot::plotArea(c.size, view.topInset()), c.expected);
    }
}

QImage drawn(QSizeF size, const std::optional<Histogram>& histogram) {
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this fill two identical drawings could still
    // compare unequal.
    image.fill(Qt::black);
    QPainter painter(&image);
    // A null pointer stands for no histogram, which is how the tests get the bare grid as a
    // reference. The inset is fixed at 22, so the pixel rows probed below depend on it.
    HistogramPlot::drawPlot(painter, size, 22, histogram ? &*histogram : nullptr);
    return image;
}

TEST(HistogramView, ListsOfOneBinDrawOnlyTheGrid) {
    const QSizeF size(120, 92);
    const QImage grid = drawn(size, std::nullopt);
    EXPECT_EQ(drawn(size, histogramWith({0.8f}, 1)), grid);
    EXPECT_EQ(drawn(size, histogramWith({}, 0)), grid);
    // Two bins are the fewest that form an area. This also shows that the equalities above do not
    // hold merely because nothing is ever drawn.
    EXPECT_NE(drawn(size, histogramWith({0.8f, 0.8f}, 1)), grid);
    // Bins far above the peak fill the plot but nothing above it.
    const QImage tall = drawn(size, histogramWith({50, 50, 50}, 1));
    // Row 20 lies just above the inset of 22, so an area that ignored the peak limit would change
    // it, while the point (60, 50) lies well inside the plot.
    for (int x = 0; x < tall.width(); ++x) EXPECT_EQ(tall.pixel(x, 20), grid.pixel(x, 20)) << "x " << x;
    EXPECT_NE(tall.pixel(60, 50), grid.pixel(60, 50));
}

// The measured side of a marker: the owner's verdict when given, else the first (shadows) or
// last (highlights) bin of the first non-empty colour list.
TEST(HistogramMarkers, VerdictsComeFromTheOwnerOrTheColourBins) {
    struct Case {
        const char* label;
        std::optional<Histogram> histogram;
        // An unset verdict and a false one differ: unset falls back to the bins, false overrides
        // them.
        std::optional<bool> shadowVerdict;
        std::optional<bool> highlightVerdict;
        bool shadows;
        bool highlights;
    };
    Histogram dark{{0.3f, 0, 0}, {}, {}, {0, 0, 0}, 0.3f};
    Histogram lumaOnly{{0, 0.1f, 0}, {0, 0.1f, 0}, {0, 0.1f, 0}, {0.9f, 0, 0.9f}, 0.9f};
    // Green is the first list with bins, so it alone decides. Its last bin, 0.006, is just over
    // the threshold and marks highlights; blue's large first bin is not reached, so shadows stay
    // clear.
    Histogram emptyRed{{}, {0, 0, 0.006f}, {0.9f, 0, 0}, {}, 0.9f};
    // Both end bins sit exactly on 0.005 and neither side may show, so a bin has to exceed the
    // threshold to count.
    Histogram atThreshold{{0.005f, 0, 0.005f}, {}, {}, {}, 0.005f};
    const Case cases[] = {
        {"no histogram", std::nullopt, {}, {}, false, false},
        {"empty lists", Histogram{}, {}, {}, false, false},
        {"empty lists with verdicts", Histogram{}, true, true, true, true},
        {"dark red bin", dark, {}, {}, true, false},
        {"verdict false beats large bins", dark, false, {}, false, false},
        {"luma is not consulted", lumaOnly, {}, {}, false, false},
        {"an empty red list defers to green", emptyRed, {}, {}, false, true},
        {"the threshold itself is clear", atThreshold, {}, {}, false, false},
        {"verdicts without a histogram", std::nullopt, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HistogramMarkers markers;
        markers.setHistogram(c.histogram);
        markers.setShadowVerdict(c.shadowVerdict);
        markers.setHighlightVerdict(c.highlightVerdict);
        EXPECT_EQ(markers.showsShadowClipping(), c.shadows);
        EXPECT_EQ(markers.showsHighlightClipping(), c.highlights);
    }
}

// Clipping holds the two overlay switches and may be absent. Without it the help only reports the
// verdict; with it the help offers the toggle. An overlay that is on gives the full side colour, a
// clipped side without one the faded colour, and neither gives the muted outline.
TEST(HistogramMarkers, SymbolsHelpAndValuesFollowTheSwitchesAndVerdicts) {
    struct Case {
        std::optional<Histogram::Clipping> clipping;
        bool shadowClipped;
        bool highlightClipped;
        bool shadows;  // the side looked at
        const char* symbol;
        const char* colour;  // "side", "faded side" or "muted"
        const char* help;
        const char* value;  // with clipping only
    };
    const Case cases[] = {
        {std::nullopt, true, false, true, "triangle.fill", "faded side", "Some shadows are clipped to black", ""},
        {std::nullopt, false, false, true, "triangle", "muted", "No shadow clipping", ""},
        {std::nullopt, false, true, false, "triangle.fill", "faded side", "Some highlights are clipped to white", ""},
        {std::nullopt, false, false, false, "triangle", "muted", "No highlight clipping", ""},
        {Histogram::Clipping{}, false, false, true, "triangle", "muted", "Toggle shadow clipping overlay (J)", "Clear"},
        {Histogram::Clipping{}, false, false, false, "triangle", "muted", "Toggle highlight clipping overlay (J)",
         "Clear"},
        {Histogram::Clipping{}, true, false, true, "triangle.fill", "faded side",
         "Shadow clipping detected — click to show blue overlay (J)", "Clipped"},
        {Histogram::Clipping{true, false}, true, false, true, "triangle.fill", "side",
         "Shadow clipping detected — click to hide blue overlay (J)", "Overlay on"},
        {Histogram::Clipping{false, true}, false, true, false, "triangle.fill", "side",
         "Highlight clipping detected — click to hide red overlay (J)", "Overlay on"},
        {Histogram::Clipping{false, false}, false, true, false, "triangle.fill", "faded side",
         "Highlight clipping detected — click to show red overlay (J)", "Clipped"},
        // An overlay left on over an unclipped photo still fills the symbol.
        {Histogram::Clipping{false, true}, false, false, false, "triangle.fill", "side",
         "Toggle highlight clipping overlay (J)", "Overlay on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        HistogramMarkers markers;
        markers.setClipping(c.clipping);
        markers.setShadowVerdict(c.shadowClipped);
        markers.setHighlightVerdict(c.highlightClipped);
        EXPECT_EQ(markers.symbol(c.shadows), QString::fromUtf8(c.symbol));
        EXPECT_TRUE(SymbolMap::glyph(c.symbol)) << "drawn from the icon font";
        EXPECT_EQ(markers.help(c.shadows), QString::fromUtf8(c.help));
        QColor expected = std::string(c.colour) == "muted" ? QuorvelPalette::color("muted") : markers.sideColor(c.shadows);
        const double opacity = std::string(c.colour) == "side" ? 1 : std::string(c.colour) == "muted" ? 0.45 : 0.92;
        // QColor equality includes alpha, so the comparison checks the opacity together with the
        // hue.
        expected.setAlphaF(static_cast<float>(opacity));
        EXPECT_EQ(markers.symbolColor(c.shadows), expected);
        if (c.clipping) {
            EXPECT_EQ(markers.accessibilityValue(c.shadows), QString::fromUtf8(c.value));
        }
    }
    HistogramMarkers markers;
    // The table takes its side colours from the markers themselves, so they are pinned to the
    // palette here; otherwise swapped sides would go unnoticed.
    EXPECT_EQ(markers.sideColor(true), QuorvelPalette::color("blue"));
    EXPECT_EQ(markers.sideColor(false), QuorvelPalette::color("red"));
}

TEST(HistogramMarkers, ToggleWritesOneSwitchInvertedAndNothingWithoutABinding) {
    HistogramMarkers markers;
    std::vector<Histogram::Clipping> written;
    QObject::connect(&markers, &HistogramMarkers::write,
                     [&](const QVariant& v) { written.push_back(v.value<Histogram::Clipping>()); });
    // No clipping has been set yet, so there is no value to invert and nothing may be written.
    markers.toggleOverlay(true);
    EXPECT_TRUE(written.empty());

    markers.setClipping(Histogram::Clipping{false, true});
    markers.toggleOverlay(true);
    // The listener only records and never feeds a write back, so the binding is still {false,
    // true}. Building on the first write would give {true, false} here instead of {false, false}.
    markers.toggleOverlay(false);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], (Histogram::Clipping{true, true}));
    EXPECT_EQ(written[1], (Histogram::Clipping{false, false}));
    // The toggle reads the binding, not its own last write.
    EXPECT_EQ(markers.clipping(), (Histogram::Clipping{false, true}));
}

// Real histograms of small generated pictures, handed over as the model's state hands them.
TEST(HistogramMarkers, MeasuredPicturesGiveTheirClippingSide) {
    std::vector<std::uint8_t> pixels(16 * 16 * 3, 0);
    const Image black = Image::fromInterleaved8(pixels.data(), 16, 16, 3, 16 * 3);
    // The first 384 of 768 bytes are the top eight rows of 48 bytes. Half the pixels are therefore
    // full white and the rest mid-grey, with none at zero, so only the highlight side can clip.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i < pixels.size() / 2 ? 255 : 128;
    const Image blown = Image::fromInterleaved8(pixels.data(), 16, 16, 3, 16 * 3);
    struct Case {
        const char* label;
        // Held by reference, so the pictures have to outlive the table.
        const Image& picture;
        bool shadows;
        bool highlights;
    };
    const Case cases[] = {{"all black", black, true, false}, {"clipped highlights", blown, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HistogramState state;
        state.setHistogram(Histogram::compute(c.picture, {}).histogram);
        HistogramMarkers markers;
        markers.setHistogramVariant(QVariant::fromValue(state.histogram()));
        EXPECT_TRUE(markers.hasHistogram());
        // No verdict is set yet, so this answer comes from the measured bins. The same checks are
        // repeated after the state's verdicts go in, and both routes have to agree.
        EXPECT_EQ(markers.showsShadowClipping(), c.shadows);
        EXPECT_EQ(markers.showsHighlightClipping(), c.highlights);
        markers.setShadowVerdictVariant(state.isShadowClipped());
        markers.setHighlightVerdictVariant(state.isHighlightClipped());
        EXPECT_EQ(markers.showsShadowClipping(), c.shadows);
        EXPECT_EQ(markers.showsHighlightClipping(), c.highlights);
    }
    HistogramMarkers markers;
    // A variant holding an empty optional has to count as no histogram, not as one with empty
    // lists.
    markers.setHistogramVariant(QVariant::fromValue(OptionalHistogram{}));
    EXPECT_FALSE(markers.hasHistogram());
}

TEST(ToneCurveCanvas, TheLumaHistogramIsDrawnBehindTheCurve) {
    // Paints straight into an image without a window. Starting from transparent pixels leaves only
    // what the canvas draws.
    auto paint = [](const std::optional<Histogram>& histogram) {
        ToneCurveCanvas canvas;
        canvas.setSize(QSizeF(100, 100));
        canvas.setHistogram(histogram);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas.paint(&painter);
        return image;
    };
    const QImage plain = paint(std::nullopt);
    // Luma high on the right only; the colour lists are not drawn here.
    const QImage withLuma = paint(Histogram{{1, 1}, {1, 1}, {1, 1}, {0, 1}, 1});
    // Luma {0, 1} rises from the bottom left to the top right, so its area covers y 60 at x 90 but
    // stays far below it at x 10. The straight curve passes near y 10 and y 90 at those columns,
    // clear of both probes.
    EXPECT_NE(withLuma.pixel(90, 60), plain.pixel(90, 60));
    EXPECT_EQ(withLuma.pixel(10, 60), plain.pixel(10, 60));
    EXPECT_EQ(paint(histogramWith({1}, 1)), plain);
}

}  // namespace
}  // namespace quorvel::testing
