/*
 * Lets a QML item set a flag that the items below it inherit. Reading walks up the parents to the
 * nearest object holding its own value; setting or unsetting one, or moving its owner, signals
 * every attached object found below so that bindings read again. No inherited value is cached.
 */
#include "views/controls/FloatingTool.hpp"

#include <QQuickItem>
#include <QtQml/qqml.h>

namespace quorvel {

namespace {

QObject* parentOf(QObject* object) {
    // The visual parent comes first; the QObject parent serves non-items and items without one.
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        if (QQuickItem* parent = item->parentItem()) return parent;
    }
    return object->parent();
}

FloatingToolAttached* existingAttached(QObject* object) {
    // Passing false looks up without creating, so walking the tree attaches nothing to the items
    // it passes.
    return qobject_cast<FloatingToolAttached*>(qmlAttachedPropertiesObject<FloatingTool>(object, false));
}

void announceBelow(QObject* object) {
    const auto notify = [](QObject* child) {
        if (FloatingToolAttached* attached = existingAttached(child)) emit attached->activeChanged();
        announceBelow(child);
    };
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) notify(child);
    }
}

}  // namespace

FloatingToolAttached::FloatingToolAttached(QObject* owner) : QObject(owner) {
    // Moving the owner under another parent may change the inherited value.
    if (auto* item = qobject_cast<QQuickItem*>(owner))
        connect(item, &QQuickItem::parentChanged, this, &FloatingToolAttached::announce);
}

bool FloatingToolAttached::active() const {
    if (own_) return *own_;
    for (QObject* ancestor = parentOf(parent()); ancestor; ancestor = parentOf(ancestor)) {
        if (FloatingToolAttached* attached = existingAttached(ancestor); attached && attached->own_)
            return *attached->own_;
    }
    return false;
}

void FloatingToolAttached::setActive(bool active) {
    // An unset value differs from false, so an explicit false is stored and hides a true further
    // up.
    if (own_ == active) return;
    own_ = active;
    announce();
}

void FloatingToolAttached::unsetActive() {
    if (!own_) return;
    own_.reset();
    announce();
}

void FloatingToolAttached::announce() {
    emit activeChanged();
    announceBelow(parent());
}

FloatingToolAttached* FloatingTool::qmlAttachedProperties(QObject* owner) { return new FloatingToolAttached(owner); }

}  // namespace quorvel
