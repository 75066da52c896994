// The develop inspector during an Exposure drag: EditPanel at 316 x 900 offscreen on the
// software scene graph, with the real model on a 200-photo fixture library, 50 user presets
// and 10 snapshots on the active photo. 60 ticks of the Light section's Exposure slider are
// driven through its slider logic (one drag, so one recipe edit), and a frame is rendered after
// each tick. Rows:
//   AllExpanded  all fourteen sections docked and expanded
//   LightOnly    only Light expanded
// Reported: ms per tick (wall clock), QML items created during the ticks (goal 0), and photo
// reads per tick (goal 1): the inspector's sections read the photo only through the shared
// ActivePhoto, which reads the catalog once per model announcement, so the reads are the
// model's announcements during the ticks. Goal: AllExpanded / LightOnly <= 1.5, both measured
// in the same run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ViewBench.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/EditTool.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace {

using namespace quorvel;
using namespace quorvel::testing;

constexpr int kTicks = 60;
const QSize kInspector(316, 900);

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void pump(double seconds) {
    const double end = now() + seconds;
    do {
        QCoreApplication::processEvents();
    } while (now() < end);
}

QQuickItem* find(QQuickWindow& window, const QString& name) { return findItem(window, name); }

// Every item of the window's tree.
void visit(QQuickItem* item, const std::function<void(QQuickItem*)>& f) {
    f(item);
    for (QQuickItem* child : item->childItems()) visit(child, f);
}

struct Inspector : BenchLibrary {
    QQuickWindow* window = nullptr;

    Inspector() : BenchLibrary({.photos = 200}) {
        installPanels();
        model->launch();
        for (int i = 0; i < 50; ++i) {
            const ProfessionalPreset& look = ProfessionalPreset::all()[static_cast<std::size_t>(i) % 18];
            model->presets().add("Preset " + std::to_string(i + 1), look.apply(uneditedLookRecipe()));
        }
        for (int i = 0; i < 10; ++i) {
            LookRecipe recipe = model->recipeBinding().get();
            recipe.exposure = 0.1 * i;
            model->setRecipe(recipe);
            model->saveSnapshot("Snapshot " + std::to_string(i + 1));
        }
        model->setRecipe(uneditedLookRecipe());
        model->setWorkspace(Workspace::edit);
        window = harness->show(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Panels/EditPanel.qml")), kInspector,
                               model.get());
        pump(0.5);
    }

    PanelSectionLogic* section(EditTool tool) {
        QQuickItem* item = find(*window, QStringLiteral("section-") + QString::fromUtf8(rawValue(tool).data()));
        return item ? item->property("logic").value<PanelSectionLogic*>() : nullptr;
    }
    bool expandOnly(bool all) {
        for (EditTool tool : allEditTools()) {
            PanelSectionLogic* logic = section(tool);
            if (!logic) return false;
            const bool want = all || tool == EditTool::light;
            if (logic->expanded() != want) logic->headerClicked(false);
        }
        pump(0.5);  // the expansion springs settle
        // Light at the top of the scroller in both rows, so the drawn slider is in sight.
        QQuickItem* scroller = find(*window, QStringLiteral("sectionScroller"));
        QQuickItem* light = find(*window, QStringLiteral("section-light"));
        if (!scroller || !light) return false;
        auto* content = scroller->property("contentItem").value<QQuickItem*>();
        scroller->setProperty("contentY", light->mapToItem(content, QPointF(0, 0)).y());
        pump(0.2);
        return true;
    }
    EditSliderLogic* exposure() {
        QQuickItem* slider = find(*window, QStringLiteral("slider-Exposure"));
        return slider ? slider->property("logic").value<EditSliderLogic*>() : nullptr;
    }
};

std::unique_ptr<Inspector> theInspector;

void tickRow(benchmark::State& state, bool all) {
    if (!theInspector) theInspector = std::make_unique<Inspector>();
    Inspector& in = *theInspector;
    if (!in.window || !in.expandOnly(all)) {
        state.SkipWithError("no inspector");
        return;
    }
    EditSliderLogic* slider = in.exposure();
    if (!slider) {
        state.SkipWithError("no Exposure slider");
        return;
    }
    const double width = 280;
    for (auto _ : state) {
        in.model->setRecipe(uneditedLookRecipe());
        in.window->grabWindow();
        // Items present before the ticks are marked; any unmarked one afterwards was created.
        visit(in.window->contentItem(), [](QQuickItem* item) { item->setProperty("benchSeen", true); });
        int announcements = 0;
        const auto counter = QObject::connect(in.model.get(), &AppModel::changed, [&] { ++announcements; });
        const double start = now();
        const double startX = width / 2;  // the slider's value 0: no jump at the first movement
        for (int i = 1; i <= kTicks; ++i) {
            slider->dragChanged(startX, startX + i, width, false);
            in.window->grabWindow();
        }
        slider->dragEnded();
        const double seconds = now() - start;
        QObject::disconnect(counter);
        int created = 0;
        visit(in.window->contentItem(), [&](QQuickItem* item) {
            if (!item->property("benchSeen").toBool()) ++created;
        });
        state.SetIterationTime(seconds);
        state.counters["ms_per_tick"] = seconds * 1e3 / kTicks;
        state.counters["items_created"] = created;
        state.counters["photo_reads_per_tick"] = double(announcements) / kTicks;
        std::printf("%s: %.2f ms per tick, %d items created, %.2f photo reads per tick (exposure now %.2f)\n",
                    all ? "all fourteen expanded" : "only Light expanded", seconds * 1e3 / kTicks, created,
                    double(announcements) / kTicks, in.model->recipeBinding().get().exposure);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto rows = [] {
        benchmark::RegisterBenchmark("BM_ExposureTicks/AllExpanded", [](benchmark::State& s) { tickRow(s, true); })
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ExposureTicks/LightOnly", [](benchmark::State& s) { tickRow(s, false); })
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    return quorvel::testing::runViewBenchmarks(argc, argv, rows, [] { theInspector.reset(); });
}
