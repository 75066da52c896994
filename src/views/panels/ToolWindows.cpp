/*
 * Links edit tools to the QML files that draw them, and passes open and close requests to a
 * registry object stored as a property on the QML engine. installPanels() enters the panel files
 * in ViewSlots. installToolWindows() has to run on the same engine before open() or close() can
 * reach anything; until then both do nothing.
 */
#include "views/panels/ToolWindows.hpp"

#include <QQmlEngine>

#include "views/shell/ViewSlots.hpp"

namespace quorvel {

namespace {

// Written by installToolWindows() and read by registry(); both must use the same key.
constexpr const char* kRegistryProperty = "quorvelToolWindows";

QUrl panelsFile(const char* name) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Panels/") + QString::fromLatin1(name));
}

}  // namespace

void installPanels() {
    ViewSlots::add(QStringLiteral("EditPanel"), panelsFile("EditPanel.qml"));
    ViewSlots::add(QStringLiteral("FloatingToolWindow"), panelsFile("FloatingToolWindow.qml"));
    ViewSlots::add(QStringLiteral("SyncSheet"), panelsFile("SyncSheet.qml"));
}

void installToolWindows(QQmlEngine& engine, QObject* registry) {
    // The property holds a plain pointer and takes no ownership, so the registry has to outlive
    // the requests sent to it.
    engine.setProperty(kRegistryProperty, QVariant::fromValue(registry));
}

ToolWindows::ToolWindows(QQmlEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}

// This is the factory form QML uses for singleton types; the object is created without a parent.
ToolWindows* ToolWindows::create(QQmlEngine* engine, QJSEngine*) { return new ToolWindows(engine); }

QObject* ToolWindows::registry() const {
    return engine_ ? engine_->property(kRegistryProperty).value<QObject*>() : nullptr;
}

QUrl ToolWindows::sectionSource(EditTool tool) {
    switch (tool) {
        case EditTool::light: return panelsFile("LightSection.qml");
        case EditTool::color: return panelsFile("ColorSection.qml");
        case EditTool::hsl: return panelsFile("HSLSection.qml");
        case EditTool::films: return panelsFile("FilmsSection.qml");
        case EditTool::masks: return panelsFile("MasksSection.qml");
        case EditTool::heal: return panelsFile("HealSection.qml");
        case EditTool::depth: return panelsFile("DepthSection.qml");
        case EditTool::crop: return panelsFile("CropSection.qml");
        case EditTool::curve: return panelsFile("CurveSection.qml");
        case EditTool::grade: return panelsFile("GradeSection.qml");
        case EditTool::effects: return panelsFile("EffectsSection.qml");
        case EditTool::detail: return panelsFile("DetailSection.qml");
        case EditTool::presets: return panelsFile("PresetsSection.qml");
        case EditTool::versions: return panelsFile("VersionsSection.qml");
        // A known tool without a section of its own still gets a file to show.
        default: return panelsFile("UnavailableSection.qml");
    }
}

QUrl ToolWindows::sectionSource(const QString& tool) const {
    const auto parsed = editToolFromRaw(tool.toStdString());
    // An unknown name gives an empty URL, unlike a known tool without a section, which gives the
    // unavailable one.
    return parsed ? sectionSource(*parsed) : QUrl();
}

void ToolWindows::open(const QString& tool) {
    // The method is found by name at run time, so the registry must offer an invokable openTool
    // taking one QString; renaming it there would still compile but stop windows from opening. The
    // same holds for closeTool below.
    if (QObject* target = registry()) QMetaObject::invokeMethod(target, "openTool", Q_ARG(QString, tool));
}

void ToolWindows::close(const QString& tool) {
    if (QObject* target = registry()) QMetaObject::invokeMethod(target, "closeTool", Q_ARG(QString, tool));
}

}  // namespace quorvel
