#include "views/style/CursorStack.hpp"

#include <QCursor>
#include <QGuiApplication>

namespace quorvel {
namespace {
int stackDepth = 0;
}

void CursorStack::push(Qt::CursorShape shape) {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    ++stackDepth;
}

void CursorStack::pop() {
    if (stackDepth == 0) return;
    QGuiApplication::restoreOverrideCursor();
    --stackDepth;
}

int CursorStack::depth() { return stackDepth; }

HoverCursor::~HoverCursor() {
    if (pushed_ >= 0) CursorStack::pop();
}

void HoverCursor::setCursorShape(int shape) {
    if (shape == cursorShape_) return;
    cursorShape_ = shape;
    sync();
    emit cursorShapeChanged();
}

void HoverCursor::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    sync();
    emit hoveredChanged();
}

// The stack holds the shape actually pushed, so a shape changed while hovered replaces it
// and the pop always matches the push.
void HoverCursor::sync() {
    const int wanted = hovered_ ? cursorShape_ : -1;
    if (wanted == pushed_) return;
    if (pushed_ >= 0) CursorStack::pop();
    pushed_ = wanted;
    if (pushed_ >= 0) CursorStack::push(static_cast<Qt::CursorShape>(pushed_));
}

}  // namespace quorvel
