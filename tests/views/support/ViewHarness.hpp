#pragma once
// Views under test: a fresh AppModel per case on a fixture library (no card watcher, no link
// server), a QML engine with the view environment, items found by objectName, clicks and keys,
// and screenshots under <build>/screenshots/. Runs offscreen on the software scene graph; the
// CTest environment sets QT_QPA_PLATFORM, QT_QUICK_BACKEND, LANG and TZ, and the harness
// points HOME and the XDG folders at a temporary home.
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <memory>
#include <string>

#include "appmodel/AppModelEnvironment.hpp"
#include "views/support/LibraryFixture.hpp"

namespace quorvel {
class AppModel;
class InMemoryUserDefaults;
class QtMainExecutor;
}  // namespace quorvel

namespace quorvel::testing {

// Points HOME and XDG_* into a temporary folder for the whole process; call before the
// QGuiApplication exists.
void useTemporaryHome();

class ViewHarness {
public:
    explicit ViewHarness(LibraryFixtureOptions library = {});
    ~ViewHarness();

    LibraryFixture& fixture() { return *fixture_; }
    const LibraryFixture& fixture() const { return *fixture_; }
    InMemoryUserDefaults& defaults() { return *defaults_; }
    // The model's environment: the fixture's library, the Qt event loop, no device backends,
    // no link server.
    AppModelEnvironment environment();
    // A fresh model (not launched).
    std::unique_ptr<AppModel> makeModel();

    // The harness's own engine, with the view environment given `model`.
    QQmlEngine& engine(AppModel* model);
    // Loads `qmlUrl` (an Item) into a window of `size`, shown and rendered; null on error.
    QQuickWindow* show(const QUrl& qmlUrl, QSize size, AppModel* model = nullptr);
    QQuickWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<LibraryFixture> fixture_;
    std::unique_ptr<InMemoryUserDefaults> defaults_;
    std::unique_ptr<QtMainExecutor> executor_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> root_;
};

// The first item below `root` (or the window's content) with that objectName.
QQuickItem* findItem(QQuickWindow& window, const QString& objectName);
QObject* findObject(QObject& root, const QString& objectName);
void click(QQuickWindow& window, QQuickItem& item, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void key(QQuickWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Renders the window, writes <build>/screenshots/<name>.png and returns the image; fails the
// current QtTest when the image is empty or one flat colour.
QImage screenshot(QQuickWindow& window, const QString& name);
// Whether every pixel of the image has the same colour.
bool isFlat(const QImage& image);
// The bounding box of the pixels darker than mid-grey inside `area` of the image (a fixture's
// disc as drawn); empty when there are none.
QRect darkExtent(const QImage& image, const QRect& area);
// `item`'s rectangle in window pixels.
QRect sceneRect(const QQuickItem& item);

}  // namespace quorvel::testing
