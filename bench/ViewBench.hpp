#pragma once
// What the views benchmarks share: a model on a fixture library that goes after the window
// showing it, and the program around the rows (offscreen on the software scene graph, a
// temporary home, the Basic style).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickStyle>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {

// A model (not launched) on a fixture library, and the harness that shows it.
struct BenchLibrary {
    explicit BenchLibrary(LibraryFixtureOptions library) : harness(std::make_unique<ViewHarness>(std::move(library))) {
        model = harness->makeModel();
    }

    // Declared first, so the model outlives the harness's window, whose items hold it.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ViewHarness> harness;
};

// Runs the rows registered statically and by `registerRows` (called once the benchmark
// library has read its flags); `teardown` runs before the application goes.
inline int runViewBenchmarks(int argc, char** argv, const std::function<void()>& registerRows,
                             const std::function<void()>& teardown) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    if (registerRows) registerRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (teardown) teardown();
    return 0;
}

}  // namespace quorvel::testing
