/*
 * Turns pointer and accessibility events into new curves for the selected channel. Changes travel
 * in a loop: writeChannel emits a changed copy through `write`, the owner hands the result back
 * through updateCurves, and only then do the stored curves change and the display signals fire.
 * Each gesture runs between beginEdit and commitEdit, and the optional drag index records whether
 * a drag holds that bracket open.
 */
#include "views/controls/ToneCurveLogic.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "platform/base/Rounding.hpp"

namespace quorvel {

namespace {

// Maps an index from QML to a channel, or to nothing when out of range. channelIndex() gives the
// enum's own value, so the enum values must match the positions in this list.
std::optional<ToneCurveChannel> channelAt(int index) {
    const auto channels = allToneCurveChannels();
    if (index < 0 || index >= static_cast<int>(channels.size())) return std::nullopt;
    return channels[static_cast<std::size_t>(index)];
}

QString titleText(ToneCurveChannel channel) {
    const std::string_view t = title(channel);
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
}

}  // namespace

ToneCurveLogic::ToneCurveLogic(QObject* parent) : QObject(parent) {
    // The texts, dots and reset state depend on both curves and channel, so both signals are
    // forwarded to the one signal those properties name.
    connect(this, &ToneCurveLogic::curvesChanged, this, &ToneCurveLogic::displayChanged);
    connect(this, &ToneCurveLogic::channelChanged, this, &ToneCurveLogic::displayChanged);
}

ToneCurveLogic::~ToneCurveLogic() { dragEnded(); }

void ToneCurveLogic::updateCurves(const ToneCurves& curves) {
    if (curves == curves_) return;
    curves_ = curves;
    emit curvesChanged();
}

QObject* ToneCurveLogic::model() const { return model_.data(); }

void ToneCurveLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    emit modelChanged();
}

void ToneCurveLogic::selectChannel(Channel channel) {
    if (channel == channel_) return;
    channel_ = channel;
    emit channelChanged();
}

void ToneCurveLogic::selectChannelIndex(int index) {
    if (const auto channel = channelAt(index)) selectChannel(*channel);
}

std::vector<double> ToneCurveLogic::points(Channel channel) const {
    const std::vector<double>& list = curves_.curve(channel);
    return list.size() == kLevels.size() ? list : ToneCurves::identityCurve();
}

// Compares the stored list, not points(): a list of the wrong length counts as modified although
// it is drawn straight, and so can be reset.
bool ToneCurveLogic::isModified(Channel channel) const { return curves_.curve(channel) != ToneCurves::identityCurve(); }

bool ToneCurveLogic::isModified(int channelIndex) const {
    const auto channel = channelAt(channelIndex);
    return channel && isModified(*channel);
}

std::array<double, ToneCurveLogic::kSamples> ToneCurveLogic::curveSamples(const std::vector<double>& heights) {
    const ToneCurves::Spline spline(heights);
    const std::array<double, 5> y{spline.y0, spline.y1, spline.y2, spline.y3, spline.y4};
    const std::array<double, 5> m{spline.m0, spline.m1, spline.m2, spline.m3, spline.m4};
    std::array<double, kSamples> samples{};
    for (int i = 0; i < kSamples; ++i) {
        const double t = i / double(kSamples - 1);
        if (!spline.valid) {
            // Without a valid spline the output equals the input, which is the straight line.
            samples[static_cast<std::size_t>(i)] = t;
            continue;
        }
        // Finds the segment k and the position u within it. Sample 40 has t = 0.625, so t * 4 =
        // 2.5 gives k = 2 and u = 0.5. The last sample has t * 4 = 4 and is held at k = 3 with u =
        // 1, since k + 1 must stay within the five points.
        const auto k = static_cast<std::size_t>(std::min(static_cast<int>(t * 4), 3));
        const double u = (t - static_cast<double>(k) / 4) * 4;
        const double u2 = u * u;
        const double u3 = u2 * u;
        const double h00 = 2 * u3 - 3 * u2 + 1;
        const double h10 = u3 - 2 * u2 + u;
        const double h01 = 3 * u2 - 2 * u3;
        const double h11 = u3 - u2;
        // Cubic Hermite blend of the segment's end heights and slopes. The slopes are per unit of
        // input, so 0.25, the segment's width, scales them to u. At u = 0.5 the weights are 0.5
        // for each height and 0.125 and -0.125 for the scaled slopes.
        const double v = h00 * y[k] + h10 * 0.25 * m[k] + h01 * y[k + 1] + h11 * 0.25 * m[k + 1];
        // A cubic can overshoot its end points, so the result is held within the range.
        samples[static_cast<std::size_t>(i)] = std::clamp(v, 0.0, 1.0);
    }
    return samples;
}

int ToneCurveLogic::nearestHandle(double x) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(kLevels.size()); ++i) {
        // The strict comparison keeps the earlier handle on a tie: x = 0.125 picks handle 0.
        if (std::abs(kLevels[static_cast<std::size_t>(i)] - x) < std::abs(kLevels[static_cast<std::size_t>(best)] - x))
            best = i;
    }
    return best;
}

void ToneCurveLogic::beginEdit() {
    if (model_) model_->beginRecipeEdit();
}

void ToneCurveLogic::commitEdit() {
    if (model_) model_->commitRecipeEdit();
}

void ToneCurveLogic::writeChannel(std::vector<double> points) {
    ToneCurves next = curves_;
    next.curve(channel_) = std::move(points);
    // An unchanged result emits nothing, so drag events that leave the height as it was cause no
    // write.
    if (next == curves_) return;
    emit write(next);
}

void ToneCurveLogic::dragChanged(double startX, double y, double width, double height) {
    if (!dragging_) {
        // The handle is chosen on the first event alone and kept until the drag ends, however far
        // the pointer moves sideways. A start at 90 on a width of 300 gives 0.3, which picks
        // handle 1. The lower bound of 1 avoids dividing by zero.
        dragging_ = nearestHandle(startX / std::max(width, 1.0));
        emit draggingChanged();
        beginEdit();
    }
    const double v = std::clamp(1 - y / std::max(height, 1.0), 0.0, 1.0);
    // std::clamp lets NaN through, so it is stopped here. The drag stays open and still needs
    // dragEnded to close its edit.
    if (!std::isfinite(v)) return;
    // Every event starts from the curves last handed back, which is why the owner must update them
    // before `write` returns.
    std::vector<double> next = points(channel_);
    next[static_cast<std::size_t>(*dragging_)] = v;
    writeChannel(std::move(next));
}

void ToneCurveLogic::dragEnded() {
    if (!dragging_) return;
    // Cleared before anything is emitted, so a repeated call, even from a signal handler, returns
    // early and the edit is committed once.
    dragging_.reset();
    emit draggingChanged();
    commitEdit();
}

void ToneCurveLogic::resetChannel() {
    beginEdit();
    writeChannel(ToneCurves::identityCurve());
    commitEdit();
}

void ToneCurveLogic::accessibilityAdjust(bool increment) {
    beginEdit();
    std::vector<double> next = points(channel_);
    // Steps stop at the ends of the range: 0.98 raised by 0.05 becomes 1.
    next[2] = std::clamp(next[2] + (increment ? 0.05 : -0.05), 0.0, 1.0);
    writeChannel(std::move(next));
    commitEdit();
}

QString ToneCurveLogic::resetHelp() const {
    return QStringLiteral("Reset ") + titleText(channel_) + QStringLiteral(" channel curve");
}

QString ToneCurveLogic::accessibilityLabel() const {
    return QStringLiteral("Tone curve, ") + titleText(channel_) + QStringLiteral(" channel");
}

QString ToneCurveLogic::accessibilityValue() const {
    QStringList parts;
    // Heights are read out as whole percentages in handle order; the straight line gives "0%, 25%,
    // 50%, 75%, 100%".
    for (const double height : points(channel_))
        parts << QString::number(static_cast<qlonglong>(roundToInt64(height * 100))) + QLatin1Char('%');
    return parts.join(QStringLiteral(", "));
}

QString ToneCurveLogic::buttonTitle(int channelIndex) const {
    static const std::array<QString, 4> titles{QStringLiteral("RGB"), QStringLiteral("R"), QStringLiteral("G"),
                                               QStringLiteral("B")};
    // The range check guards the array access, so `titles` needs one entry for each channel, in
    // the channels' order.
    return channelAt(channelIndex) ? titles[static_cast<std::size_t>(channelIndex)] : QString();
}

QColor ToneCurveLogic::channelColor(int channelIndex) const {
    const auto channel = channelAt(channelIndex);
    if (!channel) return {};
    const CurveColor c = color(*channel);
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.opacity));
}

QList<bool> ToneCurveLogic::dotChannels() const {
    QList<bool> dots;
    // One entry per channel, in channel order, so that QML can look up a button's dot by its
    // index.
    for (const Channel channel : allToneCurveChannels()) dots << (channel != channel_ && isModified(channel));
    return dots;
}

}  // namespace quorvel
