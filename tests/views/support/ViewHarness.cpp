/*
 * Shows QML views in a window, backed by a model on a fixture library, and drives and measures
 * them. The harness writes the library first and stores its path in the defaults; `environment`
 * lends those defaults and the executor to a model, `engine` sets up QML, and `show` places the
 * loaded item in a window. The free functions then find items, send input and examine pixels.
 */
#include "views/support/ViewHarness.hpp"

#include <QDir>
#include <QQmlComponent>
#include <QTest>

#include "appmodel/AppModel.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "import/DeviceWatcher.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/support/QmlWarningGate.hpp"
#include "support/TemporaryHome.hpp"
#include "views/style/ViewEnvironment.hpp"

namespace quorvel::testing {

void useTemporaryHome() {
    temporaryHome();
    ::setenv("XDG_CACHE_HOME", (temporaryHome().home / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (temporaryHome().home / "runtime").c_str(), 1);
    // The runtime folder is meant to be private to its owner, and Qt warns about one with wider
    // permissions.
    std::filesystem::create_directories(temporaryHome().home / "runtime");
    std::filesystem::permissions(temporaryHome().home / "runtime", std::filesystem::perms::owner_all);
}

ViewHarness::ViewHarness(LibraryFixtureOptions library)
    : fixture_(std::make_unique<LibraryFixture>(std::move(library))),
      defaults_(std::make_unique<InMemoryUserDefaults>()),
      executor_(std::make_unique<QtMainExecutor>()) {
    reinstallQmlWarningGate();
    defaults_->setString("libraryPath", fixture_->libraryFolder().string());
}

ViewHarness::~ViewHarness() {
    // The item goes before the window that displays it, and the engine last, because the item's
    // bindings and context depend on it.
    root_.reset();
    window_.reset();
    engine_.reset();
}

// The environment holds bare pointers into the harness, so a model built from it must be destroyed
// before the harness.
AppModelEnvironment ViewHarness::environment() {
    AppModelEnvironment env;
    env.defaults = defaults_.get();
    env.executor = executor_.get();
    // No device backends and, with libraryPath set, no card watcher; no link server.
    return env;
}

std::unique_ptr<AppModel> ViewHarness::makeModel() { return std::make_unique<AppModel>(environment()); }

QQmlEngine& ViewHarness::engine(AppModel* model) {
    reinstallQmlWarningGate();
    // The engine is built once, with the model of the first call; later calls get the same engine
    // and their `model` is not installed.
    if (!engine_) {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        installViewEnvironment(*engine_, model);
    }
    return *engine_;
}

QQuickWindow* ViewHarness::show(const QUrl& qmlUrl, QSize size, AppModel* model) {
    auto& qml = engine(model);
    QQmlComponent component(&qml, qmlUrl);
    // Holds the object until it proves to be an item; anything else is deleted on return.
    std::unique_ptr<QObject> created(component.create());
    auto* item = qobject_cast<QQuickItem*>(created.get());
    if (!item) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    created.release();
    root_.reset(item);
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(size);
    // This sets only the visual parent; `root_` still owns the item.
    item->setParentItem(window_->contentItem());
    item->setSize(QSizeF(size));
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return nullptr;
    return window_.get();
}

// Searches depth first, visual children before QObject children. Both are needed: delegates may be
// only visual children, while non-visual objects appear only among the QObject children.
QObject* findObject(QObject& root, const QString& objectName) {
    if (root.objectName() == objectName) return &root;
    if (auto* item = qobject_cast<QQuickItem*>(&root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findObject(*child, objectName)) return found;
        }
    }
    // Items are usually their visual parent's children too: visiting them twice per level would
    // make a search of a deep tree exponential.
    for (QObject* child : root.children()) {
        if (auto* childItem = qobject_cast<QQuickItem*>(child); childItem && childItem->parentItem() == &root) continue;
        if (QObject* found = findObject(*child, objectName)) return found;
    }
    return nullptr;
}

QQuickItem* findItem(QQuickWindow& window, const QString& objectName) {
    return qobject_cast<QQuickItem*>(findObject(*window.contentItem(), objectName));
}

void click(QQuickWindow& window, QQuickItem& item, Qt::KeyboardModifiers modifiers) {
    // An unscaled 100 x 40 item at (10, 20) in the window is clicked at (60, 40).
    const QPointF centre = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, modifiers, centre.toPoint());
}

void key(QQuickWindow& window, int keyCode, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&window, static_cast<Qt::Key>(keyCode), modifiers);
}

bool isFlat(const QImage& image) {
    // A null image counts as flat, which also keeps the pixel read below within the image.
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) return false;
        }
    }
    return true;
}

QRect darkExtent(const QImage& image, const QRect& area) {
    QRect extent;
    // Clipping to the image keeps each pixel read in range; with no overlap the loops do not run
    // and the result stays empty.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Uniting with an empty rectangle gives the other one, so the first dark pixel starts
            // the box. Dark pixels at (2, 3) and (5, 7) give a box at (2, 3) of 4 x 5.
            if (qGray(image.pixel(x, y)) < 128) extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

QRect sceneRect(const QQuickItem& item) {
    // Rounds outwards to whole pixels: a span from 10.4 to 20.6 becomes 10 to 21.
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).toAlignedRect();
}

QImage screenshot(QQuickWindow& window, const QString& name) {
    const QImage image = window.grabWindow();
    QDir().mkpath(QStringLiteral(QUORVEL_SCREENSHOT_DIR));
    const QString path = QStringLiteral(QUORVEL_SCREENSHOT_DIR) + QLatin1Char('/') + name + QStringLiteral(".png");
    // Saved before the check below, so a flat picture that fails the test can still be looked at.
    if (!image.save(path)) qWarning("screenshot %s not written", qPrintable(path));
    if (image.isNull() || isFlat(image)) QTest::qFail("screenshot is empty or one flat colour", __FILE__, __LINE__);
    return image;
}

}  // namespace quorvel::testing
