#pragma once
// The edit slider's logic: its fields, its view state and every operation, so that the QML item
// (EditSlider.qml) only lays out and forwards events.
//
// The value is bound the way a develop panel binds a recipe field: the owner keeps `value`
// current and handles `write(x)` synchronously (usually by writing the recipe, which updates
// `value` through its binding). Every write goes through setValue, which rounds to the format's
// quantum, clamps to the range and writes nothing when the result equals the current value.
// With `tracksUndo`, changes are bracketed by the model's recipe edit transaction: a drag holds
// it open from its first event to its end, so one gesture is one undo step.
//
// A drag always ends: a release, a cancelled grab and the destruction of a dragging slider all
// run dragEnded, once. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvel {

class AppModel;

class EditSliderLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    // How a value is quantised, shown and typed.
    enum class Format { number, ev, degrees, percent };
    Q_ENUM(Format)

private:
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(double value READ value WRITE updateValue NOTIFY valueChanged)
    Q_PROPERTY(double lower READ lower WRITE setLower NOTIFY fieldsChanged)
    Q_PROPERTY(double upper READ upper WRITE setUpper NOTIFY fieldsChanged)
    // The format by its name in QML: "number", "ev", "degrees" or "percent".
    Q_PROPERTY(QString format READ formatName WRITE setFormatName NOTIFY fieldsChanged)
    Q_PROPERTY(double reset READ reset WRITE setReset NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack WRITE setHasTrack NOTIFY fieldsChanged)
    Q_PROPERTY(bool tracksUndo READ tracksUndo WRITE setTracksUndo NOTIFY fieldsChanged)
    // The AppModel for the undo bracket (any other object counts as none).
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY fieldsChanged)

    Q_PROPERTY(bool isDragging READ isDragging NOTIFY viewStateChanged)
    Q_PROPERTY(bool isTrackHovered READ isTrackHovered WRITE setTrackHovered NOTIFY viewStateChanged)
    Q_PROPERTY(bool editingValue READ editingValue NOTIFY viewStateChanged)
    Q_PROPERTY(QString draftText READ draftText WRITE setDraftText NOTIFY viewStateChanged)
    Q_PROPERTY(bool textFocused READ textFocused NOTIFY viewStateChanged)

    // Positions on the track, 0 ... 1 (zero is not clamped; meaningful with a zero mark).
    Q_PROPERTY(double position READ position NOTIFY displayChanged)
    Q_PROPERTY(double resetPosition READ resetPosition NOTIFY displayChanged)
    Q_PROPERTY(double zeroPosition READ zeroPosition NOTIFY displayChanged)
    Q_PROPERTY(bool showsZeroMark READ showsZeroMark NOTIFY displayChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY displayChanged)
    Q_PROPERTY(bool isChanged READ isChanged NOTIFY displayChanged)

public:
    explicit EditSliderLogic(QObject* parent = nullptr);
    // A slider destroyed while dragging ends its drag (and closes the model's edit).
    ~EditSliderLogic() override;

    // The narrowest span positions, drags and steps work with.
    static constexpr double kMinimumSpan = 0.0001;

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    double value() const { return value_; }
    // The owner's side of the binding: the value as it now is. Writes nothing back.
    void updateValue(double value);
    double lower() const { return lower_; }
    void setLower(double lower);
    double upper() const { return upper_; }
    void setUpper(double upper);
    Format format() const { return format_; }
    void setFormat(Format format);
    QString formatName() const;
    // An unknown name leaves the format as it is.
    void setFormatName(const QString& name);
    double reset() const { return reset_; }
    void setReset(double reset);
    bool hasTrack() const { return hasTrack_; }
    void setHasTrack(bool hasTrack);
    bool tracksUndo() const { return tracksUndo_; }
    void setTracksUndo(bool tracksUndo);
    QObject* model() const;
    void setModel(QObject* model);

    bool isDragging() const { return isDragging_; }
    bool isTrackHovered() const { return isTrackHovered_; }
    void setTrackHovered(bool hovered);
    bool editingValue() const { return editingValue_; }
    const QString& draftText() const { return draftText_; }
    void setDraftText(const QString& text);
    bool textFocused() const { return textFocused_; }

    // Rounds `v` to the quantum, clamps it and writes it unless it equals the current value;
    // with `commit` and `tracksUndo` the write is its own recipe edit.
    Q_INVOKABLE void setValue(double v, bool commit);

    // One drag event: the gesture's start x, its current x and the track width; `alt` is the
    // fine-precision modifier as held at this event.
    void dragChanged(double startX, double x, double width, bool alt);
    // The same, reading Alt from the keyboard's current modifiers.
    Q_INVOKABLE void dragMoved(double startX, double x, double width);
    // The end of a drag: release, cancelled grab or destruction. Nothing when not dragging.
    Q_INVOKABLE void dragEnded();

    Q_INVOKABLE void beginTyping();
    Q_INVOKABLE void commitTypedValue();
    Q_INVOKABLE void cancelTyping();
    Q_INVOKABLE void textFocusChanged(bool focused);

    Q_INVOKABLE void accessibilityAdjust(bool increment);

    double span() const;
    double position() const;
    double resetPosition() const;
    double zeroPosition() const;
    bool showsZeroMark() const { return lower_ < 0 && upper_ > 0; }
    QString valueText() const;
    bool isChanged() const;

    // The number typed text stands for: units ("EV" in any case, "%", "°") and surrounding
    // white space removed, then a plain decimal number with an optional sign and exponent.
    // Nothing for other text and for non-finite results.
    static std::optional<double> parseTyped(const QString& text);

signals:
    // The owner stores `value` and updates the `value` property before returning.
    void write(double value);
    void fieldsChanged();
    void valueChanged();
    void viewStateChanged();
    void displayChanged();

private:
    void beginEdit();
    void commitEdit();

    QString title_;
    double value_ = 0;
    double lower_ = 0;
    double upper_ = 1;
    Format format_ = Format::number;
    double reset_ = 0;
    bool hasTrack_ = false;
    bool tracksUndo_ = false;
    QPointer<AppModel> model_;

    std::optional<double> lastDragX_;
    std::optional<double> preciseValue_;
    bool isDragging_ = false;
    bool isTrackHovered_ = false;
    bool editingValue_ = false;
    QString draftText_;
    bool textFocused_ = false;
};

}  // namespace quorvel
