#pragma once
// The whole application over a test library with its main window loaded, shown and exposed
// (and, when asked, active, for tests that type keys). QtTest's checks cannot run in a
// constructor, so show() reports a failed step as false.
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appmodel/AppModel.hpp"
#include "views/shell/QuorvelApp.hpp"

namespace quorvel::testing {

class ShownApp {
public:
    explicit ShownApp(const AppModelEnvironment& environment) : app(std::make_unique<AppModel>(environment)) {}

    enum class Focus { none, active };
    [[nodiscard]] bool show(Focus focus = Focus::none) {
        if (!app.load()) return false;
        app.show();
        window = app.mainWindow();
        if (!window || !QTest::qWaitForWindowExposed(window)) return false;
        if (focus == Focus::none) return true;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }
    AppModel& model() { return app.model(); }

    QuorvelApp app;
    QQuickWindow* window = nullptr;
};

}  // namespace quorvel::testing
