/*
 * Keeps one preview request tied to the current logic and candidate ID. A change of either, once
 * the item is complete, goes through request(), which stops the old request, clears the old
 * picture and asks again. The answer fills the pixel buffer and its size, and paint() fits that
 * picture into the item.
 */
#include "views/importsheet/CandidateThumbnail.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace quorvel {

CandidateThumbnail::CandidateThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent) {}

CandidateThumbnail::~CandidateThumbnail() { stop(); }

void CandidateThumbnail::setLogic(ImportSheetLogic* logic) {
    if (logic_ == logic) return;
    logic_ = logic;
    emit logicChanged();
    // While QML is still setting initial properties nothing is requested; componentComplete()
    // makes the first request with both values in place.
    if (isComponentComplete()) request();
}

void CandidateThumbnail::setCandidateID(const QString& id) {
    if (candidateID_ == id) return;
    candidateID_ = id;
    emit candidateIDChanged();
    if (isComponentComplete()) request();
}

void CandidateThumbnail::componentComplete() {
    QQuickPaintedItem::componentComplete();
    request();
}

void CandidateThumbnail::stop() {
    // Destroying a stop_source does not signal its tokens, so the stop has to be requested before
    // the reset.
    if (pending_) pending_->request_stop();
    pending_.reset();
}

void CandidateThumbnail::request() {
    stop();
    if (width_ > 0) {
        rgba_.clear();
        width_ = height_ = 0;
        emit pictureChanged();
        update();
    }
    const auto id = Uuid::parse(candidateID_.toStdString());
    if (!logic_ || !id) return;
    pending_ = std::make_unique<std::stop_source>();
    logic_->requestThumbnail(*id, pending_->get_token(), [self = QPointer<CandidateThumbnail>(this)](std::optional<quorvel::Image> image) {
        if (!self || !image) return;
        const int w = image->width();
        const int h = image->height();
        if (w <= 0 || h <= 0) return;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        image->toInterleaved8(pixels.data(), static_cast<std::size_t>(w) * 4, 4);
        self->rgba_ = std::move(pixels);
        self->width_ = w;
        self->height_ = h;
        self->pending_.reset();
        emit self->pictureChanged();
        self->update();
    });
}

void CandidateThumbnail::paint(QPainter* painter) {
    if (width_ <= 0 || height_ <= 0) return;
    // Wraps the converted buffer; it outlives the QImage, which is dropped before returning.
    const QImage image(rgba_.data(), width_, height_, width_ * 4, QImage::Format_RGBA8888);
    // The smaller ratio keeps the whole picture visible and its proportions intact. A 300 x 200
    // picture in a 120 x 120 item gets min(0.4, 0.6) = 0.4, so it is drawn 120 x 80, starting 20
    // below the top.
    const double scale = std::min(width() / width_, height() / height_);
    const QSizeF size(width_ * scale, height_ * scale);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

}  // namespace quorvel
