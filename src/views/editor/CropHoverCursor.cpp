/*
 * Reduces both properties to one wanted shape and compares it with the one already pushed, so
 * either setter can call sync() without unbalancing the stack.
 */
#include "views/editor/CropHoverCursor.hpp"

#include "views/style/CursorStack.hpp"

namespace quorvel {

CropHoverCursor::~CropHoverCursor() {
    if (pushed_ >= 0) CursorStack::pop();
}

void CropHoverCursor::setCursorShape(int shape) {
    if (shape == cursorShape_) return;
    cursorShape_ = shape;
    sync();
    emit cursorShapeChanged();
}

void CropHoverCursor::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    sync();
    emit hoveredChanged();
}

void CropHoverCursor::sync() {
    // Leaving the grip and a shape of -1 both want nothing, so either one pops.
    const int wanted = hovered_ ? cursorShape_ : -1;
    if (wanted == pushed_) return;
    if (pushed_ >= 0) CursorStack::pop();
    pushed_ = wanted;
    if (pushed_ >= 0) CursorStack::push(static_cast<Qt::CursorShape>(pushed_));
}

}  // namespace quorvel
