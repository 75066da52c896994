#pragma once
// The application: owns the one AppModel, the QML engine with the main window (title
// "Quorvel", dark, amber accent), and the quit check. Each time the main window is shown the
// appear hook hands the catalog to the quit check, launches the model and installs the key
// monitor (once per process). It also keeps one floating window per develop tool and the
// settings window.
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "views/shell/AlertPresenter.hpp"
#include "views/shell/QuitCheck.hpp"
#include "views/shell/ToolWindowRegistry.hpp"

class QQmlApplicationEngine;

namespace quorvel {

class AppModel;

struct ShellHooks {
    // Installs the single-key shortcut monitor; run on the first appearance only.
    std::function<void()> installKeyMonitor;
    // Ends the program; QCoreApplication::exit(0) when empty.
    std::function<void()> exit;
    // Shows alerts; the kit's AlertDialog on the main window when null.
    AlertPresenter* alertPresenter = nullptr;
};

class QuorvelApp : public QObject {
    Q_OBJECT
public:
    QuorvelApp(std::unique_ptr<AppModel> model, ShellHooks hooks = {});
    ~QuorvelApp() override;

    // Loads the main window (hidden); false when the QML failed to load.
    bool load();
    // Shows the main window (the appear hook follows).
    void show();

    AppModel& model() { return *model_; }
    QQmlApplicationEngine& engine() { return *engine_; }
    QQuickWindow* mainWindow() const { return mainWindow_; }
    // The floating tool windows; null before load().
    ToolWindowRegistry* toolWindows() const { return toolWindows_.get(); }
    // Shows the settings window, created on first use.
    Q_INVOKABLE QQuickWindow* openSettings();
    QQuickWindow* settingsWindow() const { return settingsWindow_; }

    // The appear hook; run by the window each time it is shown.
    void mainWindowAppeared();
    // Every quit goes through here (Ctrl+Q, closing the main window, SIGTERM and SIGINT).
    Q_INVOKABLE void requestQuit();
    // A link delivered to the program (a launch argument, or forwarded by a later launch):
    // goes unchanged to the model's handleOpenURL, once, in the order received, and never
    // before the first appear hook has launched the model (until then it waits).
    void openURL(const std::string& url);
    // Shows and raises the main window (a later plain launch asks this).
    void activate();
    bool quitAlertShowing() const { return quitCheck_ && quitCheck_->alertShowing(); }

private:
    void exitApplication();

    std::unique_ptr<AppModel> model_;
    ShellHooks hooks_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> mainWindow_;
    std::unique_ptr<AlertPresenter> ownPresenter_;
    std::unique_ptr<QuitCheck> quitCheck_;
    std::unique_ptr<ToolWindowRegistry> toolWindows_;
    QPointer<QQuickWindow> settingsWindow_;
    bool keyMonitorInstalled_ = false;
    bool launched_ = false;
    std::vector<std::string> pendingURLs_;
    bool exiting_ = false;
};

}  // namespace quorvel
