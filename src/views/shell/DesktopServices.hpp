#pragma once
// The desktop services as the views call them (QML singleton `DesktopServices`): reveal in
// the file manager, the Film Card link copy and the snapshot name. The revealer and the
// clipboard are injected like the alert presenter; the program installs the real ones and
// tests install recorders.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class AppModel;
class Clipboard;
class FileRevealer;

class DesktopServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // All three must outlive this object.
    DesktopServices(AppModel& model, FileRevealer& revealer, Clipboard& clipboard, QObject* parent = nullptr);
    // Makes this the engine's `DesktopServices`; before the engine loads any QML. The caller
    // keeps ownership.
    void install(QQmlEngine& engine);
    static DesktopServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    // The services installed in `engine`; null when none are (or without an engine).
    static DesktopServices* of(QQmlEngine* engine);

    // "Show Original in File Manager" and "Reveal in File Manager": the originals of these
    // photos (ids as text; unknown ids skipped), in one call.
    Q_INVOKABLE void revealPhotos(const QStringList& ids);
    // The export sheet's files.
    Q_INVOKABLE void revealFiles(const QStringList& paths);
    Q_INVOKABLE void copyFilmCardLink();
    // snapshotName() of the current time.
    Q_INVOKABLE QString snapshotName() const;

private:
    AppModel& model_;
    FileRevealer& revealer_;
    Clipboard& clipboard_;
};

}  // namespace quorvel
