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
    if (pushed_) CursorStack::pop();
}

void HoverCursor::setCursorShape(int shape) {
    if (shape == cursorShape_) return;
    cursorShape_ = shape;
    emit cursorShapeChanged();
}

void HoverCursor::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    // The pop matches the push actually made, even if the shape changed in between.
    if (hovered && cursorShape_ >= 0 && !pushed_) {
        CursorStack::push(static_cast<Qt::CursorShape>(cursorShape_));
        pushed_ = true;
    } else if (!hovered && pushed_) {
        CursorStack::pop();
        pushed_ = false;
    }
    emit hoveredChanged();
}

}  // namespace quorvel
