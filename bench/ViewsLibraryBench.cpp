// The library grid scrolled 60 rows, one row per frame, each frame rendered, in a 1440 x 900
// window offscreen on the software scene graph, over fixture libraries with generated
// thumbnails (the real catalog, thumbnail cache and decode gate). Variants:
//   RealCells/10000     the detail area with its real cells
//   ThumbnailOnly/10000 the same grid whose delegates are only a ThumbnailImage of the cell's size
//   RealCells/1000      the real cells over 1,000 photos
// Reported: ms per frame (wall clock and the main thread's CPU time) and the most live
// delegates after a scroll. Compare RealCells/10000 with
// ThumbnailOnly/10000 (the cells' own cost) and with RealCells/1000 (no per-frame cost may
// grow with the library).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

#include "ViewBench.hpp"
#include "appmodel/AppModel.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace {

using namespace quorvel;
using namespace quorvel::testing;

constexpr int kRows = 60;
const QSize kWindow(1440, 900);

// The real grid's geometry and its logic, with a delegate that is only the thumbnail.
constexpr const char* kThumbnailOnly = R"(
import QtQuick
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library

Item {
    LibraryGrid { id: logic; model: Env.model }
    onWidthChanged: if (width > 0) logic.areaWidth = width
    GridView {
        id: grid
        objectName: "grid"
        x: Math.round((parent.width - logic.contentWidth) / 2)
        width: logic.columns * (logic.columnWidth + 18)
        height: parent.height
        cellWidth: logic.columnWidth + 18
        cellHeight: logic.rowPitch
        topMargin: 18
        bottomMargin: logic.bottomPadding
        cacheBuffer: Math.floor(logic.rowPitch / 2)
        currentIndex: -1
        model: logic.photos
        delegate: Item {
            id: cell
            required property var model
            objectName: "gridCell"
            width: logic.columnWidth
            height: logic.cellHeight
            ThumbnailImage {
                anchors.fill: parent
                model: Env.model
                photoID: cell.model.id
                maxPixel: 512
            }
        }
        onContentYChanged: logic.setViewport(contentY - originY, height)
    }
}
)";

struct Library : BenchLibrary {
    explicit Library(int photos) : BenchLibrary({.photos = photos, .thumbnails = true}) { model->launch(); }
};

// Made on first use, dropped before the application ends.
std::map<int, std::unique_ptr<Library>> libraries;

Library& library(int photos) {
    auto& slot = libraries[photos];
    if (!slot) slot = std::make_unique<Library>(photos);
    return *slot;
}

QUrl thumbnailOnlyUrl() {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ThumbnailOnlyGrid.qml"));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(kThumbnailOnly);
    }
    return QUrl::fromLocalFile(path);
}

double threadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int liveCells(QQuickItem& grid) {
    int count = 0;
    for (QQuickItem* child : grid.property("contentItem").value<QQuickItem*>()->childItems())
        if (child->objectName() == QLatin1String("gridCell")) ++count;
    return count;
}

void scrollGrid(benchmark::State& state, int photos, bool realCells) {
    Library& lib = library(photos);
    const QUrl url = realCells ? QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml")) : thumbnailOnlyUrl();
    QQuickWindow* window = lib.harness->show(url, kWindow, lib.model.get());
    if (!window) {
        state.SkipWithError("the grid did not load");
        return;
    }
    QQuickItem* grid = findItem(*window, QStringLiteral("grid"));
    const double pitch = grid->property("cellHeight").toDouble();
    std::int64_t frames = 0;
    int live = 0;
    double milliseconds = 0;
    double cpuMilliseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid->setProperty("contentY", -18.0);
        window->grabWindow();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMilliseconds();
        for (int row = 1; row <= kRows; ++row) {
            grid->setProperty("contentY", -18.0 + row * pitch);
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(window->grabWindow());
            ++frames;
        }
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpuMilliseconds += threadCpuMilliseconds() - cpuStart;
        live = std::max(live, liveCells(*grid));
    }
    state.counters["ms_per_frame"] = frames ? milliseconds / static_cast<double>(frames) : 0;
    // The main thread's own time: the scene is laid out and rendered there; steadier than the
    // wall clock on a loaded machine.
    state.counters["cpu_ms_per_frame"] = frames ? cpuMilliseconds / static_cast<double>(frames) : 0;
    state.counters["live_delegates"] = live;
}

void BM_RealCells(benchmark::State& state) { scrollGrid(state, static_cast<int>(state.range(0)), true); }
void BM_ThumbnailOnly(benchmark::State& state) { scrollGrid(state, static_cast<int>(state.range(0)), false); }

BENCHMARK(BM_RealCells)->Arg(10'000)->Arg(1'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThumbnailOnly)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return quorvel::testing::runViewBenchmarks(argc, argv, {}, [] { libraries.clear(); });
}
