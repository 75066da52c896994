#pragma once
// The desktop actions of the photo menus and the info panel: showing a photo's original in
// the file manager and copying the active photo's Film Card link. The library stands below the
// shell, so it takes them as functions; the program installs the shell's DesktopServices behind
// them in its QML engine, tests install recorders (or give them to one object). Either function
// may be left empty (the action then does nothing).
#include <QObject>

#include <functional>

#include "platform/base/Uuid.hpp"

class QQmlEngine;

namespace quorvel {

class PhotoDesktopActions : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Shows this photo's original selected in the file manager.
    std::function<void(const Uuid&)> revealOriginal;
    // The Film Card link of the active photo to the clipboard, with its message.
    std::function<void()> copyFilmCardLink;

    // Makes these the engine's actions; before the engine loads any QML. The caller keeps
    // ownership.
    void install(QQmlEngine& engine);
    // The actions installed in `engine`; null when none are (or without an engine).
    static PhotoDesktopActions* of(QQmlEngine* engine);
    // The actions `user` acts through: `given` when set, else those installed in the QML
    // engine that made `user`.
    static PhotoDesktopActions* of(const QObject& user, PhotoDesktopActions* given);
};

}  // namespace quorvel
