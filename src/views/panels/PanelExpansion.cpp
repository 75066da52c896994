/*
 * Maps each tool to a Boolean in the user defaults and tells QML when one is written. Both the
 * typed calls and the text calls end in the same read and write, and reading never stores
 * anything.
 */
#include "views/panels/PanelExpansion.hpp"

#include <QQmlEngine>

#include "appmodel/AppModel.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "views/style/ViewEnvironment.hpp"

namespace quorvel {

PanelExpansion::PanelExpansion(UserDefaults* defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

PanelExpansion* PanelExpansion::create(QQmlEngine* engine, QJSEngine*) {
    AppModel* model = viewModel(*engine);
    return new PanelExpansion(model ? &model->defaults() : nullptr);
}

std::string PanelExpansion::key(EditTool tool) { return "panel.v2." + std::string(rawValue(tool)); }

bool PanelExpansion::defaultExpanded(EditTool tool) { return tool == EditTool::films || tool == EditTool::light; }

bool PanelExpansion::read(const UserDefaults& defaults, EditTool tool) {
    // Text stored as "yes" for Light therefore reads true, Light's default, without reaching
    // getBool. A launch argument skips this test and is left to getBool.
    const std::string name = key(tool);
    // Stored text is not a Boolean, whatever it says; launch arguments are always text.
    if (!defaults.arguments().value(name) && defaults.getString(name)) return defaultExpanded(tool);
    return defaults.getBool(name).value_or(defaultExpanded(tool));
}

bool PanelExpansion::expanded(EditTool tool) const {
    return defaults_ ? read(*defaults_, tool) : defaultExpanded(tool);
}

void PanelExpansion::setExpanded(EditTool tool, bool open) {
    if (!defaults_) return;
    defaults_->setBool(key(tool), open);
    // Raised before the signal, so a binding that re-evaluates on it already sees the new number.
    ++revision_;
    emit expansionChanged();
}

bool PanelExpansion::isExpanded(const QString& tool) const {
    const auto parsed = editToolFromRaw(tool.toStdString());
    // Unknown text gives an empty optional, and the && stops before it is dereferenced.
    return parsed && expanded(*parsed);
}

void PanelExpansion::setExpanded(const QString& tool, bool open) {
    if (const auto parsed = editToolFromRaw(tool.toStdString())) setExpanded(*parsed, open);
}

}  // namespace quorvel
