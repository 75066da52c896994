/*
 * Turns a snapshot of the model into the strings and flags the HUD shows, and turns the HUD's
 * clicks into model calls. inputs() takes the snapshot, CanvasHUD::look() maps it to a finished
 * look, and the getters rebuild that look on each read, so there is no cache to refresh.
 * setModel() funnels the model's separate change signals into `changed`, which tells QML to read
 * the properties again. The actions emit nothing themselves: they write to the model, and its
 * signals bring the new look back.
 */
#include "views/editor/CanvasHUDLogic.hpp"

#include <QKeySequence>
#include <QVariantMap>

#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "platform/base/Rounding.hpp"
#include "views/shell/AppCommands.hpp"

namespace quorvel {

namespace CanvasHUD {

// A scale of 0.125 is 12.5 percent and gives "13%"; at fit the scale is not looked at.
std::string zoomLabel(bool zoomToFit, double zoomScale) {
    if (zoomToFit) return "Fit";
    // The test is on the product, so a finite scale that becomes infinite when multiplied by 100
    // is caught too.
    const double percent = zoomScale * 100;
    // Every writer stores a finite positive scale; a stray value still must not overflow.
    if (!std::isfinite(percent) || std::abs(percent) > 1e12) return "–%";
    return std::to_string(roundToInt64(percent)) + "%";
}

// The fields are menu title, symbol and short title, in that order. They point to string literals,
// which live as long as the program, so the struct can be copied and kept freely.
BeforeAfterTitles titles(BeforeAfterMode mode) {
    switch (mode) {
    case BeforeAfterMode::off: return {"Off", "rectangle", "B/A"};
    case BeforeAfterMode::toggle: return {"Before / After", "rectangle.on.rectangle", "Before"};
    case BeforeAfterMode::split: return {"Split View", "square.split.2x1", "Split"};
    case BeforeAfterMode::sideBySide: return {"Side by Side", "rectangle.split.2x1", "2-Up"};
    }
    // Reached only by a value outside the four modes. Leaving out a default case lets compilers
    // that warn about unhandled enumerators point at a newly added mode.
    return {"Off", "rectangle", "B/A"};
}

// A pure function of its inputs. The zoom accent follows the fit flag and not the scale, so an
// explicit 100 % is accented as well. The three tool flags compare the same field, so at most one
// is true.
CanvasHUDLook look(const CanvasHUDInputs& in) {
    CanvasHUDLook out;
    out.zoomLabel = zoomLabel(in.zoomToFit, in.zoomScale);
    out.zoomAccent = !in.zoomToFit;
    const BeforeAfterTitles t = titles(in.mode);
    out.modeSymbol = t.symbol;
    out.modeShortTitle = t.shortTitle;
    out.modeAccent = in.mode != BeforeAfterMode::off;
    out.clippingOn = in.shadows || in.highlights;
    out.clippingSymbol = out.clippingOn ? "triangle.fill" : "triangle";
    out.cropActive = in.tool == ActiveEditCanvasTool::crop;
    out.masksActive = in.tool == ActiveEditCanvasTool::masks;
    out.healActive = in.tool == ActiveEditCanvasTool::heal;
    out.lookBarOn = in.aiMode;
    return out;
}

// The order of the rows is a contract: the view gets them from zoomItems() and hands back only an
// index, which chooseZoomItem() looks up in a newly built copy of this list. `level` counts only
// for rows with the level action that are not separators; elsewhere it is a 0 that nobody reads.
std::vector<ZoomMenuItem> zoomMenuItems() {
    // The shortcut text is looked up by command name, so the menu shows what AppCommands reports
    // and not a second, hand-kept copy.
    const auto keys = [](const char* command) {
        return " (" + AppCommands::shortcutText(QString::fromLatin1(command)).toStdString() + ")";
    };
    return {
        {"Zoom to Fit" + keys("zoomFit"), ZoomAction::fit, 0, false},
        {"", ZoomAction::level, 0, true},
        {"50%", ZoomAction::level, 0.5, false},
        {"100%" + keys("zoom100"), ZoomAction::actualSize, 0, false},
        {"200%", ZoomAction::level, 2, false},
        {"400%", ZoomAction::level, 4, false},
    };
}

}  // namespace CanvasHUD

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The match is exact and case-sensitive. Any other name, "none" included, gives no tool, and
// toggleTool() then does nothing.
std::optional<ActiveEditCanvasTool> toolNamed(const QString& name) {
    const std::string raw = name.toStdString();
    if (raw == "crop") return ActiveEditCanvasTool::crop;
    if (raw == "masks") return ActiveEditCanvasTool::masks;
    if (raw == "heal") return ActiveEditCanvasTool::heal;
    return std::nullopt;
}

}  // namespace

CanvasHUDLogic::CanvasHUDLogic(QObject* parent) : QObject(parent) {}

QObject* CanvasHUDLogic::model() const { return model_; }

// Null when no model is set, when it has been destroyed (QPointer clears itself) or when the
// object is not an AppModel. Callers must check the result.
AppModel* CanvasHUDLogic::appModel() const { return qobject_cast<AppModel*>(model_.data()); }

// An object that is not an AppModel is still stored and returned by model(), but nothing is
// connected and the HUD shows its defaults.
void CanvasHUDLogic::setModel(QObject* model) {
    if (model == model_) return;
    if (model_) {
        if (AppModel* old = appModel()) {
            // This has to happen before model_ is reassigned, because appModel() reads model_. The
            // null signal and slot remove every connection from that sender to this object, so a
            // replaced model can no longer fire `changed`.
            disconnect(old->editState(), nullptr, this, nullptr);
            disconnect(old->histogramState(), nullptr, this, nullptr);
        }
    }
    model_ = model;
    if (AppModel* m = appModel()) {
        EditSessionState* edit = m->editState();
        // These are the edit session fields that inputs() reads. A field added there needs its
        // signal here too, or the HUD keeps showing the old value. The braced list deduces a
        // single type, so the signals must share class and signature; clippingChanged is therefore
        // connected separately.
        for (auto signal : {&EditSessionState::zoomToFitChanged, &EditSessionState::zoomScaleChanged,
                            &EditSessionState::beforeAfterModeChanged, &EditSessionState::canvasToolChanged,
                            &EditSessionState::aiModeChanged}) {
            connect(edit, signal, this, &CanvasHUDLogic::changed);
        }
        connect(m->histogramState(), &HistogramState::clippingChanged, this, &CanvasHUDLogic::changed);
    }
    emit modelChanged();
    // The derived properties notify through `changed` and not modelChanged, so a swap of models
    // must fire both.
    emit changed();
}

// Without a model the struct's defaults stand: fit, mode off, no tool, no warnings, so the label
// reads "Fit".
CanvasHUDInputs CanvasHUDLogic::inputs() const {
    CanvasHUDInputs in;
    const AppModel* m = appModel();
    if (!m) return in;
    const EditSessionState& edit = *m->editState();
    in.zoomToFit = edit.zoomToFit();
    in.zoomScale = edit.zoomScale();
    in.mode = edit.beforeAfterMode();
    in.shadows = m->histogramState()->clipping().shadows;
    in.highlights = m->histogramState()->clipping().highlights;
    in.tool = edit.canvasTool();
    in.aiMode = edit.aiMode();
    return in;
}

QString CanvasHUDLogic::zoomLabel() const { return text(look().zoomLabel); }
QString CanvasHUDLogic::beforeAfterMode() const { return text(std::string(rawValue(inputs().mode))); }
QString CanvasHUDLogic::modeSymbol() const { return text(look().modeSymbol); }
QString CanvasHUDLogic::modeShortTitle() const { return text(look().modeShortTitle); }
QString CanvasHUDLogic::clippingSymbol() const { return text(look().clippingSymbol); }

// `mode` carries the raw name that chooseBeforeAfter() parses back, so the menu can pass it on
// untouched.
QVariantList CanvasHUDLogic::beforeAfterItems() const {
    const BeforeAfterMode current = inputs().mode;
    QVariantList items;
    for (const BeforeAfterMode mode : allBeforeAfterModes()) {
        const BeforeAfterTitles t = CanvasHUD::titles(mode);
        items << QVariantMap{{QStringLiteral("mode"), text(std::string(rawValue(mode)))},
                             {QStringLiteral("title"), QString::fromUtf8(t.menuTitle)},
                             {QStringLiteral("symbol"), QString::fromUtf8(t.symbol)},
                             {QStringLiteral("checked"), mode == current}};
    }
    return items;
}

// Action and level are left out; a row's position is all that chooseZoomItem() needs.
QVariantList CanvasHUDLogic::zoomItems() const {
    QVariantList items;
    for (const CanvasHUD::ZoomMenuItem& item : CanvasHUD::zoomMenuItems()) {
        items << QVariantMap{{QStringLiteral("title"), text(item.title)},
                             {QStringLiteral("separator"), item.separator}};
    }
    return items;
}

QString CanvasHUDLogic::zoomHelp() { return QStringLiteral("Canvas zoom level (Z toggles Fit ↔ 100%)"); }
QString CanvasHUDLogic::beforeAfterHelp() { return QStringLiteral("Before / After comparison (\\ cycles modes)"); }
QString CanvasHUDLogic::clippingHelp() { return QStringLiteral("Toggle shadow & highlight clipping warnings (J)"); }
QString CanvasHUDLogic::cropHelp() { return QStringLiteral("Crop & Straighten (R)"); }
QString CanvasHUDLogic::masksHelp() { return QStringLiteral("Local Masks (M)"); }
QString CanvasHUDLogic::healHelp() { return QStringLiteral("Spot Heal Brush (H)"); }
QString CanvasHUDLogic::describeHelp() {
    // The HUD's own binding, not a menu command's.
    return QStringLiteral("On-device natural language look editor (") +
           AppCommands::shortcutText(QKeySequence(QStringLiteral("Ctrl+K"))) + QStringLiteral(")");
}

// NaN, infinity, zero and negative levels are dropped before either field is written, so a bad
// level does not even switch fit off.
void CanvasHUDLogic::setZoomLevel(double level) {
    AppModel* m = appModel();
    if (!m || !std::isfinite(level) || level <= 0) return;
    m->editState()->setZoomToFit(false);
    m->editState()->setZoomScale(level);
}

// Index 0 fits, 1 is the separator, 2 sets 0.5, 3 is actual size, and 4 and 5 set 2 and 4.
void CanvasHUDLogic::chooseZoomItem(int index) {
    AppModel* m = appModel();
    const auto items = CanvasHUD::zoomMenuItems();
    // The sign test must come before the cast to size_t below, which would turn -1 into a huge
    // index.
    if (!m || index < 0 || index >= static_cast<int>(items.size())) return;
    const CanvasHUD::ZoomMenuItem& item = items[static_cast<std::size_t>(index)];
    if (item.separator) return;
    switch (item.action) {
    case CanvasHUD::ZoomAction::fit: m->zoomToFit(); break;
    case CanvasHUD::ZoomAction::actualSize: m->zoomToActualSize(); break;
    case CanvasHUD::ZoomAction::level: setZoomLevel(item.level); break;
    }
}

void CanvasHUDLogic::cycleBeforeAfter() {
    if (AppModel* m = appModel()) m->cycleBeforeAfter();
}

// A name that matches no mode is ignored and the current mode stays.
void CanvasHUDLogic::chooseBeforeAfter(const QString& mode) {
    AppModel* m = appModel();
    const auto chosen = beforeAfterModeFromRaw(mode.toStdString());
    if (!m || !chosen) return;
    m->editState()->setBeforeAfterMode(*chosen);  // stores nothing when unchanged
}

void CanvasHUDLogic::toggleClipping() {
    if (AppModel* m = appModel()) m->toggleClippingWarnings();
}

void CanvasHUDLogic::toggleTool(const QString& tool) {
    AppModel* m = appModel();
    const auto chosen = toolNamed(tool);
    if (m && chosen) m->toggleCanvasTool(*chosen);
}

void CanvasHUDLogic::toggleLookBar() {
    if (AppModel* m = appModel()) m->editState()->setAiMode(!m->editState()->aiMode());
}

}  // namespace quorvel
