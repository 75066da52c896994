#pragma once
// The content side of a floating tool window: the window's title and frame (minimum 260 × 80,
// at most 520 wide, opened 300 wide at the tool's ideal height), and the model's `undocked`
// set following the window: the tool enters it when the window becomes visible and leaves it
// when the window hides (the dock button, "Dock in Panel", the window manager's close) or is
// destroyed without hiding (the program quitting), so `undocked` never names a tool without
// a window. Main thread only.
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "appmodel/EditTool.hpp"

namespace quorvel {

class AppModel;

class FloatingToolLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tool READ toolText WRITE setToolText NOTIFY changed)
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)

public:
    static constexpr int kWidth = 300;
    static constexpr int kMinimumWidth = 260;
    static constexpr int kMaximumWidth = 520;
    static constexpr int kMinimumHeight = 80;
    static int idealHeight(EditTool tool);

    explicit FloatingToolLogic(QObject* parent = nullptr);
    ~FloatingToolLogic() override;

    QString toolText() const;
    void setToolText(const QString& tool);
    QObject* modelObject() const;
    void setModelObject(QObject* model);
    void setModel(AppModel* model);
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(window_.data()); }
    void setWindow(QQuickWindow* window);
    QString title() const;

signals:
    void changed();

private:
    void follow();
    void dock();

    std::optional<EditTool> tool_;
    QPointer<AppModel> model_;
    // Held as a plain window: it still signals (visibleChanged) from the base destructor,
    // when it is no longer a QQuickWindow.
    QPointer<QWindow> window_;
    QMetaObject::Connection visibleConnection_;
    QMetaObject::Connection destroyedConnection_;
    bool inserted_ = false;
};

}  // namespace quorvel
