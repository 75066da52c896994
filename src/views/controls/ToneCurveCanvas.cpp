/*
 * Paints the tone-curve editor from back to front, computing every position from the item's
 * current size. The canvas keeps no curve data: it repaints when its logic signals a change of
 * curves, channel or drag, and asks for the points and colours anew each time. Ground, grid,
 * curves and handles are drawn inside a rounded clip, which is lifted for the border.
 */
#include "views/controls/ToneCurveCanvas.hpp"

#include <QPainter>

#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

namespace {

// Multiplies the alpha the colour already has, so a colour at 0.5 with an opacity of 0.32 ends at
// 0.16.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

ToneCurveCanvas::ToneCurveCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ToneCurveCanvas::setLogic(ToneCurveLogic* logic) {
    if (logic == logic_) return;
    // Drops every connection from the old logic to this canvas, so that only the current one
    // causes repaints.
    if (logic_) disconnect(logic_, nullptr, this, nullptr);
    logic_ = logic;
    if (logic_) {
        const auto repaint = [this] { update(); };
        connect(logic_, &ToneCurveLogic::curvesChanged, this, repaint);
        connect(logic_, &ToneCurveLogic::channelChanged, this, repaint);
        connect(logic_, &ToneCurveLogic::draggingChanged, this, repaint);
    }
    emit logicChanged();
    update();
}

QPainterPath ToneCurveCanvas::curvePath(const std::vector<double>& heights, QSizeF size) {
    const auto samples = ToneCurveLogic::curveSamples(heights);
    QPainterPath path;
    for (int i = 0; i < ToneCurveLogic::kSamples; ++i) {
        const double t = i / double(ToneCurveLogic::kSamples - 1);
        // Painter y grows downward while heights grow upward, hence the flip: a height of 0.25 on
        // a canvas 300 high lies at y = 225.
        const QPointF point(t * size.width(), (1 - samples[static_cast<std::size_t>(i)]) * size.height());
        if (i == 0) path.moveTo(point); else path.lineTo(point);
    }
    return path;
}

void ToneCurveCanvas::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) return;
    const QSizeF size(w, h);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
    painter->setClipPath(frame);
    painter->fillPath(frame, QuorvelPalette::color("background"));

    painter->setPen(QPen(QuorvelPalette::color("hairline"), 0.5));
    // The vertical lines fall on the input levels 0.25, 0.5 and 0.75, so the three inner handles
    // move along them.
    for (int i = 1; i <= 3; ++i) {
        painter->drawLine(QPointF(w * i / 4, 0), QPointF(w * i / 4, h));
        painter->drawLine(QPointF(0, h * i / 4), QPointF(w, h * i / 4));
    }
    QPen diagonal(withOpacity(QuorvelPalette::color("muted"), 0.45), 0.75);
    diagonal.setDashPattern({4 / 0.75, 3 / 0.75});  // in pen widths: 4 on, 3 off
    painter->setPen(diagonal);
    painter->drawLine(QPointF(0, h), QPointF(w, 0));

    if (!logic_) return;
    const ToneCurveLogic::Channel selected = logic_->channel();
    for (const ToneCurveLogic::Channel channel : allToneCurveChannels()) {
        // The selected channel is left for later so that its curve lies on top; unmodified
        // channels would only add more straight lines.
        if (channel == selected || !logic_->isModified(channel)) continue;
        painter->setPen(QPen(withOpacity(logic_->channelColor(static_cast<int>(channel)), 0.32), 1));
        painter->drawPath(curvePath(logic_->points(channel), size));
    }
    const QColor colour = logic_->channelColor(static_cast<int>(selected));
    painter->setPen(QPen(colour, 1.75));
    painter->setBrush(Qt::NoBrush);
    const std::vector<double> points = logic_->points(selected);
    painter->drawPath(curvePath(points, size));

    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        // dragging() is -1 when no handle is held, which matches no index.
        const bool dragged = logic_->dragging() == i;
        const double diameter = dragged ? 12 : 10;
        const QPointF centre(w * ToneCurveLogic::kLevels[static_cast<std::size_t>(i)],
                             h * (1 - points[static_cast<std::size_t>(i)]));
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
        // A dark disc one unit lower and 0.75 larger in radius, drawn first so that the handle
        // covers all but its rim.
        painter->drawEllipse(centre + QPointF(0, 1), diameter / 2 + 0.75, diameter / 2 + 0.75);
        painter->setBrush(dragged ? colour : QuorvelPalette::color("background"));
        painter->setPen(QPen(colour, 1.75));
        painter->drawEllipse(centre, diameter / 2, diameter / 2);
    }

    // The border's stroke is centred on the frame's outline, so clipping to that frame would cut
    // off its outer half at the rounded corners.
    painter->setClipping(false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QuorvelPalette::color("hairline"), 0.75));
    painter->drawPath(frame);
}

}  // namespace quorvel
