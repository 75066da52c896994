// The controls in QML on a fixture library: a slider over the active photo's exposure (drag,
// cancelled grab, destruction mid-drag, typing), the floating-tool flag through nested items
// and the panels-expanded broadcast.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QStyleHints>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <string>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/controls/PanelsBroadcast.hpp"
#include "views/controls/ToneCurveLogic.hpp"
#include "views/support/ViewHarness.hpp"

// Sends synthetic mouse and key events to the QML controls in a harness window and checks what
// they leave in the model's recipe and undo stack. Rig loads the test scene and looks up its
// items, so its show() has to succeed before a test uses the item pointers. ExposureOwner and
// CurvesOwner close the loop around a control: its write signal goes into the active photo's
// recipe, and the stored value is then set back on the control. The last two tests leave the
// recipe alone and read properties of the scene, for an inherited flag and for a process-wide
// broadcast.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)

namespace quorvel::testing {

// The develop panel's side of the binding: the slider shows the active photo's exposure and
// its writes go into the recipe.
class ExposureOwner : public QObject {
    Q_OBJECT

public:
    ExposureOwner(AppModel& model, QQuickItem& slider) : model_(model), slider_(slider) {
        // QQuickItem has no C++ member for this signal, so the connection is made by signature
        // text at run time. The texts must match exactly: a mismatch compiles, prints a warning
        // and leaves the slider's writes unheard.
        connect(&slider, SIGNAL(write(double)), this, SLOT(write(double)));
        refresh();
    }
    double exposure() const { return model_.recipeBinding().get().exposure; }
    // Runs at construction and after each write. The owner doesn't listen to the model, so a test
    // that changes the recipe by another way, such as redo, calls this before it uses the slider
    // again.
    void refresh() { slider_.setProperty("value", exposure()); }

public slots:
    // Reads the whole recipe, changes one field and stores it back, so the photo's other settings
    // survive. The refresh then shows the slider what the recipe really holds rather than what was
    // asked.
    void write(double value) {
        LookRecipe recipe = model_.recipeBinding().get();
        recipe.exposure = value;
        model_.recipeBinding().set(recipe);
        refresh();
    }

private:
    // Both are references to objects owned elsewhere, so the owner has to go before the slider
    // does.
    AppModel& model_;
    QQuickItem& slider_;
};

// The same for the curve editor and the active photo's curves.
class CurvesOwner : public QObject {
    Q_OBJECT

public:
    CurvesOwner(AppModel& model, QQuickItem& editor) : model_(model), editor_(editor) {
        connect(&editor, SIGNAL(write(QVariant)), this, SLOT(write(QVariant)));
        refresh();
    }
    // A recipe may have no adjustments at all; that reads as default curves.
    ToneCurves curves() const {
        const LookRecipe recipe = model_.recipeBinding().get();
        return recipe.adjustments ? recipe.adjustments->curves : ToneCurves{};
    }
    void refresh() { editor_.setProperty("curves", QVariant::fromValue(curves())); }

public slots:
    // A QVariant that holds no ToneCurves, and can't be converted, unpacks to default curves, not
    // to an error.
    void write(const QVariant& value) {
        LookRecipe recipe = model_.recipeBinding().get();
        // The first curve edit of a photo has no adjustments to write into, so default ones are
        // made; existing ones are kept and only their curves replaced.
        if (!recipe.adjustments) recipe.adjustments = LookAdjustments{};
        recipe.adjustments->curves = value.value<ToneCurves>();
        model_.recipeBinding().set(recipe);
        refresh();
    }

private:
    AppModel& model_;
    QQuickItem& editor_;
};

namespace {

const QUrl kSmoke = QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/controls/ControlsSmoke.qml"));

// Member order matters on the way out: the owners are destroyed first, then the model they refer
// to, then the harness that made it.
struct Rig {
    ViewHarness harness{{.photos = 2}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    QQuickWindow* window = nullptr;
    QQuickItem* slider = nullptr;
    QQuickItem* track = nullptr;
    QQuickItem* canvas = nullptr;
    std::unique_ptr<ExposureOwner> owner;
    std::unique_ptr<CurvesOwner> curvesOwner;

    // Reports failure as false because QVERIFY leaves with a plain return, which a function
    // returning bool can't use. Tests therefore wrap the call in a QVERIFY of their own.
    bool show() {
        model->launch();
        window = harness.show(kSmoke, QSize(600, 340), model.get());
        if (!window) return false;
        slider = findItem(*window, QStringLiteral("exposureSlider"));
        track = findItem(*window, QStringLiteral("sliderTrackInput"));
        // The owners read the active photo's recipe as soon as they are built, so the items and
        // the active photo are checked first.
        if (!slider || !track || !model->activeID()) return false;
        owner = std::make_unique<ExposureOwner>(*model, *slider);
        QQuickItem* editor = findItem(*window, QStringLiteral("curveEditor"));
        canvas = findItem(*window, QStringLiteral("curveCanvas"));
        if (!editor || !canvas) return false;
        curvesOwner = std::make_unique<CurvesOwner>(*model, *editor);
        return true;
    }
    // A point on the curve canvas at fractions of its size.
    QPoint onCanvas(double fx, double fy) const {
        // Scene y grows downwards while curve values grow upwards, so fy 0.2 stands for a curve
        // value of 0.8.
        return canvas->mapToScene(QPointF(fx * canvas->width(), fy * canvas->height())).toPoint();
    }
    // A point on the exposure track at fraction f of its width.
    QPoint at(double f) const {
        return track->mapToScene(QPointF(f * track->width(), track->height() / 2)).toPoint();
    }
};

}  // namespace

class ControlsSmoke : public QObject {
    Q_OBJECT

private slots:
    // The press at 0.5 meets the handle at 0 EV, so nothing jumps. The drag to 0.75 covers a
    // quarter of a 10 EV range, which gives 2.5; the tolerance absorbs rounding to whole pixels.
    void draggingTheExposureSliderIsOneUndoStep() {
        Rig rig;
        QVERIFY(rig.show());
        QCOMPARE(rig.owner->exposure(), 0.0);
        QTest::mousePress(rig.window, Qt::LeftButton, Qt::NoModifier, rig.at(0.5));
        // The edit opens at the press, before any movement, so all writes of the drag fall into
        // one undo step.
        QVERIFY(rig.model->editState()->interacting());
        QTest::mouseMove(rig.window, rig.at(0.6));
        QTest::mouseMove(rig.window, rig.at(0.75));
        QTest::mouseRelease(rig.window, Qt::LeftButton, Qt::NoModifier, rig.at(0.75));
        QVERIFY(!rig.model->editState()->interacting());
        QVERIFY(qAbs(rig.owner->exposure() - 2.5) < 0.05);
        QCOMPARE(rig.model->undoStack().size(), std::size_t(1));
        // Only the sign and the first digit are compared, as pixel rounding can change the
        // decimals.
        QCOMPARE(findItem(*rig.window, QStringLiteral("sliderValue"))->property("text").toString().left(2),
                 QStringLiteral("+2"));
        screenshot(*rig.window, QStringLiteral("controls-slider"));
        rig.model->undo();
        QCOMPARE(rig.owner->exposure(), 0.0);

        // A double click on the title resets, as a step of its own; at the reset value it
        // records nothing.
        rig.model->redo();
        // Redo changed the recipe behind the slider's back. Without this the slider would still
        // show the value from before, and the reset would start from that.
        rig.owner->refresh();
        QQuickItem* title = findItem(*rig.window, QStringLiteral("sliderTitle"));
        const QPoint centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        QTest::mouseDClick(rig.window, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE(rig.owner->exposure(), 0.0);
        QCOMPARE(rig.model->undoStack().size(), std::size_t(2));
        // Waits out the double click interval so that the next clicks count as a new double click
        // and not as a continuation of the last one.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseDClick(rig.window, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(rig.model->undoStack().size(), std::size_t(2));
    }

    // The press at 0.1 is far from the handle at 0.5, yet with Alt held it must not jump. Moving
    // from 0.1 to 0.6 is half the track, 5 EV at full speed and 0.5 EV at a tenth.
    void holdingAltDragsAtATenthOfTheSpeed() {
        Rig rig;
        QVERIFY(rig.show());
        // Alt comes from the keyboard's state at each event, which the events here set.
        QTest::mousePress(rig.window, Qt::LeftButton, Qt::AltModifier, rig.at(0.1));
        QCOMPARE(rig.owner->exposure(), 0.0);
        // QTest::mouseMove takes no modifiers, so the moves are sent through mouseEvent to keep
        // Alt held.
        QTest::mouseEvent(QTest::MouseMove, rig.window, Qt::NoButton, Qt::AltModifier, rig.at(0.35));
        QTest::mouseEvent(QTest::MouseMove, rig.window, Qt::NoButton, Qt::AltModifier, rig.at(0.6));
        QTest::mouseRelease(rig.window, Qt::LeftButton, Qt::AltModifier, rig.at(0.6));
        QVERIFY2(qAbs(rig.owner->exposure() - 0.5) < 0.02, qPrintable(QString::number(rig.owner->exposure())));
        QCOMPARE(rig.model->undoStack().size(), std::size_t(1));
    }

    // Both endings must commit what was dragged so far as one step, without waiting for a release.
    void aDragEndsWhenItsGrabIsTakenOrItsSliderDestroyed() {
        for (const bool destroy : {false, true}) {
            Rig rig;
            QVERIFY(rig.show());
            const QPoint end = rig.at(0.7);
            QTest::mousePress(rig.window, Qt::LeftButton, Qt::NoModifier, rig.at(0.5));
            QTest::mouseMove(rig.window, end);
            QVERIFY(rig.model->editState()->interacting());
            if (destroy) {
                // The owner refers to the slider, so it goes before the slider is deleted.
                rig.owner.reset();
                delete rig.slider;
            } else {
                QQuickItem* grabber = rig.window->mouseGrabberItem();
                QVERIFY(grabber);
                grabber->ungrabMouse();
            }
            QVERIFY2(!rig.model->editState()->interacting(), destroy ? "destroyed" : "ungrabbed");
            QCOMPARE(rig.model->undoStack().size(), std::size_t(1));
            // The button comes up after the drag has already ended; this late release must not add
            // a second step.
            QTest::mouseRelease(rig.window, Qt::LeftButton, Qt::NoModifier, end);
            QCOMPARE(rig.model->undoStack().size(), std::size_t(1));
            rig.model->undo();
            // Read from the model directly, since in the destroyed case the owner is gone.
            QCOMPARE(rig.model->recipeBinding().get().exposure, 0.0);
        }
    }

    void typingAnExactValue() {
        Rig rig;
        QVERIFY(rig.show());
        QQuickItem* value = findItem(*rig.window, QStringLiteral("sliderValue"));
        QCOMPARE(value->property("text").toString(), QStringLiteral("0.00 EV"));
        click(*rig.window, *value);
        QQuickItem* field = nullptr;
        // The field exists only while a value is being typed, so the lookup is repeated until it
        // appears and the pointer is set inside the condition.
        QTRY_VERIFY((field = findItem(*rig.window, QStringLiteral("sliderField"))) != nullptr);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("0.00"));
        // Selects the whole draft so that the typed text replaces "0.00" instead of being added to
        // it.
        QTest::keyClick(rig.window, Qt::Key_A, Qt::ControlModifier);
        for (const char c : std::string("1.5 EV")) QTest::keyClick(rig.window, c);
        key(*rig.window, Qt::Key_Return);
        QCOMPARE(rig.owner->exposure(), 1.5);
        QCOMPARE(rig.model->undoStack().size(), std::size_t(1));
        QTRY_VERIFY(findItem(*rig.window, QStringLiteral("sliderField")) == nullptr);
        QCOMPARE(value->property("text").toString(), QStringLiteral("+1.50 EV"));
    }

    void aHandleDragIsOneUndoStepAndADoubleClickStraightensTheChannel() {
        Rig rig;
        QVERIFY(rig.show());
        // The logic object is reached through the editor's QML property; the cast gives null if
        // the property holds anything else, which the next check catches.
        auto* logic = qobject_cast<ToneCurveLogic*>(
            findItem(*rig.window, QStringLiteral("curveEditor"))->property("logic").value<QObject*>());
        QVERIFY(logic);
        QQuickItem* reset = findItem(*rig.window, QStringLiteral("curveReset"));
        click(*rig.window, *findItem(*rig.window, QStringLiteral("curveChannel1")));
        QCOMPARE(logic->channel(), ToneCurveChannel::red);
        QCOMPARE(logic->accessibilityLabel(), QStringLiteral("Tone curve, Red channel"));
        QVERIFY(!reset->isEnabled());

        // The pointer's x after the press does not matter: the middle handle follows its height.
        QTest::mousePress(rig.window, Qt::LeftButton, Qt::NoModifier, rig.onCanvas(0.5, 0.5));
        QVERIFY(rig.model->editState()->interacting());
        QTest::mouseMove(rig.window, rig.onCanvas(0.5, 0.35));
        // x 0.9 lies nearest the last handle, but the handle caught at the press stays the one
        // that moves. Its height ends at 1 - 0.2 = 0.8, while its neighbours keep 0.25 and 0.75.
        QTest::mouseMove(rig.window, rig.onCanvas(0.9, 0.2));
        QTest::mouseRelease(rig.window, Qt::LeftButton, Qt::NoModifier, rig.onCanvas(0.9, 0.2));
        QVERIFY(!rig.model->editState()->interacting());
        const std::vector<double> red = rig.curvesOwner->curves().red;
        QCOMPARE(red.size(), std::size_t(5));
        QVERIFY2(qAbs(red[2] - 0.8) < 0.02, qPrintable(QString::number(red[2])));
        QCOMPARE(red[1], 0.25);
        QCOMPARE(red[3], 0.75);
        QCOMPARE(rig.curvesOwner->curves().master, ToneCurves::identityCurve());
        QCOMPARE(rig.model->undoStack().size(), std::size_t(1));
        QVERIFY(reset->isEnabled());
        screenshot(*rig.window, QStringLiteral("controls-gallery"));

        click(*rig.window, *findItem(*rig.window, QStringLiteral("curveChannel0")));
        // With another channel selected, the bent red channel carries a dot and the untouched
        // channel 0 doesn't.
        QVERIFY(findItem(*rig.window, QStringLiteral("curveChannelDot1"))->isVisible());
        QVERIFY(!findItem(*rig.window, QStringLiteral("curveChannelDot0"))->isVisible());
        click(*rig.window, *findItem(*rig.window, QStringLiteral("curveChannel1")));

        // The point is at height 0.9 where the straight curve has 0.25, so the double click
        // needn't hit the line to straighten the channel.
        QTest::mouseDClick(rig.window, Qt::LeftButton, Qt::NoModifier, rig.onCanvas(0.25, 0.1));
        QTRY_COMPARE(rig.curvesOwner->curves().red, ToneCurves::identityCurve());
        QVERIFY(!rig.model->editState()->interacting());
        QVERIFY(!reset->isEnabled());
        rig.model->undo();
        QVERIFY(rig.curvesOwner->curves().red != ToneCurves::identityCurve());
    }

    void theFloatingFlagComesFromTheNearestAncestorThatSetsIt() {
        Rig rig;
        QVERIFY(rig.show());
        QQuickItem* inner = findItem(*rig.window, QStringLiteral("inner"));
        QQuickItem* overridden = findItem(*rig.window, QStringLiteral("overridden"));
        QQuickItem* docked = findItem(*rig.window, QStringLiteral("docked"));
        QVERIFY(inner && overridden && docked);
        QCOMPARE(inner->property("floating").toBool(), true);
        QCOMPARE(overridden->property("floating").toBool(), false);
        QCOMPARE(docked->property("floating").toBool(), false);
        QQuickItem* root = rig.window->contentItem()->childItems().front();
        // The flag is live: clearing it on the root reaches the nested item without rebuilding the
        // scene.
        root->setProperty("toolActive", false);
        QCOMPARE(inner->property("floating").toBool(), false);
        // Moved under a floating item, an item reads the new ancestor's flag.
        root->setProperty("toolActive", true);
        // Changes only the visual parent, not the QObject parent, so the flag has to follow the
        // visual tree.
        docked->setParentItem(findItem(*rig.window, QStringLiteral("middle")));
        QCOMPARE(docked->property("floating").toBool(), true);
    }

    void theBroadcastReachesEveryListener() {
        Rig rig;
        QVERIFY(rig.show());
        QQuickItem* root = rig.window->contentItem()->childItems().front();
        PanelsBroadcast::shared().post(false);
        // Checked straight after the post, so delivery has to be synchronous. Comparing with a
        // QVariant instead of calling toBool keeps an unset property from passing as false.
        QCOMPARE(root->property("heardFirst"), QVariant(false));
        QCOMPARE(root->property("heardSecond"), QVariant(false));
        PanelsBroadcast::shared().post(true);
        QCOMPARE(root->property("heardFirst"), QVariant(true));
        QCOMPARE(root->property("heardSecond"), QVariant(true));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The temporary home comes before the application object, so that paths looked up from then on
    // point there and not into the user's own home.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded; later
    // calls have no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::ControlsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "ControlsSmoke.moc"
