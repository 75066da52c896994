#pragma once
// Hover cursors over Qt's override-cursor stack. A `HoverCursor` pushes its shape when its
// hover state turns on and pops once when it turns off or when the object dies hovered, so
// pushes and pops stay balanced even when a hovered row is destroyed.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

namespace CursorStack {
void push(Qt::CursorShape shape);
void pop();
// How many cursors are on the stack (0: the windows' own cursors show).
int depth();
}  // namespace CursorStack

class HoverCursor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A Qt::CursorShape, or -1 to leave the cursor alone.
    Q_PROPERTY(int cursorShape READ cursorShape WRITE setCursorShape NOTIFY cursorShapeChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)

public:
    using QObject::QObject;
    ~HoverCursor() override;
    int cursorShape() const { return cursorShape_; }
    void setCursorShape(int shape);
    bool hovered() const { return hovered_; }
    // Repeating the current state does nothing; a shape changed while hovered is shown at once.
    void setHovered(bool hovered);

signals:
    void cursorShapeChanged();
    void hoveredChanged();

private:
    void sync();

    int cursorShape_ = -1;
    bool hovered_ = false;
    int pushed_ = -1;  // the shape on the stack, -1 for none
};

}  // namespace quorvel
