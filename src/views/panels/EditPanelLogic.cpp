/*
 * Turns the model's state and the shown photo into what the inspector displays, and turns menu
 * picks into model calls. Model changes arrive at refresh, which rebuilds the docked list and then
 * announces; canvas tool changes take a separate path that opens a section and asks the view to
 * reveal it. The getters compute from current state on each call. The menu expects menuOpened
 * before choose, because choose does nothing without a remembered photo.
 */
#include "views/panels/EditPanelLogic.hpp"

#include <QVariantMap>

#include <algorithm>
#include <optional>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/panels/ActivePhoto.hpp"
#include "views/panels/PanelExpansion.hpp"

namespace quorvel {

namespace {

// These texts are also the entries' identifiers: menuEntries hands them out, and isEnabled and
// choose compare against them, so a new entry has to be added in all three places.
const QString kCopy = QStringLiteral("Copy Settings…");
const QString kPaste = QStringLiteral("Paste Settings");
const QString kSync = QStringLiteral("Sync Settings…");
const QString kAutoFilm = QStringLiteral("Auto Film");
const QString kVirtualCopy = QStringLiteral("Create Virtual Copy");
const QString kResetAll = QStringLiteral("Reset All Edits");

}  // namespace

EditPanelLogic::EditPanelLogic(QObject* parent) : PanelLogic(parent) {}

EditPanelLogic::~EditPanelLogic() = default;

std::vector<QMetaObject::Connection> EditPanelLogic::watchModel(AppModel& model) {
    return {connect(&model, &AppModel::changed, this, &EditPanelLogic::refresh),
            connect(model.editState(), &EditSessionState::canvasToolChanged, this, &EditPanelLogic::canvasToolChanged)};
}

QObject* EditPanelLogic::expansionObject() const { return expansion_; }

void EditPanelLogic::setExpansionObject(QObject* expansion) {
    // An object of another type casts to null and so clears the expansion, just as passing null
    // does.
    auto* panels = qobject_cast<PanelExpansion*>(expansion);
    if (panels == expansion_) return;
    expansion_ = panels;
    emit changed();
}

void EditPanelLogic::canvasToolChanged() {
    if (!model()) return;
    std::optional<EditTool> tool;
    switch (model()->editState()->canvasTool()) {
        case ActiveEditCanvasTool::masks: tool = EditTool::masks; break;
        case ActiveEditCanvasTool::heal: tool = EditTool::heal; break;
        default: break;
    }
    // A floating section is already in its own window; a tool not in the inspector has no
    // section to show.
    if (!tool || std::find(docked_.tools().begin(), docked_.tools().end(), *tool) == docked_.tools().end()) return;
    // The section is opened before the signal goes out, so a view that scrolls in response finds
    // it already marked expanded.
    if (expansion_ && !expansion_->expanded(*tool)) expansion_->setExpanded(*tool, true);
    emit revealTool(QString::fromUtf8(rawValue(*tool).data(), static_cast<qsizetype>(rawValue(*tool).size())));
}

double EditPanelLogic::scrollTarget(double sectionTop, double contentHeight, double viewHeight) {
    constexpr double margin = 6;
    // Content shorter than the view gives an end of 0, which also keeps the clamp's bounds in
    // order. With content 1000 and view 600 the end is 400: a section at 500 wants 494 and gets
    // 400, one at 200 gets 194, and one at 3 gets 0.
    const double end = std::max(0.0, contentHeight - viewHeight);
    return std::clamp(sectionTop - margin, 0.0, end);
}

bool EditPanelLogic::hasPhoto() const { return activePhoto() && activePhoto()->present(); }

QString EditPanelLogic::infoLine() const {
    if (!hasPhoto()) return {};
    const CatalogPhoto& photo = *activePhoto()->photo();
    const std::string summary = photo.info.exposureSummary();
    // A photo without exposure data shows its file name, so the line is not left blank.
    return QString::fromStdString(summary.empty() ? photo.filename : summary);
}

bool EditPanelLogic::showsAutoSync() const { return model() && model()->targetCount() >= 2; }

bool EditPanelLogic::autoSync() const { return model() && model()->autoSync(); }

void EditPanelLogic::setAutoSync(bool on) {
    if (model() && model()->autoSync() != on) model()->setAutoSync(on);
}

QString EditPanelLogic::autoSyncLabel() const {
    const QString count = QString::number(model() ? model()->targetCount() : 0);
    // With three targets this reads "Auto Sync to 3 selected" while off and "Auto Sync on · 3
    // selected" while on.
    return (autoSync() ? QStringLiteral("Auto Sync on · ") : QStringLiteral("Auto Sync to ")) + count +
           QStringLiteral(" selected");
}

bool EditPanelLogic::hasImportCard() const { return hasPhoto() && activePhoto()->photo()->importAnalysis.has_value(); }

QString EditPanelLogic::importCardTitle() const {
    if (!hasImportCard()) return {};
    const std::string& id = activePhoto()->photo()->importAnalysis->presetID;
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id);
    // An analysis may name a preset that the lookup does not find; the title then shows the raw
    // id.
    return QStringLiteral("Smart Import · ") + QString::fromStdString(preset ? preset->name : id);
}

QString EditPanelLogic::importSummary() const {
    return hasImportCard() ? QString::fromStdString(activePhoto()->photo()->importAnalysis->summary) : QString();
}

bool EditPanelLogic::importHasPeople() const {
    return hasImportCard() && activePhoto()->photo()->importAnalysis->hasPeople;
}

bool EditPanelLogic::isEnabled(const QString& entry) const {
    if (entry == kPaste) return model() && model()->clipboard().has_value();
    if (entry == kSync) return model() && model()->targetCount() >= 2;
    // The remaining entries are enabled by their text alone, even without a photo; choose adds the
    // photo checks. The empty text of a divider matches none of them.
    return entry == kCopy || entry == kAutoFilm || entry == kVirtualCopy || entry == kResetAll;
}

QVariantList EditPanelLogic::menuEntries() const {
    QVariantList entries;
    // The empty strings are the dividers.
    for (const QString& text : {kCopy, kPaste, kSync, QString(), kAutoFilm, kVirtualCopy, QString(), kResetAll}) {
        entries.append(QVariantMap{{QStringLiteral("text"), text},
                                   {QStringLiteral("enabled"), !text.isEmpty() && isEnabled(text)},
                                   {QStringLiteral("destructive"), text == kResetAll}});
    }
    return entries;
}

void EditPanelLogic::menuOpened() {
    // Clearing first matters when no photo is shown: otherwise choose would still hold the photo
    // of an earlier menu.
    menuPhoto_.reset();
    if (hasPhoto()) menuPhoto_ = activePhoto()->photo()->id;
}

void EditPanelLogic::choose(const QString& entry) {
    // The enabled state is tested again here, since the clipboard or the selection can change
    // while the menu is open.
    if (!model() || !menuPhoto_ || !isEnabled(entry)) return;
    // The menu's photo must still be the one shown.
    const Uuid id = *menuPhoto_;
    if (model()->activeID() != id || !model()->catalog().photo(id)) return;
    if (entry == kCopy) {
        model()->setShowCopySettings(true);
    } else if (entry == kPaste) {
        // Paste writes to all current targets, whereas Auto Film and Reset All below are given the
        // menu's photo alone.
        if (const auto& clipboard = model()->clipboard()) model()->pasteSettings(*clipboard, model()->targetIDs());
    } else if (entry == kSync) {
        model()->setShowSync(true);
    } else if (entry == kAutoFilm) {
        model()->autoChooseFilms(std::vector<Uuid>{id});
    } else if (entry == kVirtualCopy) {
        model()->createVirtualCopy();
    } else if (entry == kResetAll) {
        model()->resetRecipes({id});
    }
}

void EditPanelLogic::refresh() {
    EditToolList docked;
    if (model()) {
        for (EditTool tool : model()->toolOrder())
            if (!model()->undocked().contains(tool)) docked.push_back(tool);
    }
    // The rows are updated before announcing because allUndocked reads their count. Without a
    // model the list is empty, so allUndocked is true.
    docked_.update(docked);
    announce();
}

}  // namespace quorvel
