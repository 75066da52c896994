#pragma once
// PrintFrame's drop shadow without shaders: a nine-patch of a black square at opacity 0.45,
// blurred once (radius 5), stretched behind the frame by a BorderImage.
#include <QImage>
#include <QQuickImageProvider>

namespace quorvel {

// Each edge of the patch: the blur's reach outside the frame plus the part inside it.
inline constexpr int kPrintShadowMargin = 12;
inline constexpr int kPrintShadowBorder = 24;

// 48 x 48 premultiplied black with alpha; the frame's rectangle is inset by the margin.
QImage printShadowPatch();

// Serves "image://printshadow/patch".
class PrintShadowProvider : public QQuickImageProvider {
public:
    PrintShadowProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace quorvel
