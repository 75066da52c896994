// The dlib half of DlibVisionService: face detection and landmarks. The only file that
// includes dlib, whose headers are heavy to compile.
#include "platform/vision/DlibVisionService.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/vision/detail/GrabCut.hpp"
#include "platform/vision/detail/Saliency.hpp"

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quorvel {

struct DlibVisionService::Models {
    dlib::shape_predictor landmarks;  // const use only: safe to share between threads
    dlib::frontal_face_detector prototype;
    // The detector keeps scratch state while it runs, so each call borrows its own copy.
    std::mutex mutex;
    std::vector<std::unique_ptr<dlib::frontal_face_detector>> idle;

    std::unique_ptr<dlib::frontal_face_detector> borrow() {
        std::lock_guard lock(mutex);
        if (idle.empty()) return std::make_unique<dlib::frontal_face_detector>(prototype);
        auto detector = std::move(idle.back());
        idle.pop_back();
        return detector;
    }
    void giveBack(std::unique_ptr<dlib::frontal_face_detector> detector) {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(detector));
    }
};

std::filesystem::path DlibVisionService::defaultLandmarkModelPath() {
    return "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
}

double DlibVisionService::faceConfidence(double score) { return 1.0 / (1.0 + std::exp(-10.0 * (score - 0.4))); }

DlibVisionService::DlibVisionService(const std::filesystem::path& landmarkModel) : models_(std::make_unique<Models>()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(landmarkModel, ec))
        throw VisionError("The face landmark model " + landmarkModel.string() +
                          " is missing (Debian ships it in the package libdlib-data).");
    try {
        dlib::deserialize(landmarkModel.string()) >> models_->landmarks;
    } catch (const std::exception& error) {
        throw VisionError("The face landmark model " + landmarkModel.string() + " cannot be read: " + error.what());
    }
    models_->prototype = dlib::get_frontal_face_detector();
}

DlibVisionService::~DlibVisionService() = default;

namespace {

// The sRGB-encoded Rec. 709 luma in 8 bits, top row first: what the detector was trained on.
dlib::array2d<unsigned char> greyForDetection(const Image& image) {
    const int w = image.width(), h = image.height();
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    imaging::srgbEncoded(image).toInterleaved8(rgb.data(), std::size_t(w) * 3, 3);
    dlib::array2d<unsigned char> grey(h, w);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* p = rgb.data() + std::size_t(r) * std::size_t(w) * 3;
        for (int c = 0; c < w; ++c, p += 3)
            grey[r][c] = static_cast<unsigned char>(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
    }
    return grey;
}

}  // namespace

std::vector<VisionPoint> DlibVisionService::calibratedEye(const std::vector<VisionPoint>& eye) {
    if (eye.size() < 2) return eye;
    // The eye's long axis: its farthest pair of points (the first such pair).
    std::size_t a = 0, b = 0;
    double d = 0;
    for (std::size_t i = 0; i < eye.size(); ++i)
        for (std::size_t j = 0; j < eye.size(); ++j) {
            const double dist = std::hypot(eye[j].x - eye[i].x, eye[j].y - eye[i].y);
            if (dist > d) d = dist, a = i, b = j;
        }
    if (!(d > 0)) return eye;
    const double ux = (eye[b].x - eye[a].x) / d, uy = (eye[b].y - eye[a].y) / d;
    const auto across = [&](const VisionPoint& p) { return (p.x - eye[a].x) * -uy + (p.y - eye[a].y) * ux; };
    double low = 0, high = 0;
    for (const VisionPoint& p : eye) low = std::min(low, across(p)), high = std::max(high, across(p));
    const double ratio = (high - low) / d;
    if (!(ratio > 0)) return eye;
    const double gain = kEyeGain * std::max(ratio - kClosedEyeRatio, 0.0) / ratio;
    // Heights across the axis are scaled about the axis's middle line; positions along it stay.
    const double middle = (high + low) / 2;
    std::vector<VisionPoint> out;
    out.reserve(eye.size());
    for (const VisionPoint& p : eye) {
        const double shift = (middle + (across(p) - middle) * gain) - across(p);
        out.push_back(VisionPoint{p.x - uy * shift, p.y + ux * shift});
    }
    return out;
}

std::vector<VisionFace> DlibVisionService::faces(const Image& image) const {
    if (image.isEmpty()) return {};
    // Small pictures are enlarged first, so a face is found at every render size of a photo
    // that shows it at 768 pixels; boxes and points are mapped back onto the input.
    const Rect e = image.extent();
    const double k = kSmallestDetectionSide / std::max(e.width, e.height);
    if (!(k > 1)) return detect(image);
    const Image large = imaging::scale(image.placedAt(0, 0), k, imaging::ScaleQuality::lanczos);
    std::vector<VisionFace> found = detect(large);
    const double sx = e.width / large.width(), sy = e.height / large.height();
    const auto back = [&](VisionPoint& p) { p = VisionPoint{e.x + p.x * sx, e.y + p.y * sy}; };
    for (VisionFace& face : found) {
        face.bounds = Rect{e.x + face.bounds.x * sx, e.y + face.bounds.y * sy, face.bounds.width * sx,
                           face.bounds.height * sy};
        for (VisionPoint& p : face.leftEye) back(p);
        for (VisionPoint& p : face.rightEye) back(p);
    }
    return found;
}

std::vector<VisionFace> DlibVisionService::detect(const Image& image) const {
    const dlib::array2d<unsigned char> grey = greyForDetection(image);
    std::vector<dlib::rect_detection> detections;
    {
        auto detector = models_->borrow();
        (*detector)(grey, detections, kDetectionThreshold);
        models_->giveBack(std::move(detector));
    }
    const Rect e = image.extent();
    const double rows = image.height();
    // dlib counts rows down from the top; ours count y up from the extent's lower edge.
    auto point = [&](const dlib::point& p) { return VisionPoint{e.x + double(p.x()) + 0.5, e.y + rows - (double(p.y()) + 0.5)}; };

    std::vector<VisionFace> found;
    for (const dlib::rect_detection& d : detections) {
        if (d.detection_confidence < kDetectionThreshold) continue;
        const dlib::rectangle box = d.rect.intersect(dlib::rectangle(0, 0, image.width() - 1, image.height() - 1));
        if (box.is_empty()) continue;
        VisionFace face;
        face.bounds = Rect{e.x + double(box.left()), e.y + rows - double(box.bottom() + 1), double(box.width()),
                           double(box.height())};
        face.confidence = faceConfidence(d.detection_confidence);
        const dlib::full_object_detection shape = models_->landmarks(grey, d.rect);
        if (shape.num_parts() == 68) {
            const double padX = 0.25 * double(d.rect.width()), padY = 0.25 * double(d.rect.height());
            int inside = 0;
            for (unsigned long i = 0; i < 68; ++i) {
                const dlib::point p = shape.part(i);
                const double px = double(p.x()), py = double(p.y());
                if (px >= double(d.rect.left()) - padX && px <= double(d.rect.right()) + padX &&
                    py >= double(d.rect.top()) - padY && py <= double(d.rect.bottom()) + padY)
                    ++inside;
            }
            face.landmarkConfidence = face.confidence * inside / 68.0;
            for (unsigned long i = 36; i < 42; ++i) face.leftEye.push_back(point(shape.part(i)));
            for (unsigned long i = 42; i < 48; ++i) face.rightEye.push_back(point(shape.part(i)));
            face.leftEye = calibratedEye(face.leftEye);
            face.rightEye = calibratedEye(face.rightEye);
        }
        found.push_back(std::move(face));
    }
    return found;
}

namespace {

std::vector<Rect> boxes(const std::vector<VisionFace>& faces) {
    std::vector<Rect> out;
    out.reserve(faces.size());
    for (const VisionFace& f : faces) out.push_back(f.bounds);
    return out;
}

}  // namespace

// GrabCut works at 448 pixels or less, so its seeds are found on a copy of at most
// `kSeedLongSide` pixels: the detector's cost grows with the area, and a face too small to be
// found there would be a few pixels wide in GrabCut's picture.
std::vector<VisionFace> DlibVisionService::seedFaces(const Image& image) const {
    const Rect e = image.extent();
    const double k = kSeedLongSide / std::max(e.width, e.height);
    if (!(k < 1)) return faces(image);
    const Image small = imaging::scale(image.placedAt(0, 0), k, imaging::ScaleQuality::area);
    std::vector<VisionFace> out = faces(small);
    const double sx = e.width / small.width(), sy = e.height / small.height();
    for (VisionFace& f : out)
        f.bounds = Rect{e.x + f.bounds.x * sx, e.y + f.bounds.y * sy, f.bounds.width * sx, f.bounds.height * sy};
    return out;
}

std::optional<Image> DlibVisionService::personMask(const Image& image, MaskQuality quality) const {
    if (image.isEmpty()) return std::nullopt;
    return personMaskWithFaces(image, quality, seedFaces(image));
}

std::optional<Image> DlibVisionService::foregroundMask(const Image& image) const {
    if (image.isEmpty()) return std::nullopt;
    return foregroundMaskWithFaces(image, seedFaces(image));
}

std::optional<Image> DlibVisionService::personMaskWithFaces(const Image& image, MaskQuality quality,
                                                            const std::vector<VisionFace>& faces) const {
    if (image.isEmpty()) return std::nullopt;
    return vision::detail::segmentPeople(image, boxes(faces), quality, false);
}

std::optional<Image> DlibVisionService::foregroundMaskWithFaces(const Image& image,
                                                                const std::vector<VisionFace>& faces) const {
    if (image.isEmpty()) return std::nullopt;
    if (!faces.empty()) return vision::detail::segmentPeople(image, boxes(faces), MaskQuality::balanced, true);
    // Nobody in the picture: the subject is what stands out.
    return vision::detail::segmentSalientSubject(image);
}

}  // namespace quorvel
