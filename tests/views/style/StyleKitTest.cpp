// The style kit's pure parts: the grain tile, the palette, the flow layout, the symbol map
// (every name the views use maps to a glyph the icon font holds) and the fonts.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>
#include <QRegularExpression>

#include <map>
#include <set>
#include <string>

#include "views/style/CursorStack.hpp"
#include "views/style/FlowLayout.hpp"
#include "appmodel/AppModel.hpp"
#include "views/style/GrainTile.hpp"
#include "views/style/ModelFlag.hpp"
#include "views/style/PrintShadow.hpp"
#include "views/style/QuorvelPalette.hpp"
#include "views/style/SymbolMap.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Compares the kit's results with fixed expected values: pixels of generated images, colours, row
// layout, glyph lookups and the depth of the cursor stack. Two tests instead read the QML sources
// under QUORVEL_SOURCE_DIR and check what the views write there. The cursor stack and Qt's
// override cursor are shared by the process, so the hover test starts from an empty state and
// leaves it empty. The font and glyph tests depend on the fonts installed on the machine. The
// temporary home is set up first in main(), before the application object that fonts, cursors and
// the harness need.
TEST(GrainTile, SpecklesFollowTheFixedSequence) {
    const QImage tile = grainTile();
    ASSERT_EQ(tile.size(), QSize(128, 128));
    // Four bytes per pixel, counted from the row start that constScanLine() gives: pixel (33, 77)
    // lies 33 x 4 = 132 bytes into row 77.
    const auto pixel = [&](int x, int y) { return tile.constScanLine(y) + x * 4; };
    for (const auto& [x, y, grey] : {std::tuple{33, 77, 12}, std::tuple{66, 85, 9}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // The four bytes are equal, so the check does not depend on their order in memory.
        for (int byte = 0; byte < 4; ++byte) EXPECT_EQ(pixel(x, y)[byte], grey);
    }
    int set = 0;
    std::map<int, int> greys;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const uchar* p = pixel(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) continue;
            ++set;
            ++greys[p[0]];
            EXPECT_TRUE(p[1] == p[0] && p[2] == p[0] && p[3] == p[0]) << x << "," << y;
            EXPECT_TRUE(p[0] >= 6 && p[0] <= 15) << int(p[0]);
        }
    }
    // 182 of the 128 x 128 = 16384 pixels carry a speckle. The exact totals pin the sequence: a
    // different one would most likely shift them, even if its greys stayed between 6 and 15.
    EXPECT_EQ(set, 182);
    EXPECT_EQ(greys[6], 14);
    EXPECT_EQ(greys[15], 12);
    EXPECT_EQ(grainTile(), tile) << "the tile is the same on every call";
}

TEST(PrintShadow, PatchIsASoftBlackSquareAtOpacity045) {
    const QImage patch = printShadowPatch();
    ASSERT_EQ(patch.size(), QSize(48, 48));
    EXPECT_EQ(qAlpha(patch.pixel(24, 24)), 115);  // 0.45 x 255, rounded
    EXPECT_EQ(qAlpha(patch.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(patch.pixel(24, 24)), 0);
    // Soft at the frame's edge, symmetric about the centre.
    const int edge = qAlpha(patch.pixel(kPrintShadowMargin, 24));
    EXPECT_GT(edge, 20);
    EXPECT_LT(edge, 100);
    // Columns run from 0 to 47, so the mirror image of column m is 47 - m.
    EXPECT_EQ(qAlpha(patch.pixel(47 - kPrintShadowMargin, 24)), edge);
    EXPECT_EQ(qAlpha(patch.pixel(24, kPrintShadowMargin)), edge);
}

TEST(QuorvelPalette, ColoursAreTheirByteValues) {
    const auto& table = QuorvelPalette::table();
    EXPECT_EQ(table.front().name, "background");
    EXPECT_EQ(table.back().name, "brick");
    std::set<std::string_view> names;
    // A set keeps a name once, so the 16 counts distinct names: a name repeated in place of
    // another would bring it down to 15.
    for (const auto& entry : table) names.insert(entry.name);
    EXPECT_EQ(names.size(), 16u);
    const QColor background = QuorvelPalette::color("background");
    EXPECT_EQ(background, QColor(15, 14, 12));
    EXPECT_EQ(QuorvelPalette::color("amber"), QColor(212, 129, 63));
    EXPECT_EQ(QuorvelPalette::color("well"), QColor(11, 10, 9));

    EXPECT_EQ(QuorvelPalette::labelColor(ColorLabel::none).alpha(), 0);
    for (auto label : {ColorLabel::red, ColorLabel::yellow, ColorLabel::green, ColorLabel::blue, ColorLabel::purple}) {
        SCOPED_TRACE(static_cast<int>(label));
        EXPECT_EQ(QuorvelPalette::labelColor(label).alpha(), 255);
    }
    EXPECT_EQ(QuorvelPalette::labelColor(ColorLabel::red), QColor(214, 90, 82));
    // Photo labels have their own red and blue, apart from the palette colours of the same names;
    // looking a label up in the palette would give the wrong shade.
    EXPECT_NE(QuorvelPalette::labelColor(ColorLabel::red), QuorvelPalette::color("red"));
    EXPECT_NE(QuorvelPalette::labelColor(ColorLabel::blue), QuorvelPalette::color("blue"));
    PaletteSingleton singleton;
    EXPECT_EQ(singleton.labelColor(9).alpha(), 0) << "an unknown label is none";
    EXPECT_EQ(singleton.amber(), QColor(212, 129, 63));
}

TEST(FlowLayout, Measures) {
    struct Case {
        const char* label;
        std::vector<FlowSize> items;
        std::optional<double> proposal;
        FlowSize expected;
    };
    // In the cases with a proposal, the expected width is the proposal itself, not the widest row.
    // Two items of 60 with spacing 4 need 124, more than 100, so they take two rows: 20 + 8 + 30 =
    // 58. Two of 48 need exactly 100 and stay together. Without a proposal nothing wraps and the
    // height is the tallest item's.
    const std::vector<Case> cases = {
        {"no items, finite proposal", {}, 100.0, {100, 0}},
        {"no items, no proposal", {}, std::nullopt, {0, 0}},
        {"one item wider than the proposal stays on row one", {{150, 20}}, 100.0, {100, 20}},
        {"no proposal: one row, no trailing spacing", {{30, 10}, {40, 25}, {20, 5}}, std::nullopt, {30 + 4 + 40 + 4 + 20, 25}},
        {"two rows of 20 and 30 with spacing 8", {{60, 20}, {60, 30}}, 100.0, {100, 58}},
        {"exact fit stays on the row", {{48, 20}, {48, 20}}, 100.0, {100, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // 4 is the gap between items in a row, 8 the gap between rows.
        EXPECT_EQ(flowMeasure(c.items, 4, 8, c.proposal), c.expected);
    }
}

TEST(FlowLayout, PlacesRowByRowInTheBounds) {
    // The bounds start at (10, 5) and are 100 wide, so the right edge is 110. Rows advance by
    // their tallest item plus 8: 5 + 20 + 8 = 33, then 33 + 30 + 8 = 71.
    const auto placed = flowPlace({{60, 20}, {30, 10}, {50, 30}, {200, 12}}, 4, 8, {10, 5, 100, 200});
    const std::vector<FlowPlacement> expected = {
        {10, 5, 60, 20},    // row 1
        {74, 5, 30, 10},    // fits: 74 + 30 = 104 <= 110
        {10, 33, 50, 30},   // wraps: 108 + 50 > 110
        {10, 71, 100, 12},  // wider than the bounds: its own row, proposed the bounds' width
    };
    EXPECT_EQ(placed, expected);
    // Measuring must agree with placing: the last row's bottom, 71 + 12, less the top at 5 gives
    // 78, which is also 20 + 8 + 30 + 8 + 12.
    EXPECT_EQ(flowMeasure({{60, 20}, {30, 10}, {50, 30}, {200, 12}}, 4, 8, 100.0).height, 71 + 12 - 5);
}

// The names the views of the library, editor panels and shell use (their symbol list).
const std::vector<std::string> kListedSymbols = {
    "arrow.down", "arrow.left.and.right", "arrow.left.arrow.right", "arrow.triangle.2.circlepath", "arrow.up", "camera.metering.spot",
    "chevron.left", "chevron.right", "circle.fill", "clock.arrow.trianglehead.counterclockwise.rotate.90", "cpu",
    "doc.on.doc", "ellipsis.circle", "exclamationmark.triangle.fill", "flag", "flag.fill", "folder", "info.circle",
    "keyboard", "link", "link.badge.plus", "lock.shield", "magnifyingglass", "photo", "photo.stack",
    "rectangle.grid.2x2", "rectangle.split.2x1", "sidebar.right", "slash.circle", "slider.horizontal.3", "sparkles",
    "square", "square.and.arrow.down", "square.and.arrow.up", "square.grid.2x2", "square.grid.3x3", "star", "star.fill", "tag",
    "triangle", "triangle.fill", "wand.and.stars", "xmark", "xmark.circle.fill"};

// Every symbol name written in the QML sources: `Symbol { name: "…" }` and `symbol: "…"`.
std::set<std::string> scannedSymbols() {
    std::set<std::string> names;
    // Finds a literal written directly after the colon. A name chosen by an expression is not
    // picked up here, so it has to stand in kListedSymbols to be checked. The "re" delimiter is
    // needed because the pattern itself contains a parenthesis followed by a quote, which would
    // end a plain raw string.
    const QRegularExpression symbolProperty(QString::fromLatin1(R"re(\bsymbol\s*:\s*"([^"]+)")re"));
    // Looks no further than the first closing brace after "Symbol {", so a name belonging to a
    // later item is not taken for this one's.
    const QRegularExpression symbolItem(QString::fromLatin1(R"re(\bSymbol\s*\{[^}]*?\bname\s*:\s*"([^"]+)")re"));
    QDirIterator files(QStringLiteral(QUORVEL_SOURCE_DIR "/src/views"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto* pattern : {&symbolProperty, &symbolItem}) {
            auto matches = pattern->globalMatch(text);
            while (matches.hasNext()) names.insert(matches.next().captured(1).toStdString());
        }
    }
    return names;
}

TEST(SymbolMap, EveryListedAndScannedNameHasAGlyphInTheFont) {
    // Qt substitutes another font when the family is missing, so a valid font proves little; the
    // family name is compared too, before glyphs are looked for.
    const QRawFont font = QRawFont::fromFont(QFont(QString::fromLatin1(SymbolMap::fontFamily), 24));
    ASSERT_TRUE(font.isValid());
    ASSERT_EQ(font.familyName(), QString::fromLatin1(SymbolMap::fontFamily)) << "the icon font is not installed";
    const auto scanned = scannedSymbols();
    // Three names expected in the sources show that the scan found and read files; an empty scan
    // would otherwise go unnoticed.
    for (const char* used : {"photo.stack", "slider.horizontal.3", "tag"}) EXPECT_TRUE(scanned.count(used)) << used;
    std::set<std::string> all(kListedSymbols.begin(), kListedSymbols.end());
    all.insert(scanned.begin(), scanned.end());
    for (const auto& name : all) {
        SCOPED_TRACE(name);
        const auto glyph = SymbolMap::glyph(name);
        ASSERT_TRUE(glyph.has_value()) << "no glyph mapped";
        EXPECT_TRUE(font.supportsCharacter(QChar(glyph->codepoint)));
    }
    EXPECT_EQ(kListedSymbols.size(), 44u);
    // A glyph the font only holds turned: the filled triangle points up.
    for (const auto& [name, rotation] : {std::pair{"triangle.fill", 270}, std::pair{"triangle", 0}, std::pair{"star", 0}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SymbolMap::glyph(name)->rotation, rotation);
        EXPECT_EQ(SymbolsSingleton().rotation(QString::fromLatin1(name)), rotation);
    }
    EXPECT_FALSE(SymbolMap::glyph("no.such.symbol"));
    EXPECT_TRUE(SymbolsSingleton().glyph(QStringLiteral("no.such.symbol")).isEmpty());
}

// One kit control per kind: outside the kit, no view builds its own menu entry, tooltip or
// progress bar (each would take the Basic style's colours under the kit's text), and none sets
// a menu entry's or tooltip's colours itself.
TEST(StyleKit, ViewsUseTheKitsMenuItemToolTipAndProgressBar) {
    struct Rule {
        const char* what;
        QRegularExpression pattern;
    };
    // The group before MenuItem, ToolTip and ProgressBar asks for a non-letter or the start of the
    // text, so "QuorvelMenuItem {" is not reported as a plain MenuItem. The last pattern searches
    // no further than the first closing brace.
    const Rule rules[] = {
        {"a plain MenuItem", QRegularExpression(QString::fromLatin1(R"re((^|[^A-Za-z])MenuItem\s*\{)re"))},
        {"a plain ToolTip or the attached one", QRegularExpression(QString::fromLatin1(R"re((^|[^A-Za-z])ToolTip(\s*\{|\.))re"))},
        {"a plain ProgressBar", QRegularExpression(QString::fromLatin1(R"re((^|[^A-Za-z])ProgressBar\s*\{)re"))},
        {"a menu entry's own colours", QRegularExpression(QString::fromLatin1(R"re(QuorvelMenuItem\s*\{[^}]*(background|palette)\b)re"))},
    };
    QDirIterator files(QStringLiteral(QUORVEL_SOURCE_DIR "/src/views"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/views/style/"))) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++scanned;
        const QString text = QString::fromUtf8(file.readAll());
        for (const Rule& rule : rules) {
            // match() returns the first hit, so a file with several is reported once per rule,
            // with the offset of the first.
            const QRegularExpressionMatch found = rule.pattern.match(text);
            EXPECT_FALSE(found.hasMatch()) << path.toStdString() << ": " << rule.what << " at offset "
                                           << found.capturedStart();
        }
    }
    // Without this, a wrong source folder would leave the loop empty and the test would pass
    // having checked nothing.
    EXPECT_GT(scanned, 50);
}

TEST(HoverCursor, PushesOncePerEntryAndPopsWhenLeftOrDestroyed) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        HoverCursor row;
        row.setCursorShape(Qt::PointingHandCursor);
        row.setHovered(true);
        row.setHovered(true);  // a repeated state pushes nothing
        EXPECT_EQ(CursorStack::depth(), 1);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        row.setHovered(false);
        // The second call must find nothing to pop; popping again could take away a cursor that
        // another item had pushed.
        row.setHovered(false);
        EXPECT_EQ(CursorStack::depth(), 0);
        // Left hovered on purpose: the destructor has to pop the entry, since no setHovered(false)
        // follows.
        row.setHovered(true);
    }  // destroyed while hovered
    EXPECT_EQ(CursorStack::depth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        HoverCursor plain;  // no cursor: the stack is left alone
        plain.setHovered(true);
        EXPECT_EQ(CursorStack::depth(), 0);
    }
    CursorStack::pop();  // popping an empty stack does nothing
    EXPECT_EQ(CursorStack::depth(), 0);
}

// The harness's fixture: thumbnails and missing originals only where asked, fields applied.
TEST(LibraryFixture, WritesThumbnailsAndOriginalsAsAsked) {
    for (const bool thumbnails : {true, false}) {
        SCOPED_TRACE(thumbnails ? "thumbnails" : "none");
        LibraryFixture fixture({.photos = 3,
                                .fields = [](int index, CatalogPhoto& photo) { photo.rating = index + 1; },
                                .thumbnails = thumbnails,
                                .originalMissing = [](int index) { return index == 1; }});
        ASSERT_EQ(fixture.photos().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const CatalogPhoto& photo = fixture.photos()[i];
            EXPECT_EQ(photo.rating, static_cast<int>(i) + 1);
            EXPECT_EQ(std::filesystem::exists(photo.path), i != 1) << photo.path;
            const auto thumbnail = fixture.libraryFolder() / "Thumbnails" / (photo.id.text() + ".jpg");
            // A QImage of a missing file is null and has size 0 x 0, so one comparison covers both
            // rounds: an 8 x 6 thumbnail, or no file.
            EXPECT_EQ(QImage(QString::fromStdString(thumbnail.string())).size(), thumbnails ? QSize(8, 6) : QSize(0, 0));
        }
    }
}

TEST(ModelFlag, RaisesOnlyTheNamedSheetFlag) {
    using Getter = bool (AppModel::*)() const;
    const std::vector<std::pair<const char*, Getter>> flags = {
        {"showCopySettings", &AppModel::showCopySettings}, {"showSync", &AppModel::showSync},
        {"showExport", &AppModel::showExport},             {"confirmRemove", &AppModel::confirmRemove},
        {"showHandoff", &AppModel::showHandoff},           {"showIPhoneSync", &AppModel::showIPhoneSync}};
    ViewHarness harness;
    for (const auto& [name, getter] : flags) {
        SCOPED_TRACE(name);
        (void)getter;
        // A fresh model each round, since nothing here lowers a flag again.
        auto model = harness.makeModel();
        int changes = 0;
        QObject::connect(model.get(), &AppModel::changed, [&] { ++changes; });
        EXPECT_TRUE(setModelFlag(*model, name));
        // other == name compares pointers, not characters; this works because both come from the
        // same entries of flags.
        for (const auto& [other, otherGetter] : flags) EXPECT_EQ(((*model).*otherGetter)(), other == name) << other;
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(setModelFlag(*model, name));  // already true: stays true
        for (const auto& [other, otherGetter] : flags) EXPECT_EQ(((*model).*otherGetter)(), other == name) << other;
    }
    auto model = harness.makeModel();
    const bool inspector = model->showInspector();
    // "showInspector" is a getter of the model but not one of the flags above, "ShowExport" shows
    // that case matters, and the empty name must match nothing.
    for (const char* notAFlag : {"showInspector", "autoSync", "ShowExport", ""}) {
        SCOPED_TRACE(notAFlag);
        EXPECT_FALSE(setModelFlag(*model, notAFlag));
    }
    EXPECT_EQ(model->showInspector(), inspector);
    for (const auto& [name, getter] : flags) EXPECT_FALSE(((*model).*getter)()) << name;
}

TEST(Fonts, TheKitsFamiliesAreInstalled) {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Inter", "DejaVu Sans Mono", "DejaVu Serif", "Material Icons"}) {
        SCOPED_TRACE(family);
        EXPECT_TRUE(families.contains(QString::fromLatin1(family)));
    }
    EXPECT_TRUE(QFontDatabase::isFixedPitch(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("DejaVu Serif")).contains(QStringLiteral("Italic")));
    // QFontInfo reports the font Qt really resolved, so a substitute for Inter would show here
    // under its own name.
    QFont inter(QStringLiteral("Inter"));
    inter.setPixelSize(12);
    EXPECT_EQ(QFontInfo(inter).family(), QStringLiteral("Inter"));
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
