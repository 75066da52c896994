/*
 * Holds the state of one section's header and derives its texts, icons and menu from it on demand.
 * Each setter returns early on an equal value and otherwise calls announce, which makes bindings
 * read everything again. Clicks and menu entries do not change the expanded state here: they write
 * to PanelExpansion, directly or through the broadcast, and its expansionChanged comes back to
 * announce.
 */
#include "views/panels/PanelSectionLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "views/controls/PanelsBroadcast.hpp"
#include "views/panels/PanelExpansion.hpp"

namespace quorvel {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

const QString kPopOut = QStringLiteral("Pop Out");
const QString kMoveUp = QStringLiteral("Move Up");
const QString kMoveDown = QStringLiteral("Move Down");
const QString kExpandAll = QStringLiteral("Expand All Sections");
const QString kCollapseAll = QStringLiteral("Collapse All Sections");
const QString kResetOrder = QStringLiteral("Reset Panel Order");
const QString kDock = QStringLiteral("Dock in Panel");

}  // namespace

// Connected for the object's whole life, even before a tool is set; broadcastReceived sorts out
// the sections that must not react.
PanelSectionLogic::PanelSectionLogic(QObject* parent) : PanelLogic(parent) {
    connect(&PanelsBroadcast::shared(), &PanelsBroadcast::setAllPanelsExpanded, this,
            &PanelSectionLogic::broadcastReceived);
}

PanelSectionLogic::~PanelSectionLogic() = default;

void PanelSectionLogic::setTool(EditTool tool) {
    if (tool_ == tool) return;
    tool_ = tool;
    announce();
}

QString PanelSectionLogic::toolText() const { return tool_ ? text(rawValue(*tool_)) : QString(); }

// Unknown text parses to no tool, so it clears the current one. A second unknown text then equals
// the empty tool_ and announces nothing.
void PanelSectionLogic::setToolText(const QString& tool) {
    const auto parsed = editToolFromRaw(tool.toStdString());
    if (parsed == tool_) return;
    tool_ = parsed;
    announce();
}

void PanelSectionLogic::setFloating(bool floating) {
    if (floating_ == floating) return;
    floating_ = floating;
    announce();
}

void PanelSectionLogic::setModified(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    announce();
}

void PanelSectionLogic::setBadge(const QVariant& badge) {
    if (badge_ == badge) return;
    badge_ = badge;
    announce();
}

void PanelSectionLogic::setHasReset(bool hasReset) {
    if (hasReset_ == hasReset) return;
    hasReset_ = hasReset;
    announce();
}

QObject* PanelSectionLogic::expansionObject() const { return expansion_.data(); }

void PanelSectionLogic::setExpansionObject(QObject* expansion) {
    setExpansion(qobject_cast<PanelExpansion*>(expansion));
}

// Every section that shares this PanelExpansion announces on any stored change, also when another
// tool's key was written.
void PanelSectionLogic::setExpansion(PanelExpansion* expansion) {
    if (expansion_ == expansion) return;
    disconnect(expansionConnection_);
    expansion_ = expansion;
    if (expansion)
        expansionConnection_ =
            connect(expansion, &PanelExpansion::expansionChanged, this, &PanelSectionLogic::announce);
    announce();
}

// The qualifier is needed: inside the class, title names this method and hides the free function.
QString PanelSectionLogic::title() const { return tool_ ? QString::fromStdString(quorvel::title(*tool_)) : QString(); }

QString PanelSectionLogic::icon() const { return tool_ ? text(quorvel::icon(*tool_)) : QString(); }

// Floating plays no part here; contentShown adds it. Without an expansion object the tool's
// default still shows.
bool PanelSectionLogic::expanded() const {
    if (!tool_) return false;
    return expansion_ ? expansion_->expanded(*tool_) : PanelExpansion::defaultExpanded(*tool_);
}

QString PanelSectionLogic::chevronIcon() const {
    return expanded() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

// QML's undefined arrives as an invalid variant and its null as a null one. A number 0 is neither,
// so it becomes "0" and shows as a badge.
QString PanelSectionLogic::badgeText() const {
    if (!badge_.isValid() || badge_.isNull()) return {};
    return badge_.toString();
}

QString PanelSectionLogic::resetHelp() const { return QStringLiteral("Reset ") + title(); }

QString PanelSectionLogic::popOutIcon() const {
    return floating_ ? QStringLiteral("rectangle.portrait.and.arrow.forward") : QStringLiteral("macwindow.badge.plus");
}

QString PanelSectionLogic::popOutHelp() const {
    return floating_ ? QStringLiteral("Dock back in inspector") : QStringLiteral("Pop out into floating window");
}

// Only floating_ changes this list, so most announcements leave menuChanged silent. The first one
// emits it, because lastMenu_ starts empty.
QStringList PanelSectionLogic::menuEntries() const {
    if (floating_) return {kDock};
    return {kPopOut, kMoveUp, kMoveDown, QString(), kExpandAll, kCollapseAll, QString(), kResetOrder};
}

void PanelSectionLogic::headerClicked(bool altHeld) {
    if (floating_ || !tool_) return;
    // Taken from this section before posting, so all sections get one target: Alt-clicking a
    // closed section opens the closed ones and leaves open ones open.
    const bool next = !expanded();
    if (altHeld) {
        // The broadcast reaches this section too.
        PanelsBroadcast::shared().post(next);
        return;
    }
    // Without an expansion object there is nowhere to keep the value, and a plain click does
    // nothing.
    if (expansion_) expansion_->setExpanded(*tool_, next);
}

void PanelSectionLogic::windowButtonClicked() {
    if (!tool_) return;
    if (floating_)
        emit dockRequested(toolText());
    else
        emit popOutRequested(toolText());
}

void PanelSectionLogic::choose(const QString& entry) {
    // The divider's empty text is itself in the list, so contains alone would let it through.
    // While floating, the list holds only the dock entry, which turns away the others.
    if (!tool_ || entry.isEmpty() || !menuEntries().contains(entry)) return;
    if (entry == kDock) {
        emit dockRequested(toolText());
    } else if (entry == kPopOut) {
        emit popOutRequested(toolText());
    } else if (entry == kMoveUp || entry == kMoveDown) {
        // Up is a step of -1 in the tool order, down a step of 1.
        if (model()) model()->moveTool(*tool_, entry == kMoveUp ? -1 : 1);
    } else if (entry == kExpandAll || entry == kCollapseAll) {
        PanelsBroadcast::shared().post(entry == kExpandAll);
    } else if (entry == kResetOrder) {
        if (model()) model()->resetToolOrder();
    }
}

// Sets the value instead of toggling it, so sections that differed before end up alike.
void PanelSectionLogic::broadcastReceived(bool expand) {
    if (floating_ || !tool_ || !expansion_) return;
    expansion_->setExpanded(*tool_, expand);
}

}  // namespace quorvel
