/*
 * Keeps one actions object per QML engine in a dynamic property of that engine, which is how
 * QML-made objects find it.
 */
#include "views/library/PhotoDesktopActions.hpp"

#include <QQmlEngine>
#include <QVariant>

namespace quorvel {

namespace {
constexpr const char* kActionsProperty = "quorvelPhotoDesktopActions";
}

void PhotoDesktopActions::install(QQmlEngine& engine) {
    // Stored as a plain QObject pointer, the type `of` reads back before casting; the property
    // owns nothing.
    engine.setProperty(kActionsProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

PhotoDesktopActions* PhotoDesktopActions::of(QQmlEngine* engine) {
    if (!engine) return nullptr;
    return qobject_cast<PhotoDesktopActions*>(engine->property(kActionsProperty).value<QObject*>());
}

PhotoDesktopActions* PhotoDesktopActions::of(const QObject& user, PhotoDesktopActions* given) {
    return given ? given : of(qmlEngine(&user));
}

}  // namespace quorvel
