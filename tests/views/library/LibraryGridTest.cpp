// The library's detail area on fixture libraries of 60 and 10,000 photos with real thumbnail
// files, the real catalog, thumbnail cache and decode gate, and a real thumbnail queue whose
// renderer is held until the test lets it go: the columns as laid out and written to the grid
// state, the delegates alive while scrolling, the scroll to the active photo, the order of the
// renders after a jump, and a cell's picture replaced by a newer thumbnail.
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"
#include "render/ThumbnailQueue.hpp"
#include "views/controls/ThumbnailImage.hpp"
#include "views/library/GridColumns.hpp"
#include "views/library/LibraryGrid.hpp"
#include "views/support/ViewHarness.hpp"

// Measures the grid from outside, through the properties and methods of the QML view, on two rigs
// that the tests share. Qt Test runs the slots in the order they are declared, so a test that
// changes the small rig's window or thumbnail size puts it back for the next one. Thumbnail
// requests go from the model through QueueRequests into a ThumbnailQueue, whose jobs land on
// HeldRenderer's thread and stop there. The test that releases the renderer comes last, because a
// release cannot be taken back.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

const QUrl kDetail(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));

// Runs the queue's renders one at a time on its own thread. Each render records its photo and
// waits until release(); then it fails at once, so the queue moves on without a picture.
class HeldRenderer {
public:
    HeldRenderer() : thread_([this] { run(); }) {}
    // Setting `released_` as well as `stopping_` matters: a render waiting in capturedPhoto looks
    // only at `released_`, and join() would otherwise wait for it forever. Jobs not yet begun are
    // thrown away.
    ~HeldRenderer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            released_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        thread_.join();
    }

    // The callbacks keep `this`, so the renderer has to outlive the queue that is given them.
    ThumbnailQueueServices services() {
        ThumbnailQueueServices services;
        services.capturedPhoto = [this](const CatalogPhoto& photo) {
            std::unique_lock lock(mutex_);
            // Recorded before the wait, so started() already names a render that is being held.
            // The wait gives up the mutex, which lets runRender and started() go on meanwhile.
            started_.push_back(photo.id);
            wake_.wait(lock, [this] { return released_; });
            throw std::runtime_error("held renderer: no picture");
            // Never reached; it gives the lambda its CapturedPhoto return type, which would
            // otherwise be deduced as void.
            return CapturedPhoto{};
        };
        // Fills its place in the services only: it needs a CapturedPhoto, and capturedPhoto throws
        // before it has one to give.
        services.thumbnailJPEG = [](const CapturedPhoto&, const LookRecipe&, double, std::stop_token) {
            return std::vector<std::uint8_t>{};
        };
        // Called by the queue to start a render; it only stores the job and returns, so the caller
        // is never held up by a waiting render. A job that arrives during shutdown is dropped
        // without being run.
        services.runRender = [this](std::function<void()> job) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                jobs_.push_back(std::move(job));
            }
            wake_.notify_all();
        };
        return services;
    }

    // Lasting: `released_` is never set back, so later renders record their photo and fail without
    // waiting.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    // Returns a copy taken under the lock, since the render thread may be appending at the same
    // moment.
    std::vector<Uuid> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    // A second job stays in `jobs_` for as long as the first is held. There is no catch here, so
    // the exception from capturedPhoto has to be handled inside the job; one that escaped would
    // end the process.
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run after the lock is gone: capturedPhoto takes the same mutex, which is not
            // recursive, and would deadlock otherwise.
            job();
        }
    }

    std::mutex mutex_;
    // Serves two waits, for a job and for the release, each with its own condition. A job pushed
    // while a render is held wakes the thread, which finds `released_` still false and sleeps on.
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<Uuid> started_;
    bool released_ = false;
    bool stopping_ = false;
    // Declared last so that the mutex, the queue and both flags are initialised before run()
    // starts to use them.
    std::thread thread_;
};

// The model's thumbnail seam over a real queue.
class QueueRequests final : public ThumbnailRequests {
public:
    QueueRequests(Catalog& catalog, ThumbnailQueueServices services) : queue_(catalog, std::move(services)) {}
    void enqueue(const std::vector<Uuid>& ids) override { queue_.enqueue(ids); }
    void prioritize(const std::vector<Uuid>& ids) override { queue_.prioritize(ids); }

private:
    ThumbnailQueue queue_;
};

// A launched model on a fixture library with thumbnails, its detail area shown.
struct Rig {
    // The order matters for destruction: the model, which is handed the thumbnail queue, goes
    // before the renderer that the queue calls into.
    ViewHarness harness;
    HeldRenderer renderer;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    Rig(int photos, QSize size) : harness({.photos = photos, .thumbnails = true}) {
        AppModelEnvironment env = harness.environment();
        // Captures this Rig, so a Rig must stay at its address; the tests hold theirs through
        // unique_ptr.
        env.makeThumbnails = [this](Catalog& catalog, RenderCaches&) -> std::unique_ptr<ThumbnailRequests> {
            return std::make_unique<QueueRequests>(catalog, renderer.services());
        };
        model = std::make_unique<AppModel>(std::move(env));
        model->launch();
        window = harness.show(kDetail, size, model.get());
    }
    QQuickItem* root() const { return window->contentItem()->childItems().value(0); }
    // The root item is given its size directly, so the layout does not depend on when the platform
    // delivers the window's resize.
    void resize(QSize size) {
        window->resize(size);
        root()->setSize(QSizeF(size));
        settle();
    }
    QQuickItem* item(const char* name) const { return findItem(*window, QString::fromLatin1(name)); }
    QQuickItem* grid() const { return item("grid"); }
    // Null when no `photoGrid` is in the scene. The helpers below dereference it unchecked, so
    // they are for use while the grid is showing.
    LibraryGrid* logic() const {
        QQuickItem* area = item("photoGrid");
        return area ? area->property("logic").value<LibraryGrid*>() : nullptr;
    }
    // Lays the grid out now and drops the delegates it released.
    void settle(bool events = true) const {
        if (QQuickItem* g = grid()) QMetaObject::invokeMethod(g, "forceLayout");
        if (events) QCoreApplication::processEvents();
        // processEvents() does not deliver deferred deletes by itself. Without this line
        // liveCells() would still count cells the grid has already let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null for an index that has no delegate at the moment, so the photo has to be in or near the
    // viewport first.
    QQuickItem* cellAt(int index) const {
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(grid(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, index));
        return found;
    }
    // Counts cells kept just outside the viewport too; other children of the content item are told
    // apart by name.
    int liveCells() const {
        int count = 0;
        for (QQuickItem* child : grid()->property("contentItem").value<QQuickItem*>()->childItems())
            if (child->objectName() == QLatin1String("gridCell")) ++count;
        return count;
    }
    double contentY() const { return grid()->property("contentY").toDouble(); }
    void setContentY(double y, bool events = true) const {
        grid()->setProperty("contentY", y);
        settle(events);
    }
    // The viewport over the rows, as the grid reports it.
    double viewportTop() const { return contentY() - grid()->property("originY").toDouble(); }
    // Both ends of the range are included; callers loop up to and including `last`.
    IndexRange onScreen() const {
        LibraryGrid& l = *logic();
        return visibleIndexRange(viewportTop(), grid()->height(), l.columns(), l.cellHeight(), l.rowPitch(),
                                 l.visiblePhotos()->rowCount());
    }
    // Whether the cell of `index` lies wholly inside the viewport.
    bool fullyShown(int index) const {
        const LibraryGrid& l = *logic();
        // The integer division gives the row: with 7 columns, photo 9,000 is in row 1,285. The
        // half unit of slack below allows for fractional scroll positions.
        const double top = static_cast<double>(index / l.columns()) * l.rowPitch();
        return top >= viewportTop() - 0.5 && top + l.cellHeight() <= viewportTop() + grid()->height() + 0.5;
    }
    const Uuid& photo(int index) { return harness.fixture().photos().at(static_cast<std::size_t>(index)).id; }
    // Counts in the order the grid shows, whereas photo() counts in the fixture's order. The index
    // must be below the model's row count, because the optional is dereferenced unchecked.
    Uuid visibleAt(int index) const { return *logic()->visiblePhotos()->idAt(index); }
};

std::string jpeg(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

}  // namespace

class LibraryGridTest : public QObject {
    Q_OBJECT

private slots:
    // If a check fails here Qt Test skips the test slots, so they can use both rigs without
    // checking the windows again.
    void initTestCase() {
        small = std::make_unique<Rig>(60, QSize(900, 700));
        QVERIFY(small->window);
        // 900 points of photo area under the filter bar and above the status bar (76 with
        // their hairlines).
        large = std::make_unique<Rig>(10'000, QSize(1440, 976));
        QVERIFY(large->window);
    }

    void columnsAsLaidOut() {
        Rig& rig = *small;
        QVERIFY(rig.grid());
        struct Case {
            const char* label;
            int width;
            double size;
            int columns;
        };
        // At 900 wide a fifth cell of 185 would need 925 for the cells alone, so 4 remain. At 1600
        // twelve cells of 120 take only 1440; it is the space around them that limits the row to
        // 11. However narrow the window, one column is left.
        const Case cases[] = {
            {"900 at 185", 900, 185, 4},
            {"400 at 320", 400, 320, 1},
            {"1600 at 120", 1600, 120, 11},
            {"36 wide", 36, 185, 1},
        };
        for (const Case& c : cases) {
            qInfo("%s", c.label);
            rig.model->gridState()->setGridSize(c.size);
            rig.resize(QSize(c.width, 700));
            QCOMPARE(rig.logic()->columns(), c.columns);
            QCOMPARE(rig.model->gridState()->columnCount(), c.columns);
            // Item `columns` starts the second row, under the first cell.
            rig.setContentY(-18);
            QQuickItem* first = rig.cellAt(0);
            QQuickItem* second = rig.cellAt(c.columns);
            QVERIFY(first && second);
            QCOMPARE(second->x(), first->x());
            QCOMPARE(second->y(), first->y() + rig.logic()->rowPitch());
            if (c.columns > 1) {
                QQuickItem* last = rig.cellAt(c.columns - 1);
                QVERIFY(last);
                QCOMPARE(last->y(), first->y());
            }
            // The grid is centred: the margins left and right of the cells are equal.
            if (c.width > 36) {
                // Cell positions are relative to the grid's content, so both edges are mapped to
                // the scene before they are measured against the window's width.
                const QPointF left = first->mapToScene(QPointF(0, 0));
                const QPointF right = rig.cellAt(c.columns - 1)->mapToScene(QPointF(first->width(), 0));
                QVERIFY(qAbs(left.x() - (c.width - right.x())) <= 1);
            }
        }
        // The next test begins by expecting the 4 columns of this size and width.
        rig.model->gridState()->setGridSize(185);
        rig.resize(QSize(900, 700));
    }

    void columnCountWrittenOnlyWhenItChanges() {
        Rig& rig = *small;
        QSignalSpy writes(rig.model->gridState(), &GridViewState::columnCountChanged);
        QCOMPARE(rig.model->gridState()->columnCount(), 4);
        // Five cells of 185 take 925, but the space around them does not fit into 950 as well: the
        // count stays at 4 and no change may be signalled.
        rig.resize(QSize(950, 700));
        QCOMPARE(writes.size(), 0);
        rig.resize(QSize(1200, 700));
        QCOMPARE(writes.size(), 1);
        QCOMPARE(rig.model->gridState()->columnCount(), 5);

        // A thumbnail size changed while the loupe shows is taken up when the grid is back.
        rig.model->gridState()->setViewMode(LibraryViewMode::loupe);
        QTRY_VERIFY(!rig.grid());
        // With no grid in the scene nothing recomputes the count, so it stays at 5. Back in the
        // grid, 1200 holds three cells of 320 (960) but not four (1280), and the step from 5 to 3
        // has to be a single write.
        rig.model->gridState()->setGridSize(320);
        QCOMPARE(rig.model->gridState()->columnCount(), 5);
        rig.model->gridState()->setViewMode(LibraryViewMode::grid);
        QTRY_VERIFY(rig.grid());
        QCOMPARE(rig.model->gridState()->columnCount(), 3);
        QCOMPARE(writes.size(), 2);
        rig.model->gridState()->setGridSize(185);
        rig.resize(QSize(900, 700));
        QCOMPARE(rig.model->gridState()->columnCount(), 4);
    }

    void gridScreenshot() {
        Rig& rig = *small;
        rig.resize(QSize(1200, 800));
        rig.model->select(rig.visibleAt(1));
        rig.model->select(rig.visibleAt(3), false, true);
        rig.setContentY(-18);
        // Pictures load asynchronously. Each poll looks the cells up again, because a delegate may
        // be replaced in the meantime.
        QTRY_VERIFY(std::all_of(std::begin(kFirst), std::end(kFirst), [&](int i) {
            auto* thumbnail = rig.cellAt(i) ? findObject(*rig.cellAt(i), QStringLiteral("cellThumbnail")) : nullptr;
            return thumbnail && thumbnail->property("hasPicture").toBool();
        }));
        screenshot(*rig.window, QStringLiteral("library-grid"));
        rig.resize(QSize(900, 700));
    }

    void cellShowsANewerThumbnail() {
        Rig& rig = *small;
        rig.setContentY(-18);
        const Uuid id = rig.visibleAt(0);
        auto* thumbnail = qobject_cast<ThumbnailImage*>(findObject(*rig.cellAt(0), QStringLiteral("cellThumbnail")));
        QVERIFY(thumbnail);
        // The fixture's thumbnail is 8 wide and the new one 16, so the width tells which is drawn.
        // The item found above is kept throughout: the cell already on screen has to change,
        // without a scroll or a new delegate.
        QTRY_COMPARE(thumbnail->pictureWidth(), 8);
        rig.model->catalog().writeThumbnails({{id, jpeg(16, 12, Qt::red)}});
        QTRY_COMPARE(thumbnail->pictureWidth(), 16);
    }

    void liveDelegatesWhileScrolling() {
        Rig& rig = *large;
        LibraryGrid& logic = *rig.logic();
        QCOMPARE(logic.columns(), 7);
        // The contentY at which the last row and the margin below it are fully in view.
        const double end = rig.grid()->property("contentHeight").toDouble() - rig.grid()->height() +
                           rig.grid()->property("bottomMargin").toDouble();
        int most = 0;
        QElapsedTimer timer;
        timer.start();
        // A third of a row per step also catches the positions where rows are partly in view at
        // both ends. Events are not processed between steps, so the count is taken straight after
        // each layout.
        for (double y = -18; y <= end; y += logic.rowPitch() / 3) {
            rig.setContentY(y, false);
            // Rows with a cell or the spacing under it inside the viewport.
            const double top = rig.viewportTop();
            // Above the first row `top` is negative and floor() would give row -1; hence the clamp
            // to 0.
            const auto firstRow = static_cast<int>(std::floor(std::max(top, 0.0) / logic.rowPitch()));
            const auto lastRow = static_cast<int>(std::ceil((top + rig.grid()->height()) / logic.rowPitch())) - 1;
            // 10,000 / 7 is 1,428, the last row counted from 0; it holds photos 9,996 to 9,999.
            const int rows = std::min(lastRow, 10'000 / 7) - firstRow + 1;
            const int live = rig.liveCells();
            most = std::max(most, live);
            // Two rows beyond the visible ones are allowed: with 5 rows in view, up to (5 + 2) * 7
            // = 49 cells.
            if (live > (rows + 2) * logic.columns()) {
                int low = 10'000, high = -1;
                for (QQuickItem* child : rig.grid()->property("contentItem").value<QQuickItem*>()->childItems()) {
                    if (child->objectName() != QLatin1String("gridCell")) continue;
                    low = std::min(low, child->property("index").toInt());
                    high = std::max(high, child->property("index").toInt());
                }
                QFAIL(qPrintable(QStringLiteral("%1 cells alive (%2 to %3) at %4 for rows %5 to %6")
                                     .arg(live).arg(low).arg(high).arg(top).arg(firstRow).arg(lastRow)));
            }
        }
        qInfo("at most %d cells alive of 10,000 (%lld ms)", most, static_cast<long long>(timer.elapsed()));
        // Shows that the sweep reached the end: the last photo has a cell.
        QVERIFY(rig.cellAt(9'999));
    }

    void scrollsToTheActivePhoto() {
        Rig& rig = *large;
        rig.setContentY(-18);
        QObject* animation = findObject(*rig.item("photoGrid"), QStringLiteral("scrollAnimation"));
        QVERIFY(animation);

        const Uuid far = rig.visibleAt(9'000);
        rig.model->select(far);
        // Checked without waiting: selecting must start the animation at once, or the QTRY below
        // could pass before any scroll had begun.
        QVERIFY(animation->property("running").toBool());
        QTRY_VERIFY(!animation->property("running").toBool());
        rig.settle();
        QVERIFY(rig.fullyShown(9'000));

        // The same photo again, no photo, and a photo the grid does not show: no scroll.
        rig.setContentY(-18);
        for (const std::optional<Uuid>& active : {std::optional<Uuid>(far), std::optional<Uuid>(),
                                                  std::optional<Uuid>(Uuid::random())}) {
            rig.model->setActiveID(active);
            QVERIFY(!animation->property("running").toBool());
            QVERIFY(qAbs(rig.contentY() + 18) < 0.01);
        }

        // A second request while the first runs ends on the second photo.
        rig.model->select(rig.visibleAt(5'000));
        // Lets the first scroll get under way, so that the second request meets a running
        // animation.
        QTest::qWait(40);
        rig.model->select(rig.visibleAt(20));
        QTRY_VERIFY(!animation->property("running").toBool());
        rig.settle();
        QVERIFY(rig.fullyShown(20));
        // 5,000 / 7 is row 714. Ending above it rules out that the first target won; photo 20 is
        // in row 2.
        QVERIFY(rig.contentY() < 5'000 / 7 * rig.logic()->rowPitch());
    }

    // Last: it lets the renderer go.
    void cellsOnScreenRenderFirst() {
        Rig& rig = *large;
        rig.setContentY(-18);
        std::vector<Uuid> all;
        for (int i = 0; i < 10'000; ++i) all.push_back(rig.photo(i));
        rig.model->thumbnails().enqueue(all);
        // The queue starts two renders at once, the last ids first; the held renderer has begun
        // the first.
        QTRY_COMPARE(rig.renderer.started().size(), std::size_t{1});
        const std::vector<Uuid> running(all.end() - ThumbnailQueue::kWidth, all.end());

        // Jump to row 200.
        QMetaObject::invokeMethod(rig.grid(), "positionViewAtIndex", Q_ARG(int, 200 * rig.logic()->columns()),
                                  Q_ARG(int, 0 /* GridView.Beginning */));
        rig.settle();
        const IndexRange shown = rig.onScreen();
        qInfo("contentY %f shows %lld to %lld", rig.contentY(), static_cast<long long>(shown.first),
              static_cast<long long>(shown.last));
        QVERIFY(shown.first >= 200 * 7 && !shown.empty());
        std::set<Uuid> expected;
        for (auto i = shown.first; i <= shown.last; ++i) expected.insert(rig.visibleAt(static_cast<int>(i)));

        rig.renderer.release();
        // One more than the running renders and the cells on screen, so that the last check has an
        // entry to look at: with 2 running and 35 cells, 38 starts are awaited and order[37] is
        // the first outside the screen.
        const std::size_t wanted = running.size() + expected.size() + 1;
        QTRY_VERIFY_WITH_TIMEOUT(rig.renderer.started().size() >= wanted, 20'000);
        const std::vector<Uuid> order = rig.renderer.started();
        // After the renders already started: the cells on screen, then something else.
        QCOMPARE(std::set<Uuid>(order.begin(), order.begin() + ThumbnailQueue::kWidth),
                 std::set<Uuid>(running.begin(), running.end()));
        const std::set<Uuid> next(order.begin() + static_cast<std::ptrdiff_t>(running.size()),
                                  order.begin() + static_cast<std::ptrdiff_t>(running.size() + expected.size()));
        QCOMPARE(next, expected);
        QVERIFY(!expected.contains(order[running.size() + expected.size()]));
    }

    void cleanupTestCase() {
        large.reset();
        small.reset();
    }

private:
    // The first row at the 1200 width gridScreenshot uses, where the grid has 5 columns.
    static constexpr int kFirst[] = {0, 1, 2, 3, 4};
    std::unique_ptr<Rig> small;
    std::unique_ptr<Rig> large;
};

}  // namespace quorvel::testing

// The home and the style are set before the rigs load any QML; the rigs themselves are built
// later, in initTestCase, once the application exists.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::LibraryGridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LibraryGridTest.moc"
