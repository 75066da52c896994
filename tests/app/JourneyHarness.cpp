/*
 * Runs the whole program on a generated library and steers it through its window. The constructor
 * writes the pictures before the program exists; start loads and shows it and waits for the last
 * grid cell. After that, item, cell, click and the key methods can be used, since they go through
 * window_. Items are searched for afresh in the visible tree at each call. Separately, a message
 * handler collects QML warnings in one process-wide list, which take empties.
 */
#include "app/JourneyHarness.hpp"

#include <QCoreApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "app/QuorvelProgram.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "support/TestImages.hpp"
#include "views/support/LibraryFixture.hpp"

namespace quorvel::testing {

namespace {

// --- QML warnings ---------------------------------------------------------------------------

QMutex warningsLock;
// Guarded by warningsLock, because Qt calls the handler on whichever thread logs.
QStringList recordedWarnings;
QtMessageHandler passedOn = nullptr;

// Debug and info messages are dropped first. The rest count as QML's by category prefix, or by a
// .qml: or qrc:/ in the text, which catches a warning logged under another category.
bool fromQml(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return false;
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    return category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js")) ||
           category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick")) ||
           text.contains(QLatin1String(".qml:")) || text.contains(QLatin1String("qrc:/"));
}

void recordQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (fromQml(type, context, text)) {
        const QMutexLocker locker(&warningsLock);
        recordedWarnings << text;
    }
    // Called after the lock is released, so the earlier handler does not run while the list is
    // held.
    if (passedOn) passedOn(type, context, text);
}

// --- The library ----------------------------------------------------------------------------

struct Shot {
    const char* name;
    int width;
    int height;
};
constexpr Shot kShots[Journey::kPhotos] = {
    {"harbour-0412.jpg", 96, 64}, {"dunes-0413.jpg", 64, 96}, {"market-0414.jpg", 192, 48},
    {"tram-0415.jpg", 96, 64},    {"bridge-0416.jpg", 96, 64},
};

LibraryFixtureOptions libraryOptions() {
    LibraryFixtureOptions options;
    options.photos = Journey::kPhotos;
    options.fields = [](int index, CatalogPhoto& photo) {
        const Shot& shot = kShots[index];
        photo.filename = shot.name;
        // Keeps the fixture's folder and swaps the file name, so the path agrees with filename and
        // Journey can write the picture there.
        photo.path = (std::filesystem::path(photo.path).parent_path() / shot.name).string();
        photo.pixelWidth = shot.width;
        photo.pixelHeight = shot.height;
        if (index == 0) {
            photo.rating = 4;
            photo.keywords = {"harbour", "boats"};
            photo.recipe.exposure = 0.7;
        }
        if (index == 1) photo.keywords = {"dunes"};
    };
    return options;
}

}  // namespace

// One at a time: a second one would store recordQmlWarnings itself in passedOn, and the handler
// would call itself without end.
QmlWarnings::QmlWarnings() { passedOn = qInstallMessageHandler(recordQmlWarnings); }

QmlWarnings::~QmlWarnings() { qInstallMessageHandler(passedOn); }

QStringList QmlWarnings::take() {
    const QMutexLocker locker(&warningsLock);
    // Hands over the list and leaves it empty, so a case sees just what came since the last take.
    return std::exchange(recordedWarnings, {});
}

// The settings as the program keeps them (a file under the temporary home), told the library
// by a launch argument as a user would, and the main executor on Qt's event loop.
class JourneyServices {
public:
    explicit JourneyServices(const std::filesystem::path& library)
        : defaults(ArgumentDomain(std::vector<std::string>{"-libraryPath", library.string()})) {}
    PersistedUserDefaults defaults;
    QtMainExecutor executor;
};

Journey::Journey() : library_(std::make_unique<LibraryFixture>(libraryOptions())) {
    // Real pictures with a camera's EXIF behind the records, in their own shapes.
    for (int i = 0; i < kPhotos; ++i) {
        JpegOptions jpeg(kShots[i].width, kShots[i].height, 90);
        jpeg.exif = sampleCameraExif();
        const Bytes bytes = makeJpeg(jpeg);
        // The stream is a temporary, so the file is closed at the end of this statement, before
        // the program can read it.
        std::ofstream(library_->photos()[static_cast<std::size_t>(i)].path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    services_ = std::make_unique<JourneyServices>(library_->libraryFolder());
    program_ = std::make_unique<QuorvelProgram>(services_->defaults, services_->executor);
}

Journey::~Journey() {
    // The program goes first, since it was built on the services; library_ goes last, as a member,
    // after this body.
    program_.reset();
    // As the program's main ends: the editor's render work stops while the executor lives.
    TaskPool::shared().cancelAll();
    services_.reset();
}

bool Journey::start() {
    if (!program_->load()) return false;
    program_->show();
    window_ = program_->app().mainWindow();
    if (!window_ || !QTest::qWaitForWindowExposed(window_)) return false;
    window_->requestActivate();
    if (!QTest::qWaitForWindowActive(window_)) return false;
    // The count comes from the model and the cell from the laid-out grid, so both are needed
    // before a case may click.
    if (!QTest::qWaitFor([this] { return model().visibleCount() == kPhotos && cell(kPhotos - 1); })) return false;
    settle();
    return true;
}

AppModel& Journey::model() { return program_->app().model(); }

Uuid Journey::id(int photo) const { return library_->photos().at(static_cast<std::size_t>(photo)).id; }

std::optional<CatalogPhoto> Journey::record(int photo) { return model().catalog().photo(id(photo)); }

namespace {

QQuickItem* findVisible(QQuickItem* root, const std::function<bool(QQuickItem*)>& wanted) {
    // An invisible item hides its subtree too, so the search does not go below it.
    if (!root || !root->isVisible()) return nullptr;
    if (wanted(root)) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findVisible(child, wanted)) return found;
    return nullptr;
}

}  // namespace

QQuickItem* Journey::item(const QString& objectName) {
    return findVisible(window_->contentItem(), [&](QQuickItem* item) { return item->objectName() == objectName; });
}

QQuickItem* Journey::cell(int photo) {
    const QString text = QString::fromStdString(id(photo).text());
    return findVisible(window_->contentItem(), [&](QQuickItem* item) {
        return item->objectName() == QLatin1String("gridCell") && item->property("photoID").toString() == text;
    });
}

void Journey::click(QQuickItem& item, Qt::MouseButton button) {
    // The middle of the item's top square: a grid cell's print sits there, its name below.
    const qreal side = std::min(item.width(), item.height());
    // An item 120 wide and 160 high gives a side of 120 and a click at (60, 60).
    const QPointF at = item.mapToScene(QPointF(item.width() / 2, side / 2));
    QTest::mouseClick(window_, button, Qt::NoModifier, at.toPoint());
}

void Journey::type(const QString& text) {
    // Latin-1 text only: a character outside it becomes 0 here.
    for (const QChar c : text) QTest::keyClick(window_, c.toLatin1());
}

void Journey::key(Qt::Key key) { QTest::keyClick(window_, key); }

void Journey::settle() {
    // The spy is set up before update asks for a frame, so that frame's swap cannot be missed.
    // After two seconds without one, settle returns all the same.
    QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
    window_->update();
    frames.wait(2000);
}

}  // namespace quorvel::testing
