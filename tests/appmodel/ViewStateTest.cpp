// The editor, histogram and grid view state: defaults, which assignments notify (and that
// only the assigned property's signal fires), and the clipping tests.
#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/EditSessionState.hpp"
#include "appmodel/GridViewState.hpp"
#include "appmodel/HistogramState.hpp"
#include "platform/imaging/Image.hpp"

namespace quorvel::testing {

namespace {

// One spy per signal of the object, so a test can check that nothing else fired.
class AllSignals {
public:
    // Starts at methodOffset(), so signals inherited from base classes, such as QObject's
    // destroyed, are left out. Recording begins at construction, so whatever the object emitted
    // earlier stays uncounted.
    explicit AllSignals(QObject* object) {
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            // The key is the bare signal name without parameters, so overloads of a signal would
            // share one entry, and the spy made last would replace the others.
            spies_[method.name().toStdString()] = std::make_unique<QSignalSpy>(object, method);
        }
    }
    // Emission counts of the signals that fired.
    std::map<std::string, int> fired() const {
        // Silent signals are left out of the map. A case that expects silence can then compare
        // with an empty map, and one unexpected signal is enough to make the maps differ.
        std::map<std::string, int> counts;
        for (const auto& [name, spy] : spies_)
            if (spy->count() > 0) counts[name] = int(spy->count());
        return counts;
    }

private:
    // Held by pointer because a QSignalSpy can't be copied or moved into the map.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

template <class State>
struct AssignCase {
    const char* label;
    std::function<void(State&)> before;  // not observed
    std::function<void(State&)> assign;  // observed
    // Signal name to emission count, compared for exact equality; an empty map means nothing may
    // fire.
    std::map<std::string, int> expected;
};

// Runs each case on a State of its own, so no case sees another's assignments. QFAIL records the
// failure and returns from this helper, so the first mismatch skips the remaining cases while the
// calling test function goes on.
template <class State>
void runAssignCases(const std::vector<AssignCase<State>>& cases) {
    for (const auto& c : cases) {
        const std::string label = c.label;
        State state;
        // A case written with {} holds an empty std::function, which tests false here and must not
        // be called; it starts from the default state.
        if (c.before) c.before(state);
        // Attached after the setup step and before the assignment. Created earlier, it would also
        // count the setup's signals, and "aiNote same text" would report one change instead of
        // none.
        AllSignals spies(&state);
        c.assign(state);
        if (spies.fired() != c.expected) {
            std::string got;
            for (const auto& [name, n] : spies.fired()) got += name + "=" + std::to_string(n) + " ";
            QFAIL(qPrintable(QString::fromStdString(label + ": fired " + got)));
        }
    }
}

// NaN compares unequal to itself, so a setter that checks with == or != sees a change each time
// NaN is assigned, even over NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ImageHandle onePixel() {
    ImageBuilder builder(1, 1, 4);
    // Fills the four floats of the single pixel, so the image's content is defined before build()
    // consumes the builder as an rvalue.
    for (int i = 0; i < 4; ++i) builder.data()[i] = 0.0f;
    return std::make_shared<const Image>(std::move(builder).build(0, 0));
}

// A 100-count histogram whose named channel holds `edgeCount` in the chosen edge bin.
std::vector<float> channel(float edgeCount, bool last, int bins = 128) {
    std::vector<float> v(bins, 0.0f);
    v[last ? bins - 1 : 0] = edgeCount;
    // The middle bin takes the remainder, so the total stays 100 and edgeCount reads as a
    // percentage: channel(2, false) puts 2 in bin 0 and 98 in bin 64. This needs at least three
    // bins to keep the middle apart from both edges; with one bin this line would overwrite the
    // edge count.
    v[bins / 2] = 100.0f - edgeCount;
    return v;
}

}  // namespace

// Qt Test runs each private slot as a test function. Q_OBJECT in a .cpp file needs the moc output
// included at the end, after the class.
class ViewStateTest : public QObject {
    Q_OBJECT

private slots:
    void editSessionDefaults() {
        EditSessionState s;
        QCOMPARE(s.interacting(), false);
        QCOMPARE(s.zoomScale(), 1.0);
        QCOMPARE(s.zoomToFit(), true);
        QCOMPARE(s.panOffset().width(), 0.0);
        QCOMPARE(s.panOffset().height(), 0.0);
        QVERIFY(s.beforeAfterMode() == BeforeAfterMode::off);
        QCOMPARE(s.splitPosition(), 0.5);
        QCOMPARE(s.holdBefore(), false);
        QVERIFY(s.canvasTool() == ActiveEditCanvasTool::none);
        QVERIFY(!s.selectedMaskID());
        // An absent id reads as empty text through this accessor.
        QCOMPARE(s.selectedMaskIDText(), QString());
        QCOMPARE(s.showMaskOverlay(), true);
        QCOMPARE(s.healRadius(), 3.0);
        QCOMPARE(s.healWorking(), false);
        QCOMPARE(s.aiMode(), false);
        QCOMPARE(s.aiBusy(), false);
        // Absent is not the same as an empty note: a case below counts going from absent to an
        // empty string as a change.
        QVERIFY(!s.aiNote());
        QCOMPARE(s.lastAIUndoAvailable(), false);
        QVERIFY(!s.activeDecoderVersion());
        QVERIFY(!s.activeRenderMs());
    }

    void gridAndHistogramDefaults() {
        GridViewState g;
        QVERIFY(g.viewMode() == LibraryViewMode::grid);
        QCOMPARE(g.showRejected(), false);
        QVERIFY(!g.compareSecondaryID());
        // qint64{4} gives both sides the same type, which the QCOMPARE template expects.
        QCOMPARE(g.columnCount(), qint64{4});
        QCOMPARE(g.gridSize(), 185.0);

        HistogramState h;
        QVERIFY(!h.histogram());
        QVERIFY(h.clipping() == HistogramClipping{});
        QVERIFY(!h.clippingOverlay());
        QCOMPARE(h.isShadowClipped(), false);
        QCOMPARE(h.isHighlightClipped(), false);
    }

    void editSessionNotifiesOnlyRealChanges() {
        const Uuid mask = Uuid::random();
        using S = EditSessionState;
        // The state type is named because it can't be deduced from a braced list. The "same" cases
        // without a setup step rely on the defaults checked above, such as zoomScale 1.0. The NaN
        // cases differ in what is observed: both zoomScale assignments are counted, giving 2,
        // while the first healRadius assignment is setup, giving 1.
        runAssignCases<S>({
            {"zoomScale to its current value", {}, [](S& s) { s.setZoomScale(1.0); }, {}},
            {"zoomScale changed", {}, [](S& s) { s.setZoomScale(2.0); }, {{"zoomScaleChanged", 1}}},
            {"zoomScale NaN twice", {}, [](S& s) { s.setZoomScale(kNaN); s.setZoomScale(kNaN); },
             {{"zoomScaleChanged", 2}}},
            {"healRadius NaN over NaN", [](S& s) { s.setHealRadius(kNaN); },
             [](S& s) { s.setHealRadius(kNaN); }, {{"healRadiusChanged", 1}}},
            {"panOffset equal", {}, [](S& s) { s.setPanOffset(QSizeF(0, 0)); }, {}},
            // QSizeF's own == is fuzzy; a tiny height change still counts.
            {"panOffset differs in height only", {}, [](S& s) { s.setPanOffset(QSizeF(0, 1e-13)); },
             {{"panOffsetChanged", 1}}},
            {"selectedMaskID absent to absent", {}, [](S& s) { s.setSelectedMaskID(std::nullopt); }, {}},
            {"selectedMaskID same id", [mask](S& s) { s.setSelectedMaskID(mask); },
             [mask](S& s) { s.setSelectedMaskID(mask); }, {}},
            {"selectedMaskID set", {}, [mask](S& s) { s.setSelectedMaskID(mask); },
             {{"selectedMaskIDChanged", 1}}},
            {"beforeAfterMode same", {}, [](S& s) { s.setBeforeAfterMode(BeforeAfterMode::off); }, {}},
            {"beforeAfterMode split", {}, [](S& s) { s.setBeforeAfterMode(BeforeAfterMode::split); },
             {{"beforeAfterModeChanged", 1}}},
            {"canvasTool heal", {}, [](S& s) { s.setCanvasTool(ActiveEditCanvasTool::heal); },
             {{"canvasToolChanged", 1}}},
            {"aiNote absent to empty text", {}, [](S& s) { s.setAiNote(std::string()); },
             {{"aiNoteChanged", 1}}},
            {"aiNote same text", [](S& s) { s.setAiNote("x"); }, [](S& s) { s.setAiNote("x"); }, {}},
            {"activeRenderMs same", [](S& s) { s.setActiveRenderMs(12.5); },
             [](S& s) { s.setActiveRenderMs(12.5); }, {}},
            {"activeRenderMs to absent", [](S& s) { s.setActiveRenderMs(12.5); },
             [](S& s) { s.setActiveRenderMs(std::nullopt); }, {{"activeRenderMsChanged", 1}}},
            {"zoomToFit same", {}, [](S& s) { s.setZoomToFit(true); }, {}},
            {"interacting on", {}, [](S& s) { s.setInteracting(true); }, {{"interactingChanged", 1}}},
        });
        // Once an id is set, the text accessor must give the same form as Uuid::text().
        EditSessionState s;
        s.setSelectedMaskID(mask);
        QCOMPARE(s.selectedMaskIDText(), QString::fromStdString(mask.text()));
    }

    void gridNotifiesOnlyRealChanges() {
        const Uuid other = Uuid::random();
        using G = GridViewState;
        // The silent columnCount and gridSize cases assign the defaults 4 and 185.0, so changing a
        // default means changing these cases too.
        runAssignCases<G>({
            {"columnCount same", {}, [](G& g) { g.setColumnCount(4); }, {}},
            {"columnCount changed", {}, [](G& g) { g.setColumnCount(5); }, {{"columnCountChanged", 1}}},
            {"gridSize same", {}, [](G& g) { g.setGridSize(185.0); }, {}},
            {"gridSize NaN", {}, [](G& g) { g.setGridSize(kNaN); }, {{"gridSizeChanged", 1}}},
            {"viewMode loupe", {}, [](G& g) { g.setViewMode(LibraryViewMode::loupe); }, {{"viewModeChanged", 1}}},
            {"compare partner same", [other](G& g) { g.setCompareSecondaryID(other); },
             [other](G& g) { g.setCompareSecondaryID(other); }, {}},
            {"compare partner cleared", [other](G& g) { g.setCompareSecondaryID(other); },
             [](G& g) { g.setCompareSecondaryID(std::nullopt); }, {{"compareSecondaryIDChanged", 1}}},
        });
    }

    void histogramNotifications() {
        // One handle shared by the cases below, so "same handle" really assigns the same pointer
        // twice.
        const ImageHandle overlay = onePixel();
        Histogram flat;
        flat.luma = channel(1.0f, false);
        using H = HistogramState;
        // Setting a histogram notifies even when it is equal to the old one or both are absent.
        // Clipping and overlay stay silent when the new value equals the current one.
        runAssignCases<H>({
            {"equal histogram still notifies", [flat](H& h) { h.setHistogram(flat); },
             [flat](H& h) { h.setHistogram(flat); }, {{"histogramChanged", 1}}},
            {"absent over absent still notifies", {}, [](H& h) { h.setHistogram(std::nullopt); },
             {{"histogramChanged", 1}}},
            {"clipping same", {}, [](H& h) { h.setClipping({}); }, {}},
            {"clipping highlights on", {}, [](H& h) { h.setClipping({false, true}); }, {{"clippingChanged", 1}}},
            {"overlay same handle", [overlay](H& h) { h.setClippingOverlay(overlay); },
             [overlay](H& h) { h.setClippingOverlay(overlay); }, {}},
            // A copy of the same image is another overlay: handles compare by identity.
            {"overlay other handle to an equal image", [overlay](H& h) { h.setClippingOverlay(overlay); },
             [overlay](H& h) { h.setClippingOverlay(std::make_shared<const Image>(*overlay)); },
             {{"clippingOverlayChanged", 1}}},
            {"overlay cleared", [overlay](H& h) { h.setClippingOverlay(overlay); },
             [](H& h) { h.setClippingOverlay(nullptr); }, {{"clippingOverlayChanged", 1}}},
        });
    }

    void clippingTests() {
        struct Case {
            const char* label;
            std::function<Histogram()> make;
            bool shadow;
            bool highlight;
        };
        // The limit is exclusive: 1.5 of 100 is not clipped, 2 of 100 is. One channel over it is
        // enough, as the green-only case shows with the others empty. A single bin of 5 is both
        // first and last and holds 100 %, so both ends report clipping.
        const std::vector<Case> cases = {
            {"luma 2 of 100 in the first bin", [] { Histogram h; h.luma = channel(2, false); return h; },
             true, false},
            {"luma exactly 1.5 %", [] { Histogram h; h.luma = channel(1.5f, false); return h; }, false, false},
            {"all-zero channels", [] {
                 Histogram h;
                 // The bins exist but add up to zero, so there is no total to take a share of; the
                 // result must be false, as for empty channels.
                 h.luma = h.red = h.green = h.blue = std::vector<float>(128, 0.0f);
                 return h;
             }, false, false},
            {"empty channels", [] { return Histogram{}; }, false, false},
            {"red 1 %, blue 3 % in the last bin", [] {
                 Histogram h;
                 h.red = channel(1, true);
                 h.blue = channel(3, true);
                 return h;
             }, false, true},
            {"green only, 2 % in the first bin", [] { Histogram h; h.green = channel(2, false); return h; },
             true, false},
            {"single-bin channel is both edges", [] { Histogram h; h.luma = {5.0f}; return h; }, true, true},
        };
        for (const auto& c : cases) {
            HistogramState state;
            state.setHistogram(c.make());
            // A failure ends the whole test function here, with the label telling which case it
            // was.
            QVERIFY2(state.isShadowClipped() == c.shadow, c.label);
            QVERIFY2(state.isHighlightClipped() == c.highlight, c.label);
        }

        // Without a histogram both are false whatever the switches say; the derived values
        // are announced with the histogram.
        HistogramState state;
        state.setClipping({true, true});
        QVERIFY(!state.isShadowClipped());
        QVERIFY(!state.isHighlightClipped());
        const QMetaObject* meta = state.metaObject();
        for (const char* name : {"isShadowClipped", "isHighlightClipped"}) {
            // A missing property has index -1 and yields an invalid QMetaProperty without a notify
            // signal, so a renamed property fails on the next check with its name.
            const QMetaProperty p = meta->property(meta->indexOfProperty(name));
            QVERIFY2(p.hasNotifySignal(), name);
            QCOMPARE(p.notifySignal().name(), QByteArray("histogramChanged"));
        }
    }
};

}  // namespace quorvel::testing

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(quorvel::testing::ViewStateTest)
#include "ViewStateTest.moc"
