/*
 * Supplies the settings window with texts and actions drawn from the model, the catalog, the
 * stored defaults and the shortcut table. Status texts are chosen by functions that take their
 * state as arguments, while thin getters pass in the current values. Model signals are forwarded
 * as refreshed, which tells QML to read the values again. Actions that change state kept here,
 * such as checkedMissing_ and cacheCleared_, emit refreshed themselves. Without a model, the
 * getters return neutral values and the actions do nothing.
 */
#include "views/shell/SettingsState.hpp"

#include <QFile>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "intelligence/OnDeviceIntelligence.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "views/controls/ThumbnailImage.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/style/AbbreviatedPath.hpp"

#include <QQmlEngine>

namespace quorvel {
namespace {

// Looks the text up by command id, so the cards show the same keys as the command table instead of
// a second copy of them.
QString keys(const char* command) { return AppCommands::shortcutText(QString::fromLatin1(command)); }

QString both(const char* first, const char* second) { return keys(first) + QStringLiteral(" / ") + keys(second); }

}  // namespace

SettingsState::SettingsState(QObject* parent) : QObject(parent) {}

QObject* SettingsState::model() const { return model_; }

void SettingsState::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Both handles are dropped before the switch; otherwise the old model would keep triggering
    // refreshes here after it was replaced.
    for (const auto& connection : connections_) disconnect(connection);
    model_ = appModel;
    if (appModel) {
        connections_[0] = connect(appModel, &AppModel::changed, this, &SettingsState::refreshed);
        connections_[1] = connect(appModel, &AppModel::missingCheckRunningChanged, this, &SettingsState::refreshed);
    }
    emit modelChanged();
    emit refreshed();
}

QString SettingsState::libraryPathFull() const {
    // decodeName turns the path's bytes into text using the file system's encoding. The temporary
    // string behind c_str() lives until the end of the full expression, long enough for the call.
    return model_ ? QFile::decodeName(model_->catalog().libraryURL().string().c_str()) : QString();
}

// For display only; revealLibrary() passes the full path, as a file manager does not expand a
// tilde.
QString SettingsState::libraryPath() const { return abbreviatingWithTilde(libraryPathFull()); }

// The order of the tests decides which text wins. A running check hides the earlier result, but
// only if a check was asked for here; then a count above zero wins over the "verified" text, which
// therefore appears only when nothing is missing. For example, a count of 1 gives "1 original
// currently offline", and 3 gives "3 originals currently offline". The flag in the result is true
// only for that missing-files text.
DetailText SettingsState::missingOriginalsDetail(std::size_t missing, bool checkedMissing, bool checkRunning) {
    if (checkedMissing && checkRunning) return {QStringLiteral("Checking originals on disk…"), false};
    if (missing > 0) {
        return {QStringLiteral("%1 original%2 currently offline or moved. Right-click a photo or folder to relink.")
                    .arg(missing)
                    .arg(missing == 1 ? QString() : QStringLiteral("s")),
                true};
    }
    if (checkedMissing) return {QStringLiteral("All catalog originals verified on disk."), false};
    return {QStringLiteral("Verify that referenced originals are available on disk."), false};
}

DetailText SettingsState::missing() const {
    // With no model there is no catalog to count from, so the count is zero and no check is
    // running.
    if (!model_) return missingOriginalsDetail(0, checkedMissing_, false);
    return missingOriginalsDetail(model_->catalog().missingIDs().size(), checkedMissing_,
                                  model_->missingCheckRunning());
}

DetailText SettingsState::cacheDetailText(bool cacheCleared) {
    if (cacheCleared) return {QStringLiteral("Cleared decoded preview cache."), true};
    return {QStringLiteral("Clears pre-decoded grid and loupe thumbnails from RAM."), false};
}

IntelligenceStatus SettingsState::intelligenceStatus(LanguageModelAvailability availability) {
    // Without a language model, written look descriptions are not applied; say so, and name
    // what still runs here.
    const QString local = QStringLiteral(
        "No on-device language model is available, so written look descriptions are not applied. Culling by "
        "sharpness and eye openness, Auto Film and local masks run on this computer.");
    // There is no default label, so a compiler can warn when a new enumerator is left out. The
    // unavailable case leaves the switch and shares the return after it, which also serves as the
    // result for any value outside the list.
    switch (availability) {
    case LanguageModelAvailability::available:
        return {QStringLiteral("On-Device Language Model Ready"),
                QStringLiteral("Natural-language develop edits and Smart Import scene curation use the on-device "
                               "language model.")};
    case LanguageModelAvailability::deviceNotEligible:
        return {QStringLiteral("On-Device Language Model Not Available"), local};
    case LanguageModelAvailability::notEnabled:
        return {QStringLiteral("The On-Device Language Model Is Turned Off"),
                QStringLiteral("Enable the on-device language model in System Settings to unlock generative look "
                               "suggestions. Local Vision culling and deterministic develop parsing remain fully "
                               "active.")};
    case LanguageModelAvailability::modelNotReady:
        return {QStringLiteral("On-Device Model Preparing"),
                QStringLiteral("The system is still preparing the on-device model. Quorvel automatically uses local "
                               "Vision and develop heuristics meanwhile.")};
    case LanguageModelAvailability::unavailable:
        break;
    }
    return {QStringLiteral("On-Device Language Model Not Available"), local};
}

IntelligenceStatus SettingsState::status() const {
    // Having no model is reported like a device that cannot run one: the "Not Available" title
    // with the text on what still works locally.
    if (!model_) return intelligenceStatus(LanguageModelAvailability::deviceNotEligible);
    return intelligenceStatus(model_->languageModel().availability());
}

bool SettingsState::statusAvailable() const {
    return model_ && OnDeviceIntelligence::isAvailable(model_->languageModel());
}

bool SettingsState::exportHDR() const {
    // A key that was never stored reads as off.
    return model_ && model_->defaults().getBool(kExportHDRKey).value_or(false);
}

void SettingsState::setExportHDR(bool on) {
    // Skips writes that change nothing, which also keeps a two-way QML binding from setting off
    // another refresh. Turning the option off when nothing is stored therefore writes no value,
    // since an unset key already reads as off.
    if (!model_ || exportHDR() == on) return;
    model_->defaults().setBool(kExportHDRKey, on);
    emit refreshed();
}

void SettingsState::checkNow() {
    if (!model_) return;
    model_->catalog().checkMissingOriginals();
    checkedMissing_ = true;
    // The flag is set after the check call, so a refresh forwarded from the model during that call
    // would still read the old value. This one makes the detail text pick up the new one.
    emit refreshed();
}

void SettingsState::clearCache() {
    if (!model_) return;
    // The cache is looked up through the model, so what gets cleared is the cache belonging to
    // this model.
    ThumbnailImage::cacheOf(*model_).clear();
    cacheCleared_ = true;
    emit refreshed();
}

void SettingsState::revealLibrary() {
    if (!model_) return;
    // The lookup goes through the QML engine that created this object, and when it yields no
    // desktop services the request is quietly dropped.
    if (DesktopServices* desktop = DesktopServices::of(qmlEngine(this))) desktop->revealFiles({libraryPathFull()});
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The looked-up key texts are fixed at that moment too; a shortcut changed later would not
// show up here.
const std::vector<ShortcutCard>& SettingsState::shortcutCards() {
    static const std::vector<ShortcutCard> cards = [] {
        // Descriptions are decoded as UTF-8 because some hold characters beyond ASCII, such as the
        // ellipsis in "Import Photos…".
        const auto row = [](QString key, const char* description) {
            return ShortcutRow{std::move(key), QString::fromUtf8(description)};
        };
        // Keys written as literals must be kept in step with their handlers by hand, whereas those
        // from keys() and both() follow the command table. A misspelled command id is still a
        // valid string, so the compiler will not catch it.
        return std::vector<ShortcutCard>{
            {QStringLiteral("WORKSPACES & VIEWS"),
             {row(QStringLiteral("G"), "Library Grid"), row(QStringLiteral("L"), "Loupe View"),
              row(QStringLiteral("C"), "2-Up Compare View"), row(QStringLiteral("N"), "Survey View"),
              row(QStringLiteral("E / D"), "Edit Enlarger"), row(keys("inspector"), "Show / Hide Inspector"),
              row(QStringLiteral("Esc"), "Exit Tool / Return to Grid")}},
            {QStringLiteral("CULLING & ORGANIZATION"),
             {row(QStringLiteral("P"), "Pick Flag"), row(QStringLiteral("X"), "Reject Flag"),
              row(QStringLiteral("U"), "Unflag"), row(QStringLiteral("0 – 5"), "Star Rating"),
              row(QStringLiteral("6 – 9"), "Color Labels (Red, Yellow, Green, Blue)"),
              row(both("selectAll", "selectNone"), "Select All / Select None"),
              row(keys("newCollection"), "New Collection from Selection"),
              row(keys("virtualCopy"), "Create Virtual Copy")}},
            {QStringLiteral("ENLARGER & EDIT TOOLS"),
             {row(QStringLiteral("\\"), "Cycle Before / After (Off, Toggle, Split, 2-Up)"),
              row(QStringLiteral("J"), "Toggle Shadow & Highlight Clipping Warnings"),
              row(QStringLiteral("R"), "Crop & Straighten (Return commits)"), row(QStringLiteral("M"), "Local Masks"),
              row(QStringLiteral("H"), "Heal / Spot Removal Brush"),
              row(QStringLiteral("[  /  ]"), "Decrease / Increase Heal Brush Size"),
              row(QStringLiteral("Z / Space"), "Toggle Fit & 100% Zoom"),
              row(both("zoomFit", "zoom100"), "Zoom to Fit / 100%"),
              row(QStringLiteral("Ctrl++ / ") + keys("zoomOut"), "Zoom In / Zoom Out")}},
            {QStringLiteral("RECIPES, IMPORT & EXPORT"),
             {row(keys("autoFilm"), "Auto Film"), row(both("copySettings", "pasteSettings"), "Copy / Paste Settings"),
              row(keys("syncSettings"), "Sync Settings across Selection"), row(keys("resetEdits"), "Reset Edits"),
              row(both("undo", "redo"), "Undo / Redo"), row(keys("importPhotos"), "Import Photos…"),
              row(keys("export"), "Export…"), row(keys("reveal"), "Reveal Original in File Manager")}},
        };
    }();
    return cards;
}

// Repacks the cards as nested lists and maps, which QML can read without the structs being
// registered as types. The map keys "title", "rows", "keys" and "description" are the names QML
// must use, so renaming one here breaks its readers without a compile error. Cards and rows keep
// the order of the table above.
QVariantList SettingsState::shortcutCardList() const {
    QVariantList list;
    for (const ShortcutCard& card : shortcutCards()) {
        QVariantList rows;
        for (const ShortcutRow& row : card.rows) {
            rows << QVariantMap{{QStringLiteral("keys"), row.keys}, {QStringLiteral("description"), row.description}};
        }
        list << QVariantMap{{QStringLiteral("title"), card.title}, {QStringLiteral("rows"), rows}};
    }
    return list;
}

}  // namespace quorvel
