// The library's bars in the detail area against the real model: chips and menus write the
// filter; the running cull's Cancel buttons; the summary's Show Picks; the empty states with
// Import Photos… and Clear Filters. Screenshots `library-bars`, `library-summary`,
// `empty-library`.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/FakeCullRun.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the shown detail area the way a user would: items are found by name in the window,
// clicked, and the result is read back from the model or from the items' own properties. Each test
// builds its own Rig, so filters, selections and culls do not leak from one test to the next. What
// the model has taken in by the time a click returns is compared directly; what follows through
// the event loop, such as a menu opening or a banner appearing, is polled with the QTRY macros.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

const QUrl kDetail(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));

// Records the panels asked for; never answers.
struct RecordingPanels final : FilePanels {
    std::vector<FilePanelRequest> requests;
    // The completion is unnamed and dropped, so an import goes no further than the request for its
    // panel, and a test can check what was asked without a native dialog.
    void show(FilePanelRequest request, Completion) override { requests.push_back(std::move(request)); }
};

// Members are destroyed in reverse order: the model goes first, while the harness, the panels and
// the cull it was built with still exist. Keep `model` below them.
struct Rig {
    FakeCullRun cull;
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    // The panels and the fake cull must be in the environment before it is moved into the
    // AppModel; a change to `env` after that would not reach the model. The model is launched
    // before the view is shown on it.
    explicit Rig(int photos) : harness({.photos = photos, .thumbnails = true}) {
        AppModelEnvironment env = harness.environment();
        env.filePanels = panels;
        cull.install(env);
        model = std::make_unique<AppModel>(std::move(env));
        model->launch();
        window = harness.show(kDetail, QSize(1100, 640), model.get());
    }
    QQuickItem* item(const char* name) const { return findItem(*window, QString::fromLatin1(name)); }
    // A missing item gives an empty string, so a comparison with an expected text fails cleanly
    // instead of dereferencing null.
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // isVisible() also takes hidden parents into account. An item that is not found counts as not
    // shown, so `!shown(...)` holds both for a hidden item and for one that is not loaded.
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // A failed QVERIFY2 returns from press() only: the failure is recorded and the click left out,
    // but the calling test carries on with its next line.
    void press(const char* name) {
        QQuickItem* found = item(name);
        QVERIFY2(found, name);
        QVERIFY2(found->isVisible(), name);
        click(*window, *found);
    }
    // Counts in the order of the fixture, not of the grid; at() throws for an index past the last
    // photo.
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
};

// The open menu's entry at `index`, drawn, so a click lands on it.
QQuickItem* menuEntry(QObject& menu, int index) {
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(&menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
    if (entry && entry->window()) {
        // The spy is made before update() is asked for, so the frame cannot slip by unseen. The
        // wait ends after two seconds at the latest and its result is not used; the click is then
        // tried anyway.
        QSignalSpy frames(entry->window(), &QQuickWindow::frameSwapped);
        entry->window()->update();
        frames.wait(2000);
    }
    return entry;
}

}  // namespace

class LibraryBarsSmoke : public QObject {
    Q_OBJECT

private slots:
    void chipsAndMenus() {
        Rig rig(6);
        QVERIFY(rig.window);
        QCOMPARE(rig.text("sourceTitle"), QStringLiteral("All Photos"));
        QVERIFY(rig.shown("sizeSlider"));

        // The flag chips exclude one another: Picks replaces Unflagged in the filter, and a second
        // press on Picks clears the flag, which turns All on again.
        rig.press("chipUnflagged");
        QCOMPARE(rig.model->filter().flag, std::optional<PhotoFlag>(PhotoFlag::none));
        QVERIFY(rig.item("chipUnflagged")->property("on").toBool());
        QVERIFY(!rig.item("chipAll")->property("on").toBool());
        rig.press("chipPicks");
        QCOMPARE(rig.model->filter().flag, std::optional<PhotoFlag>(PhotoFlag::pick));
        rig.press("chipPicks");
        QVERIFY(rig.item("chipAll")->property("on").toBool());

        // The rating menu: the two-star entry (after "Any Rating" and the divider).
        rig.press("chipRating");
        QObject* menu = findObject(*rig.window->contentItem(), QStringLiteral("ratingMenu"));
        QVERIFY(menu);
        // A popup counts as `opened` once its enter transition is over, so the entries have
        // stopped moving when one is clicked.
        QTRY_VERIFY(menu->property("opened").toBool());
        // The count includes the divider. Any Rating is entry 0 and the divider entry 1, which
        // puts two stars at index 3; the text check below catches a changed order before the
        // click.
        QCOMPARE(menu->property("count").toInt(), 7);
        QQuickItem* twoStars = menuEntry(*menu, 3);
        QVERIFY(twoStars);
        QCOMPARE(twoStars->property("text").toString(), QStringLiteral("\u2605\u2605+"));
        click(*rig.window, *twoStars);
        QCOMPARE(rig.model->filter().minimumRating, 2);
        QTRY_COMPARE(rig.item("chipRating")->property("title").toString(), QStringLiteral("2\u2605+"));

        // The colour menu: "Blue" puts its dot and title on the chip.
        rig.press("chipColor");
        QObject* colors = findObject(*rig.window->contentItem(), QStringLiteral("colorMenu"));
        QVERIFY(colors);
        QTRY_VERIFY(colors->property("opened").toBool());
        QQuickItem* blue = menuEntry(*colors, 5);
        QVERIFY(blue);
        click(*rig.window, *blue);
        QCOMPARE(rig.model->filter().colorLabel, std::optional<ColorLabel>(ColorLabel::blue));
        QTRY_COMPARE(rig.item("chipColor")->property("title").toString(), QStringLiteral("Blue"));

        // Removable chips come and go with their switches.
        QVERIFY(!rig.shown("chipUnrated"));
        // setFilter() replaces the whole filter, so the change is made on a copy that still holds
        // the two stars and the blue label set above.
        LibraryFilter filter = rig.model->filter();
        filter.unratedOnly = true;
        rig.model->setFilter(filter);
        QTRY_VERIFY(rig.shown("chipUnrated"));
        rig.press("chipUnrated");
        QVERIFY(!rig.model->filter().unratedOnly);
        QTRY_VERIFY(!rig.shown("chipUnrated"));

        // Loupe mode: no size slider.
        rig.press("viewMode1");
        QCOMPARE(rig.model->gridState()->viewMode(), LibraryViewMode::loupe);
        QTRY_VERIFY(!rig.shown("sizeSlider"));
    }

    void runningCullAndCancel() {
        Rig rig(6);
        QVERIFY(rig.window);
        // In this mode the fake keeps the run's task in `heldTask` and the run stays open, so the
        // test itself supplies the progress and can look at the task after Cancel.
        rig.cull.mode = FakeCullMode::holds;
        rig.model->select(rig.photo(1));
        rig.model->select(rig.photo(2), false, true);
        rig.model->startAICull();
        // The task arrives through the event loop; it has to be there before `heldTask` is
        // dereferenced below.
        QTRY_VERIFY(rig.cull.heldTask.has_value());
        rig.model->setCullProgress(CullProgress{.done = 2, .total = 6, .blurry = 1});
        QTRY_VERIFY(rig.shown("aiCullBanner"));
        QCOMPARE(rig.text("progressText"), QStringLiteral("AI Cull analyzing 2 of 6 photos on-device\u2026"));
        QCOMPARE(rig.text("progressDetail"), QStringLiteral("1 blurry"));
        QCOMPARE(rig.text("cullText"), QStringLiteral("AI Culling 2 / 6"));
        QCOMPARE(rig.text("countText"), QStringLiteral("6 photos \u00B7 2 selected"));
        QVERIFY(rig.shown("legend"));
        screenshot(*rig.window, QStringLiteral("library-bars"));

        rig.press("bannerCancel");
        QVERIFY(rig.cull.heldTask->isCancelled());
        // The buttons leave the run's state to the run.
        QVERIFY(rig.model->cullProgress().has_value());

        // The status bar's Cancel reaches the task too.
        Rig other(3);
        QVERIFY(other.window);
        other.cull.mode = FakeCullMode::holds;
        other.model->startAICull();
        QTRY_VERIFY(other.cull.heldTask.has_value());
        QTRY_VERIFY(other.shown("statusCancel"));
        other.press("statusCancel");
        QVERIFY(other.cull.heldTask->isCancelled());
    }

    void summaryAndShowPicks() {
        Rig rig(6);
        QVERIFY(rig.window);
        // The texts below come from this summary and not from the photos culled: two ids are
        // passed, yet the headline says 6. `failed` is what the detail line calls skipped.
        rig.cull.summary = CullSummary{.analyzed = 6, .picks = 2, .rejected = 1, .blurry = 2, .failed = 1};
        // This filter is set so that Show Picks has something to clear. The cull is given its ids
        // explicitly and so does not depend on what the filter lets through.
        rig.model->setFilter(LibraryFilter{.text = "nothing", .rawOnly = true});
        rig.model->startAICull(std::vector<Uuid>{rig.photo(0), rig.photo(1)});
        QTRY_VERIFY(rig.shown("summaryHeadline"));
        QCOMPARE(rig.text("summaryHeadline"), QStringLiteral("AI Cull analyzed 6 photos \u00B7 2 Picks \u00B7 1 Rejected"));
        QCOMPARE(rig.text("summaryDetail"),
                 QStringLiteral("2 blurry \u00B7 1 skipped. Scored on-device; existing manual flags were preserved."));
        QVERIFY(rig.item("bannerUndo")->isEnabled());
        QCOMPARE(rig.text("showPicks"), QStringLiteral("Show Picks (2)"));
        QCOMPARE(rig.text("reviewRejected"), QStringLiteral("Review Rejected (1)"));
        screenshot(*rig.window, QStringLiteral("library-summary"));

        // Show Picks resets the filter, text and raw switch included, and changes the source; the
        // banner has to survive both.
        rig.press("showPicks");
        QCOMPARE(rig.model->filter(), LibraryFilter{});
        QCOMPARE(rig.model->source(), LibrarySource::picks());
        QTRY_COMPARE(rig.text("sourceTitle"), QStringLiteral("Picks"));
        QVERIFY(rig.shown("aiCullBanner"));

        // A later rating disables Undo; undoing the rating enables it again; Undo then
        // removes the picks and the banner.
        rig.model->select(rig.photo(0));
        // The rating becomes the newest undoable step, so the banner's Undo would no longer take
        // back the cull; undo() brings the cull back to the top.
        rig.model->setRating(4);
        QTRY_VERIFY(!rig.item("bannerUndo")->isEnabled());
        rig.model->undo();
        QTRY_VERIFY(rig.item("bannerUndo")->isEnabled());
        rig.press("bannerUndo");
        QCOMPARE(rig.model->catalog().photo(rig.photo(0))->flag, PhotoFlag::none);
        QVERIFY(!rig.model->cullSummary());
        QTRY_VERIFY(!rig.shown("aiCullBanner"));
    }

    void emptyStates() {
        {
            // The inner scope closes this rig, window and model, before the one with photos is
            // built.
            Rig empty(0);
            QVERIFY(empty.window);
            for (LibraryViewMode mode : allLibraryViewModes()) {
                empty.model->gridState()->setViewMode(mode);
                QTRY_VERIFY(empty.shown("emptyLibrary"));
                QCOMPARE(empty.text("emptyTitle"), QStringLiteral("Load your first roll"));
                QCOMPARE(empty.text("emptyButton"), QStringLiteral("Import Photos\u2026"));
            }
            // The loop leaves the view in whichever mode comes last; the screenshot is to show the
            // grid.
            empty.model->gridState()->setViewMode(LibraryViewMode::grid);
            screenshot(*empty.window, QStringLiteral("empty-library"));
            empty.press("emptyButton");
            QCOMPARE(empty.panels->requests.size(), std::size_t{1});
            QVERIFY(empty.panels->requests[0].multiple);
        }

        Rig rig(4);
        QVERIFY(rig.window);
        // Photos exist but none match, so the same placeholder appears with another title, and its
        // one button now clears the filter instead of opening a panel.
        rig.model->setFilterText("no such film");
        QTRY_VERIFY(rig.shown("emptyLibrary"));
        QCOMPARE(rig.text("emptyTitle"), QStringLiteral("Nothing matches"));
        QCOMPARE(rig.text("emptyButton"), QStringLiteral("Clear Filters"));
        rig.press("emptyButton");
        QCOMPARE(rig.model->filter(), LibraryFilter{});
        QTRY_VERIFY(rig.shown("photoGrid"));
    }
};

}  // namespace quorvel::testing

// The temporary home is set before the application or a model can look up a path in the real one.
// The style must be chosen before any QML that imports Qt Quick Controls is loaded. The exit code
// is qExec's, nonzero when a test fails.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::LibraryBarsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "LibraryBarsSmoke.moc"
