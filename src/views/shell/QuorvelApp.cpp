/*
 * Ties the model, the QML engine and the quit check together over the life of the main window.
 * load() creates the window and wires its signals, and the first appearance launches the model and
 * then delivers the links queued until that point. Quits go through requestQuit() to the quit
 * check, which calls back into exitApplication(); before load() has made a quit check, the program
 * exits directly.
 */
#include "views/shell/QuorvelApp.hpp"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>

#include "appmodel/AppModel.hpp"
#include "views/shell/QuickAlertPresenter.hpp"
#include "views/style/ViewEnvironment.hpp"

namespace quorvel {

QuorvelApp::QuorvelApp(std::unique_ptr<AppModel> model, ShellHooks hooks)
    : model_(std::move(model)), hooks_(std::move(hooks)), engine_(std::make_unique<QQmlApplicationEngine>()) {
    // Qt 6.4 does not search the resource root that qt_add_qml_module fills.
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    installViewEnvironment(*engine_, model_.get());
}

QuorvelApp::~QuorvelApp() {
    // The windows go before the model they bind to.
    toolWindows_.reset();
    // The window has only a transient parent, which does not own it, so it is deleted here. The
    // QPointer is null if it is already gone, and deleting null does nothing.
    delete settingsWindow_.data();
    engine_.reset();
}

bool QuorvelApp::load() {
    engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/MainWindow.qml")));
    const auto roots = engine_->rootObjects();
    if (roots.isEmpty()) return false;
    mainWindow_ = qobject_cast<QQuickWindow*>(roots.first());
    if (!mainWindow_) return false;
    AlertPresenter* presenter = hooks_.alertPresenter;
    if (!presenter) {
        ownPresenter_ = std::make_unique<QuickAlertPresenter>(*engine_, *mainWindow_);
        presenter = ownPresenter_.get();
    }
    quitCheck_ = std::make_unique<QuitCheck>(*presenter, [this] { exitApplication(); });
    connect(mainWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) mainWindowAppeared();
    });
    // Connected by name because these signals are declared in QML, so there is no C++ member to
    // point to.
    connect(mainWindow_, SIGNAL(quitRequested()), this, SLOT(requestQuit()));
    connect(mainWindow_, SIGNAL(settingsRequested()), this, SLOT(openSettings()));
    toolWindows_ = std::make_unique<ToolWindowRegistry>(*engine_, *mainWindow_);
    // A window that became visible during loading emitted visibleChanged before the connection
    // above existed, so the appear hook is run by hand.
    if (mainWindow_->isVisible()) mainWindowAppeared();
    return true;
}

void QuorvelApp::show() {
    if (mainWindow_) mainWindow_->show();
}

QQuickWindow* QuorvelApp::openSettings() {
    if (!settingsWindow_) {
        QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/SettingsWindow.qml")));
        settingsWindow_ = qobject_cast<QQuickWindow*>(component.create());
        if (!settingsWindow_) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        settingsWindow_->setTransientParent(mainWindow_);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    return settingsWindow_;
}

void QuorvelApp::mainWindowAppeared() {
    // Comes before launch(), because a quit check without a catalog exits without writing the
    // library. The pointer is null if this runs before load().
    if (quitCheck_) quitCheck_->setCatalog(&model_->catalog());
    model_->launch();
    if (!keyMonitorInstalled_) {
        keyMonitorInstalled_ = true;
        if (hooks_.installKeyMonitor) hooks_.installKeyMonitor();
    }
    // Set only after launch() returns: a link that arrives during the launch still joins the queue
    // and is delivered by the loop below.
    launched_ = true;
    // A link handled here may queue another (it cannot today); take the list first.
    auto pending = std::move(pendingURLs_);
    pendingURLs_.clear();
    for (const auto& url : pending) model_->handleOpenURL(url);
}

void QuorvelApp::openURL(const std::string& url) {
    if (!launched_) {
        pendingURLs_.push_back(url);
        return;
    }
    model_->handleOpenURL(url);
}

void QuorvelApp::activate() {
    if (!mainWindow_) return;
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

void QuorvelApp::requestQuit() {
    if (exiting_) return;
    if (!quitCheck_) {
        exitApplication();
        return;
    }
    quitCheck_->request();
}

void QuorvelApp::exitApplication() {
    // Raised before the exit call, so a quit requested while the program is ending returns early
    // in requestQuit().
    exiting_ = true;
    if (hooks_.exit) {
        hooks_.exit();
    } else {
        QCoreApplication::exit(0);
    }
}

}  // namespace quorvel
