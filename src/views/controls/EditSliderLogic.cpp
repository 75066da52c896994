/*
 * Turns drags, typed text and accessibility steps into rounded, clamped writes, and derives from
 * the value and range what the slider shows. Changes asked for by the user go through setValue,
 * which emits write and leaves value_ alone; the new value comes back through updateValue. The
 * first dragChanged of a gesture opens the recipe edit and dragEnded closes it, with preciseValue_
 * carrying the unrounded position in between. beginTyping fills the draft text, and
 * commitTypedValue, cancelTyping or the start of a drag closes it.
 */
#include "views/controls/EditSliderLogic.hpp"

#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "appmodel/AppModel.hpp"
#include "platform/base/RawValueTable.hpp"
#include "platform/base/Rounding.hpp"

namespace quorvel {

namespace {

constexpr auto kFormatRaw = rawValueTable<EditSliderLogic::Format>({
    {EditSliderLogic::Format::number, "number"},
    {EditSliderLogic::Format::ev, "ev"},
    {EditSliderLogic::Format::degrees, "degrees"},
    {EditSliderLogic::Format::percent, "percent"},
});

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

EditSliderLogic::EditSliderLogic(QObject* parent) : QObject(parent) {
    // Positions, texts and the changed flag are computed from both the fields and the value, so
    // either signal has to make bindings on them re-read.
    connect(this, &EditSliderLogic::fieldsChanged, this, &EditSliderLogic::displayChanged);
    connect(this, &EditSliderLogic::valueChanged, this, &EditSliderLogic::displayChanged);
}

EditSliderLogic::~EditSliderLogic() { dragEnded(); }

void EditSliderLogic::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit fieldsChanged();
}

void EditSliderLogic::updateValue(double value) {
    // An owner echoing the same value back stops here, so a write answered through the binding
    // does not set off another round of signals.
    if (value == value_) return;
    value_ = value;
    emit valueChanged();
}

void EditSliderLogic::setLower(double lower) {
    if (lower == lower_) return;
    lower_ = lower;
    emit fieldsChanged();
}

void EditSliderLogic::setUpper(double upper) {
    if (upper == upper_) return;
    upper_ = upper;
    emit fieldsChanged();
}

void EditSliderLogic::setFormat(Format format) {
    if (format == format_) return;
    format_ = format;
    emit fieldsChanged();
}

QString EditSliderLogic::formatName() const {
    const std::string_view raw = kFormatRaw.rawValue(format_);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void EditSliderLogic::setFormatName(const QString& name) {
    if (const auto format = kFormatRaw.fromRaw(name.toStdString())) setFormat(*format);
}

void EditSliderLogic::setReset(double reset) {
    if (reset == reset_) return;
    reset_ = reset;
    emit fieldsChanged();
}

void EditSliderLogic::setHasTrack(bool hasTrack) {
    if (hasTrack == hasTrack_) return;
    hasTrack_ = hasTrack;
    emit fieldsChanged();
}

void EditSliderLogic::setTracksUndo(bool tracksUndo) {
    if (tracksUndo == tracksUndo_) return;
    tracksUndo_ = tracksUndo;
    emit fieldsChanged();
}

QObject* EditSliderLogic::model() const { return model_.data(); }

void EditSliderLogic::setModel(QObject* model) {
    // The cast gives null for an object of another type, which clears the model and turns the undo
    // bracket off.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    emit fieldsChanged();
}

void EditSliderLogic::setTrackHovered(bool hovered) {
    if (hovered == isTrackHovered_) return;
    isTrackHovered_ = hovered;
    emit viewStateChanged();
}

void EditSliderLogic::setDraftText(const QString& text) {
    if (text == draftText_) return;
    draftText_ = text;
    emit viewStateChanged();
}

void EditSliderLogic::beginEdit() {
    // model_ is a QPointer and reads as null once the model is destroyed, so a drag that outlives
    // its model skips the bracket.
    if (tracksUndo_ && model_) model_->beginRecipeEdit();
}

void EditSliderLogic::commitEdit() {
    if (tracksUndo_ && model_) model_->commitRecipeEdit();
}

void EditSliderLogic::setValue(double v, bool commit) {
    // Hundredths are divided out rather than multiplied by 0.01, so a value already on the
    // quantum comes back as the same double and writes nothing.
    double x = format_ == Format::ev ? roundToPlaces(v, 2) : roundHalfAwayFromZero(v);
    // Clamping follows rounding, so a bound that is off the quantum can still be reached: in ev
    // format with an upper bound of 0.333, 0.4 is written as 0.333. If the bounds are crossed, the
    // upper one wins.
    x = std::min(std::max(x, lower_), upper_);
    // NaN passes through the min and max above unchanged and is stopped here.
    if (!std::isfinite(x) || x == value_) return;
    // During a drag the edit is already open, so the write goes out without a bracket of its own.
    if (!commit) {
        emit write(x);
        return;
    }
    beginEdit();
    emit write(x);
    commitEdit();
}

void EditSliderLogic::dragMoved(double startX, double x, double width) {
    dragChanged(startX, x, width, QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier));
}

void EditSliderLogic::dragChanged(double startX, double x, double width, bool alt) {
    const double w = std::max(width, 1.0);
    const double s = span();
    // The first event only sets the baseline: movement between startX and x is not applied, and
    // later events add their own deltas from x.
    if (!isDragging_) {
        isDragging_ = true;
        // An open text field closes without applying its text.
        editingValue_ = false;
        textFocused_ = false;
        lastDragX_ = x;
        // Emitted after the editing flags are cleared, so if the field loses focus in response,
        // textFocusChanged finds no edit open and commits nothing.
        emit viewStateChanged();
        beginEdit();
        // A press with Alt held starts from the current value and never jumps to the pointer.
        if (alt) {
            preciseValue_ = value_;
            return;
        }
        const double target = lower_ + clamp01(startX / w) * s;
        // A press within 4% of the span counts as grabbing the knob and does not move it. On a 0
        // to 100 range at 50, pressing at 53 keeps 50, while pressing at 60 jumps there.
        if (std::abs(target - value_) > 0.04 * s) {
            preciseValue_ = target;
            setValue(target, false);
        } else {
            preciseValue_ = value_;
        }
        return;
    }
    const double dx = lastDragX_ ? x - *lastDragX_ : 0.0;
    lastDragX_ = x;
    const double k = alt ? 0.1 : 1.0;
    const double base = preciseValue_.value_or(value_);
    // The sum builds on the unrounded value, or slow drags would be lost to rounding. With a span
    // of 100 and a width of 200, moving 4 with Alt adds 0.2: from 50, three such moves reach 50.6,
    // and only the third writes, giving 51 in number format.
    const double next = std::min(std::max(base + k * (dx / w) * s, lower_), upper_);
    preciseValue_ = next;
    setValue(next, false);
}

void EditSliderLogic::dragEnded() {
    if (!isDragging_) return;
    // Cleared before the signal and the commit, so a nested call returns at the check above and
    // the edit is committed once.
    isDragging_ = false;
    lastDragX_.reset();
    preciseValue_.reset();
    emit viewStateChanged();
    commitEdit();
}

void EditSliderLogic::beginTyping() {
    if (format_ == Format::ev) {
        // A point as separator whatever the locale, as the parser reads it back.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value_, std::chars_format::fixed, 2);
        // If the number does not fit the buffer the draft is left empty, which parseTyped rejects,
        // so committing it changes nothing.
        draftText_ = QString::fromLatin1(buffer, result.ec == std::errc() ? result.ptr - buffer : 0);
    } else {
        // No "+", but a negative value keeps its minus: Return on an untouched draft changes nothing.
        draftText_ = QString::number(static_cast<qlonglong>(roundToInt64(value_)));
    }
    editingValue_ = true;
    textFocused_ = true;
    emit viewStateChanged();
}

std::optional<double> EditSliderLogic::parseTyped(const QString& text) {
    QString rest = text;
    rest.remove(QStringLiteral("EV"), Qt::CaseInsensitive);
    rest.remove(QLatin1Char('%'));
    rest.remove(QChar(0x00B0));
    const std::string bytes = rest.trimmed().toStdString();
    const char* first = bytes.data();
    const char* last = bytes.data() + bytes.size();
    if (first != last && *first == '+') {
        ++first;
        // from_chars takes a minus but no plus, so the plus is skipped by hand. Without this check
        // "+-5" would then be read as -5.
        if (first != last && (*first == '-' || *first == '+')) return std::nullopt;
    }
    if (first == last) return std::nullopt;
    double parsed = 0;
    const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    // The whole text has to be consumed: "1,5" stops at the comma and is rejected, not read as 1.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

void EditSliderLogic::commitTypedValue() {
    // Closing the edit before the signal keeps a focus loss that follows from committing the same
    // draft again. Text that does not parse leaves the value as it was.
    editingValue_ = false;
    textFocused_ = false;
    emit viewStateChanged();
    if (const auto typed = parseTyped(draftText_)) setValue(*typed, tracksUndo_);
}

void EditSliderLogic::cancelTyping() {
    editingValue_ = false;
    textFocused_ = false;
    emit viewStateChanged();
}

void EditSliderLogic::textFocusChanged(bool focused) {
    if (textFocused_ != focused) {
        textFocused_ = focused;
        emit viewStateChanged();
    }
    // Losing focus applies the draft; after a commit, a cancel or the start of a drag
    // editingValue_ is already false.
    if (!focused && editingValue_) commitTypedValue();
}

void EditSliderLogic::accessibilityAdjust(bool increment) {
    // Outside ev a step is a fiftieth of the span in whole units, at least 1: a span of 100 gives
    // 2, and a span of 10 gives 1, since 0.2 rounds to 0 and would not move the value.
    const double step = format_ == Format::ev ? 0.05 : std::max(roundHalfAwayFromZero(span() / 50), 1.0);
    setValue(value_ + (increment ? step : -step), tracksUndo_);
}

// The lower limit keeps the divisions by the span defined when the bounds are equal or crossed.
double EditSliderLogic::span() const { return std::max(upper_ - lower_, kMinimumSpan); }

double EditSliderLogic::position() const { return clamp01((value_ - lower_) / span()); }

double EditSliderLogic::resetPosition() const {
    const double clamped = std::min(std::max(reset_, lower_), upper_);
    return clamp01((clamped - lower_) / span());
}

// For a range of -100 to 300 this is 100 / 400 = 0.25.
double EditSliderLogic::zeroPosition() const { return (0 - lower_) / span(); }

QString EditSliderLogic::valueText() const {
    if (format_ == Format::ev) {
        const QString number = QLocale().toString(value_, 'f', 2);
        return (value_ > 0 ? QStringLiteral("+") : QString()) + number + QStringLiteral(" EV");
    }
    const std::int64_t rounded = roundToInt64(value_);
    QString text = QString::number(static_cast<qlonglong>(rounded));
    switch (format_) {
        case Format::number:
        case Format::degrees:
            // Tests the rounded number, so 0.4 shows as "0" and not "+0"; ranges that do not go
            // below zero get no plus.
            if (rounded >= 1 && lower_ < 0) text.prepend(QLatin1Char('+'));
            if (format_ == Format::degrees) text.append(QChar(0x00B0));
            return text;
        case Format::percent: return text + QLatin1Char('%');
        case Format::ev: break;
    }
    return text;
}

bool EditSliderLogic::isChanged() const {
    // The tolerance is about half a quantum, so a value of 0.3 with a reset of 0 does not count as
    // changed in number format.
    return std::abs(value_ - reset_) > (format_ == Format::ev ? 0.005 : 0.4);
}

}  // namespace quorvel
