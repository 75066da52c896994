/*
 * Ties a tool's membership in the model's undocked set to the visibility of one window. Follow
 * enters the tool when tool, model and visible window are all present, and dock takes it out; a
 * flag records whether this object holds an entry. Each setter docks under the old values before
 * storing the new ones, then follows again.
 */
#include "views/panels/FloatingToolLogic.hpp"

#include "appmodel/AppModel.hpp"

namespace quorvel {

int FloatingToolLogic::idealHeight(EditTool tool) {
    switch (tool) {
        case EditTool::films: return 460;
        case EditTool::presets: return 300;
        case EditTool::light: return 210;
        case EditTool::color: return 210;
        case EditTool::hsl: return 260;
        case EditTool::curve: return 400;
        case EditTool::grade: return 260;
        case EditTool::masks: return 300;
        case EditTool::heal: return 220;
        case EditTool::effects: return 210;
        case EditTool::detail: return 210;
        case EditTool::depth: return 220;
        case EditTool::crop: return 260;
        case EditTool::versions: return 260;
    }
    return 260;
}

FloatingToolLogic::FloatingToolLogic(QObject* parent) : QObject(parent) {}

FloatingToolLogic::~FloatingToolLogic() { dock(); }

QString FloatingToolLogic::toolText() const {
    if (!tool_) return {};
    const std::string_view raw = rawValue(*tool_);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void FloatingToolLogic::setToolText(const QString& tool) {
    const auto parsed = editToolFromRaw(tool.toStdString());
    if (parsed == tool_) return;
    // Dock erases whatever tool is current, so it has to run before the assignment; afterwards it
    // would look for the new tool and leave the old one undocked. Unknown text parses to no tool.
    dock();
    tool_ = parsed;
    emit changed();
    follow();
}

QObject* FloatingToolLogic::modelObject() const { return model_.data(); }

void FloatingToolLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void FloatingToolLogic::setModel(AppModel* model) {
    if (model_ == model) return;
    dock();
    model_ = model;
    emit changed();
    follow();
}

void FloatingToolLogic::setWindow(QQuickWindow* window) {
    if (window_ == window) return;
    // The old window is disconnected first, so hiding or closing it later cannot dock a tool that
    // now belongs to another window.
    disconnect(visibleConnection_);
    disconnect(destroyedConnection_);
    dock();
    window_ = window;
    if (window) {
        visibleConnection_ = connect(window, &QWindow::visibleChanged, this, &FloatingToolLogic::follow);
        destroyedConnection_ = connect(window, &QObject::destroyed, this, &FloatingToolLogic::dock);
        // The frame is applied when the window is set, from the tool known by then, so the tool
        // needs to be set before the window.
        if (tool_) {
            window->setTitle(title());
            window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
            // No maximum height: the largest a window may be (Qt's own limit).
            window->setMaximumSize(QSize(kMaximumWidth, (1 << 24) - 1));
            window->resize(kWidth, idealHeight(*tool_));
        }
    }
    emit changed();
    follow();
}

QString FloatingToolLogic::title() const { return tool_ ? QString::fromStdString(quorvel::title(*tool_)) : QString(); }

void FloatingToolLogic::follow() {
    if (!tool_ || !model_) return;
    if (!window_ || !window_->isVisible()) {
        dock();
        return;
    }
    if (inserted_) return;
    // The flag is set before the model is written, so a nested call returns early. It is also set
    // when the model already lists the tool, so hiding the window docks it in that case too.
    inserted_ = true;
    if (model_->undocked().contains(*tool_)) return;
    EditToolSet undocked = model_->undocked();
    undocked.insert(*tool_);
    model_->setUndocked(std::move(undocked));
}

void FloatingToolLogic::dock() {
    if (!inserted_) return;
    // Cleared before the write for the same reason. If the tool has already left the set, clearing
    // the flag is all that happens.
    inserted_ = false;
    if (!tool_ || !model_ || !model_->undocked().contains(*tool_)) return;
    EditToolSet undocked = model_->undocked();
    undocked.erase(*tool_);
    model_->setUndocked(std::move(undocked));
}

}  // namespace quorvel
