#pragma once
// A crop grip's hover cursor on the kit's cursor stack: pushed when the grip is hovered,
// popped once when it is not or when the grip goes away hovered. A shape change while pushed
// replaces the cursor it pushed (the move grip's open hand turning into the closed hand during
// a drag), so pushes and pops stay balanced.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class CropHoverCursor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A Qt::CursorShape, or -1 for none.
    Q_PROPERTY(int cursorShape READ cursorShape WRITE setCursorShape NOTIFY cursorShapeChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)

public:
    using QObject::QObject;
    ~CropHoverCursor() override;
    int cursorShape() const { return cursorShape_; }
    void setCursorShape(int shape);
    bool hovered() const { return hovered_; }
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
