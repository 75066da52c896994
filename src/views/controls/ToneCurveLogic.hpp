#pragma once
// The tone-curve editor's logic: the curve samples it draws, the handle a press picks, the
// heights a drag writes, reset, the accessibility step and every text and state the editor
// shows, so that the QML item and its canvas only draw and forward events.
//
// The curves are bound like the slider's value: the owner keeps `curves` current and handles
// `write(curves)` synchronously. Every gesture is one recipe edit of the model: a drag holds
// it open from its first event until it ends (release, cancelled grab or destruction, once);
// reset and the accessibility step are each one edit. A channel whose list is not five
// heights long is drawn, and edited, as the straight line. Main thread only.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <vector>

#include "model/ToneCurves.hpp"

namespace quorvel {

class AppModel;

class ToneCurveLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::ToneCurves curves READ curves WRITE updateCurves NOTIFY curvesChanged)
    // The AppModel for the undo bracket (any other object counts as none).
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The edited channel as an index in master, red, green, blue order.
    Q_PROPERTY(int channel READ channelIndex WRITE selectChannelIndex NOTIFY channelChanged)
    // The handle being dragged, -1 for none.
    Q_PROPERTY(int dragging READ dragging NOTIFY draggingChanged)
    // Per channel: whether its button shows the modified dot (modified and not selected).
    Q_PROPERTY(QList<bool> dotChannels READ dotChannels NOTIFY displayChanged)
    Q_PROPERTY(bool resetEnabled READ resetEnabled NOTIFY displayChanged)
    Q_PROPERTY(QString resetHelp READ resetHelp NOTIFY displayChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY displayChanged)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY displayChanged)

public:
    using Channel = ToneCurveChannel;
    static constexpr int kSamples = 65;
    static constexpr std::array<double, 5> kLevels{0, 0.25, 0.5, 0.75, 1};

    explicit ToneCurveLogic(QObject* parent = nullptr);
    // An editor destroyed while dragging ends its drag (and closes the model's edit).
    ~ToneCurveLogic() override;

    const ToneCurves& curves() const { return curves_; }
    // The owner's side of the binding: the curves as they now are. Writes nothing back.
    void updateCurves(const ToneCurves& curves);
    QObject* model() const;
    void setModel(QObject* model);

    Channel channel() const { return channel_; }
    int channelIndex() const { return static_cast<int>(channel_); }
    void selectChannel(Channel channel);
    // Indices outside 0...3 are ignored.
    Q_INVOKABLE void selectChannelIndex(int index);
    int dragging() const { return dragging_.value_or(-1); }

    // The heights the editor shows for a channel: its list, or the straight line when the
    // list is not five long.
    std::vector<double> points(Channel channel) const;
    bool isModified(Channel channel) const;
    Q_INVOKABLE bool isModified(int channelIndex) const;

    // The 65 heights of a curve at t = i / 64, by the spline of the five heights (the straight
    // line when they do not make one), each in 0...1.
    static std::array<double, kSamples> curveSamples(const std::vector<double>& heights);
    // The handle whose input level is nearest to x (0...1); a tie picks the lower index.
    static int nearestHandle(double x);

    // One drag event on a canvas of width by height: the gesture's start x and current y.
    Q_INVOKABLE void dragChanged(double startX, double y, double width, double height);
    // The end of a drag: release, cancelled grab or destruction. Nothing when not dragging.
    Q_INVOKABLE void dragEnded();
    // The selected channel back to the straight line, as one edit.
    Q_INVOKABLE void resetChannel();
    // The middle handle up or down by 0.05, as one edit.
    Q_INVOKABLE void accessibilityAdjust(bool increment);

    QList<bool> dotChannels() const;
    bool resetEnabled() const { return isModified(channel_); }
    QString resetHelp() const;
    QString accessibilityLabel() const;
    QString accessibilityValue() const;
    // The channel buttons: "RGB", "R", "G", "B"; the channel's colour.
    Q_INVOKABLE QString buttonTitle(int channelIndex) const;
    Q_INVOKABLE QColor channelColor(int channelIndex) const;

signals:
    // The owner stores the curves and updates `curves` before returning.
    void write(const quorvel::ToneCurves& curves);
    void curvesChanged();
    void modelChanged();
    void channelChanged();
    void draggingChanged();
    void displayChanged();

private:
    void beginEdit();
    void commitEdit();
    // Writes the selected channel with `points` replacing its list.
    void writeChannel(std::vector<double> points);

    ToneCurves curves_;
    QPointer<AppModel> model_;
    Channel channel_ = Channel::master;
    std::optional<int> dragging_;
};

}  // namespace quorvel
