/*
 * Runs the develop sections from descriptors, each giving a tool's sliders, its test for edits and
 * its reset. setToolText() picks the descriptor, and refresh() turns it and the current recipe
 * into slider rows, plus band swatches for the HSL tool. An edit comes back through write() as a
 * row number, which indexes the sliders built by the last refresh(). Getters read a recipe;
 * setters change working copies, which are joined and given to the model as one whole recipe.
 */
#include "views/panels/AdjustmentSection.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/SyncGroup.hpp"
#include "views/panels/ActivePhoto.hpp"
#include "views/panels/DevelopSectionDescriptors.hpp"

namespace quorvel {

namespace {

// One count for all sections together, and a plain int, so it suits a single thread only.
int createdDelegates = 0;

using Adjustment = double LookAdjustments::*;

// A slider on one of the adjustments' plain fields.
AdjustmentSlider adjustmentSlider(const char* title, Adjustment field, std::vector<QColor> track = {}) {
    // The setter changes only the adjustments it is handed, never the recipe, so its caller must
    // store them with setResolvedAdjustments() afterwards or the edit is lost.
    AdjustmentSlider slider;
    slider.title = QString::fromUtf8(title);
    slider.get = [field](const LookRecipe& r) { return r.resolvedAdjustments().*field; };
    slider.set = [field](LookRecipe&, LookAdjustments& a, double v) { a.*field = v; };
    slider.track = std::move(track);
    return slider;
}

using BandArray = std::vector<double> HSLAdjustments::*;

// Element `band` of an array of the eight bands; a short array reads 0 there.
double bandValue(const std::vector<double>& values, std::size_t band) { return band < values.size() ? values[band] : 0; }

AdjustmentSlider bandSlider(QString title, BandArray array, std::size_t band, std::vector<QColor> track) {
    AdjustmentSlider slider;
    slider.title = std::move(title);
    slider.get = [array, band](const LookRecipe& r) { return bandValue(r.resolvedAdjustments().hsl.*array, band); };
    slider.set = [array, band](LookRecipe&, LookAdjustments& a, double v) {
        std::vector<double>& values = a.hsl.*array;
        // Grows a short array just far enough and fills the gap with zeros: writing band 5 into an
        // empty array leaves six elements, the first five 0. Values already there stay.
        if (values.size() <= band) values.resize(band + 1, 0);
        values[band] = v;
    };
    slider.track = std::move(track);
    return slider;
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)); }

// Clamps before the cast, since a negative int would turn into a huge index: -1 gives 0 and 9
// gives 7.
std::size_t bandIndex(int band) { return static_cast<std::size_t>(std::clamp(band, 0, 7)); }

// The sliders and the reset both list the section's four values, so a slider added to one must be
// added to the other, or resetting would leave its value behind.
const AdjustmentDescriptor kLight{
    EditTool::light,
    [](int) {
        AdjustmentSlider exposure;
        exposure.title = QStringLiteral("Exposure");
        exposure.get = [](const LookRecipe& r) { return r.exposure; };
        // Exposure is a field of the recipe itself, unlike its neighbours, which is why setters
        // and resets receive both the recipe and the adjustments.
        exposure.set = [](LookRecipe& r, LookAdjustments&, double v) { r.exposure = v; };
        exposure.lower = -2;
        exposure.upper = 2;
        exposure.format = QStringLiteral("ev");
        return std::vector<AdjustmentSlider>{exposure, adjustmentSlider("Contrast", &LookAdjustments::contrast),
                                             adjustmentSlider("Highlights", &LookAdjustments::highlights),
                                             adjustmentSlider("Shadows", &LookAdjustments::shadows)};
    },
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::light, r); },
    [](LookRecipe& r, LookAdjustments& a) {
        r.exposure = 0;
        a.contrast = 0;
        a.highlights = 0;
        a.shadows = 0;
    },
};

const AdjustmentDescriptor kColor{
    EditTool::color,
    [](int) {
        return std::vector<AdjustmentSlider>{
            adjustmentSlider("Temp", &LookAdjustments::temperature, {rgb(0.35, 0.55, 1.0), rgb(1.0, 0.78, 0.3)}),
            adjustmentSlider("Tint", &LookAdjustments::tint, {rgb(0.35, 0.85, 0.4), rgb(0.9, 0.35, 0.85)}),
            adjustmentSlider("Vibrance", &LookAdjustments::vibrance),
            adjustmentSlider("Saturation", &LookAdjustments::saturation)};
    },
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::color, r); },
    [](LookRecipe&, LookAdjustments& a) {
        a.temperature = 0;
        a.tint = 0;
        a.vibrance = 0;
        a.saturation = 0;
    },
};

// The sliders act on one band at a time, and the getters and setters capture its index, so they
// have to be built again when the band changes.
const AdjustmentDescriptor kHSL{
    EditTool::hsl,
    [](int band) {
        const std::size_t i = bandIndex(band);
        const BandInfo& info = colorBands()[i];
        // The hue track reaches 30 degrees to either side of the band: Red at 0 runs from 330 to
        // 30, Green at 120 from 90 to 150.
        const double h = info.hue;
        return std::vector<AdjustmentSlider>{
            bandSlider(QString::fromUtf8(info.title) + QStringLiteral(" hue"), &HSLAdjustments::hue, i,
                       {hueColor(h - 30 + 360, 0.75, 0.95), hueColor(h + 30, 0.75, 0.95)}),
            bandSlider(QStringLiteral("Saturation"), &HSLAdjustments::saturation, i,
                       {rgb(0.55, 0.55, 0.55), hueColor(h, 0.75, 0.95)}),
            bandSlider(QStringLiteral("Luminance"), &HSLAdjustments::luminance, i,
                       {hueColor(h, 0.8, 0.35), hueColor(h, 0.35, 1.0)})};
    },
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::hsl, r); },
    [](LookRecipe&, LookAdjustments& a) {
        // Replaces the three arrays whole, so resetting clears every band and not just the
        // selected one.
        a.hsl.hue = HSLAdjustments::zeroBands();
        a.hsl.saturation = HSLAdjustments::zeroBands();
        a.hsl.luminance = HSLAdjustments::zeroBands();
    },
};

QVariantList colorList(const std::vector<QColor>& colors) {
    QVariantList list;
    for (const QColor& c : colors) list.append(c);
    return list;
}

}  // namespace

// Gives null for a tool without a slider section. The descriptors here have static lifetime, so
// callers may keep the pointer, and setToolText() compares addresses to tell whether the tool
// changed.
const AdjustmentDescriptor* adjustmentDescriptor(EditTool tool) {
    switch (tool) {
        case EditTool::light: return &kLight;
        case EditTool::color: return &kColor;
        case EditTool::hsl: return &kHSL;
        case EditTool::curve: return &curveDescriptor();
        case EditTool::grade: return &gradeDescriptor();
        case EditTool::effects: return &effectsDescriptor();
        case EditTool::detail: return &detailDescriptor();
        default: return nullptr;
    }
}

// Starts from the photo in the catalog, not from a section's rows, and does nothing without an
// active photo. All of `change` reaches the model in a single setRecipe().
void resetSection(AppModel& model, const std::function<void(LookRecipe&, LookAdjustments&)>& change) {
    const std::optional<CatalogPhoto> photo = model.catalog().photo(model.activeID());
    if (!photo) return;
    LookRecipe recipe = photo->recipe;
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    change(recipe, adjustments);
    // Must follow `change`, which edited a separate copy of the adjustments; stored earlier, the
    // recipe would keep the old values.
    setResolvedAdjustments(recipe, std::move(adjustments));
    model.setRecipe(recipe);
}

// Accepts any finite angle. fmod keeps the sign, so -30 stays -30 and the added 360 makes it 330,
// while 390 becomes 30. QColor needs the hue as a fraction from 0 to 1, hence the division.
QColor hueColor(double hue, double saturation, double brightness) {
    double wrapped = std::fmod(hue, 360.0);
    if (wrapped < 0) wrapped += 360;
    return QColor::fromHsvF(static_cast<float>(wrapped / 360), static_cast<float>(saturation),
                            static_cast<float>(brightness));
}

// A band's position here is its index in the hue, saturation and luminance arrays, so reordering
// the entries would attach stored values to other colours. The clamps to 0 through 7 rely on there
// being eight.
const std::vector<BandInfo>& colorBands() {
    static const std::vector<BandInfo> bands{{"Red", 0},   {"Orange", 30}, {"Yellow", 60},  {"Green", 120},
                                             {"Aqua", 180}, {"Blue", 230},  {"Purple", 275}, {"Magenta", 320}};
    return bands;
}

// The names are the keys that refresh() puts into each map, so both places change together.
AdjustmentSection::AdjustmentSection(QObject* parent)
    : PanelLogic(parent),
      rows_({"title", "value", "lower", "upper", "format", "reset", "track", "enabled"}),
      bands_({"title", "color", "selected", "changed"}) {}

AdjustmentSection::~AdjustmentSection() = default;

QString AdjustmentSection::toolText() const {
    if (!descriptor_) return {};
    const std::string_view raw = rawValue(descriptor_->tool);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Text that names no tool, or a tool without sliders, gives a null descriptor, and refresh() then
// empties the rows. toolChanged() goes out first, so its handlers still see the rows of the
// previous tool.
void AdjustmentSection::setToolText(const QString& tool) {
    const auto parsed = editToolFromRaw(tool.toStdString());
    const AdjustmentDescriptor* descriptor = parsed ? adjustmentDescriptor(*parsed) : nullptr;
    if (descriptor == descriptor_) return;
    descriptor_ = descriptor;
    emit toolChanged();
    refresh();
}

void AdjustmentSection::inputReplaced(Input input) {
    emit toolChanged();
    // The rows read only the photo.
    if (input == Input::activePhoto) refresh();
}

void AdjustmentSection::setBand(int band) {
    // Clamping before the comparison means that asking for 12 while band 7 is selected changes
    // nothing and sends no signal.
    band = std::clamp(band, 0, 7);
    if (band == band_) return;
    band_ = band;
    emit bandChanged();
    refresh();
}

// Ignores a row outside the current sliders, or any write without a photo. The edit starts from
// the whole current recipe, so values of other sections pass through unchanged. Both copies are
// needed because the setter may change either one, and they are joined only after it has run.
void AdjustmentSection::write(int row, double value) {
    if (!model() || !activePhoto() || !activePhoto()->present() || row < 0 || row >= static_cast<int>(sliders_.size()))
        return;
    LookRecipe recipe = activePhoto()->recipe();
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    sliders_[static_cast<std::size_t>(row)].set(recipe, adjustments, value);
    setResolvedAdjustments(recipe, std::move(adjustments));
    model()->setRecipe(recipe);
}

void AdjustmentSection::reset() {
    if (model() && descriptor_) resetSection(*model(), descriptor_->reset);
}

void AdjustmentSection::noteDelegateCreated() { ++createdDelegates; }

int AdjustmentSection::delegatesCreated() { return createdDelegates; }

// Rebuilds everything from the current recipe, with sliders_ replaced before the rows so that row
// numbers and setters agree. Without a descriptor the rows and bands become empty and the section
// counts as unmodified.
void AdjustmentSection::refresh() {
    const LookRecipe current = recipe();
    sliders_ = descriptor_ ? descriptor_->sliders(band_) : std::vector<AdjustmentSlider>{};
    QList<QVariantMap> rows;
    // Where a slider has a function for its reset value, track or enabled state, that result,
    // computed from the recipe, takes the place of the fixed value; a slider without enabledIn is
    // enabled.
    for (const AdjustmentSlider& s : sliders_) {
        rows.append({{QStringLiteral("title"), s.title},
                     {QStringLiteral("value"), s.get(current)},
                     {QStringLiteral("lower"), s.lower},
                     {QStringLiteral("upper"), s.upper},
                     {QStringLiteral("format"), s.format},
                     {QStringLiteral("reset"), s.resetIn ? s.resetIn(current) : s.reset},
                     {QStringLiteral("track"), colorList(s.trackIn ? s.trackIn(current) : s.track)},
                     {QStringLiteral("enabled"), s.enabledIn ? s.enabledIn(current) : true}});
    }
    rows_.update(std::move(rows));

    QList<QVariantMap> bands;
    if (descriptor_ && descriptor_->tool == EditTool::hsl) {
        // Binding a reference to the member keeps the whole object alive for this block if
        // resolvedAdjustments() returns it by value.
        const HSLAdjustments& hsl = current.resolvedAdjustments().hsl;
        for (std::size_t i = 0; i < colorBands().size(); ++i) {
            // A single nonzero value among the three marks the band, and an array too short to
            // reach it counts as 0.
            const bool changed = bandValue(hsl.hue, i) != 0 || bandValue(hsl.saturation, i) != 0 || bandValue(hsl.luminance, i) != 0;
            bands.append({{QStringLiteral("title"), QString::fromUtf8(colorBands()[i].title)},
                          {QStringLiteral("color"), hueColor(colorBands()[i].hue, 0.75, 0.95)},
                          {QStringLiteral("selected"), static_cast<int>(i) == band_},
                          {QStringLiteral("changed"), changed}});
        }
    }
    bands_.update(std::move(bands));

    emit valuesChanged();

    const bool modified = descriptor_ && descriptor_->isModified(current);
    // Signals only when the state flips, unlike valuesChanged() above, so dragging a slider that
    // is already off zero does not announce it again.
    if (modified != modified_) {
        modified_ = modified;
        emit modifiedChanged();
    }
}

}  // namespace quorvel
