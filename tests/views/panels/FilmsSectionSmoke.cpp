// The Films section in the inspector of the root view with the real render service on a
// generated JPEG: 24 tiles with Natural current, no Strength slider, Reset or dot, and 24
// rendered stills 360 pixels on their long edge. Screenshot films-section.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>
#include <functional>

#include "appmodel/AppModel.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TestImages.hpp"
#include "views/panels/FilmsSectionLogic.hpp"
#include "views/panels/LookStillsLoader.hpp"
#include "views/panels/ToolWindows.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/support/ViewHarness.hpp"

// Renders real film stills inside the full root view and checks both the loader's results and the
// tiles drawn from them. The harness supplies the photo and the defaults, the environment's
// makeRender is replaced so that the model gets a real render service, and the window then starts
// the section that loads the stills. Later checks depend on that first run being complete: they
// show that an exposure edit does not start another one.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {
namespace {

// A resource path, so the view comes from the QML built into the program and not from a source
// folder.
const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml"));

// The render service as the program builds it, on the vision stand-in (no faces, no people).
class RealRender final : public RenderCaches {
public:
    // The shared_ptr is made from an empty owner and a plain address, so it points at the defaults
    // without owning them and will not delete them. The defaults must therefore outlive the
    // service. In the test they belong to the harness, which is declared before the model and
    // destroyed after it.
    explicit RealRender(UserDefaults& defaults)
        : service_(std::make_shared<RenderService>(LookRenderer::makeProduction(vision()), vision(),
                                                   std::shared_ptr<const UserDefaults>(std::shared_ptr<void>(),
                                                                                       &defaults))) {}
    void purgeCaches() override { service_->renderer->purgeCaches(); }
    std::shared_ptr<const RenderService> renderService() const override { return service_; }

private:
    // Static because the constructor calls it while service_ is still being built. The renderer
    // and the service get the same instance, made on the first call.
    static std::shared_ptr<const VisionService> vision() {
        static const auto fake = std::make_shared<const FakeVisionService>();
        return fake;
    }
    std::shared_ptr<const RenderService> service_;
};

}  // namespace

class FilmsSectionSmoke : public QObject {
    Q_OBJECT

private slots:
    void theSectionShowsEveryLookAsARenderedStill() {
        ViewHarness harness({.photos = 1});
        {
            // Replaces the fixture's file with a JPEG of 900 by 600 that can be decoded and
            // rendered. The stream is a temporary, so the file is closed at the end of the
            // statement, before the model is launched.
            const Bytes jpeg = makeJpeg(JpegOptions(900, 600, 90));
            std::ofstream(harness.fixture().photos()[0].path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        AppModelEnvironment environment = harness.environment();
        // Has to be set before the model is built from this environment. The harness is captured
        // by reference and outlives the model.
        environment.makeRender = [&harness](bool) { return std::make_unique<RealRender>(harness.defaults()); };
        auto model = std::make_unique<AppModel>(environment);
        installPanels();
        model->launch();
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window = harness.show(kRootView, QSize(1280, 900), model.get());
        QVERIFY(window);
        QTRY_VERIFY(findItem(*window, QStringLiteral("section-films")));
        QQuickItem* section = findItem(*window, QStringLiteral("section-films"));
        auto* loader = qobject_cast<LookStillsLoader*>(section->property("stills").value<QObject*>());
        auto* films = qobject_cast<FilmsSectionLogic*>(section->property("films").value<QObject*>());
        QVERIFY(loader && films);

        // The long limit leaves time for 24 real renders on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(loader->stillCount(), 24, 120000);
        for (const auto& [look, still] : loader->stills()) {
            // The long edge is the width here: 900 by 600 scaled to 360 gives 360 by 240.
            QCOMPARE(std::max(still->width, still->height), 360);
        }
        QCOMPARE(films->currentTile(), QStringLiteral("natural"));
        int tiles = 0, drawn = 0;
        // A std::function because the lambda calls itself. It counts tiles and filled stills
        // separately, so a tile that exists without its picture is noticed.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (item->objectName().startsWith(QStringLiteral("filmTile-"))) ++tiles;
            if (item->objectName() == QStringLiteral("filmStill") && item->property("hasStill").toBool()) ++drawn;
            for (QQuickItem* child : item->childItems()) visit(child);
        };
        visit(section);
        QCOMPARE(tiles, 24);
        QCOMPARE(drawn, 24);
        // The three items exist in the tree but are hidden, so the test reads their visible
        // property and does not expect them to be missing.
        QVERIFY(!findObject(*section, QStringLiteral("slider-Strength"))->property("visible").toBool());
        QVERIFY(!findObject(*section, QStringLiteral("sectionReset"))->property("visible").toBool());
        QVERIFY(!findObject(*section, QStringLiteral("modifiedDot"))->property("visible").toBool());
        screenshot(*window, QStringLiteral("films-section"));

        // An exposure edit leaves the stills and starts no run.
        const int runs = loader->runsStarted();
        LookRecipe recipe = model->recipeBinding().get();
        recipe.exposure = 1;
        model->setRecipe(recipe);
        // Runs the event loop for a moment, so that a run started with a delay would be counted.
        // An immediate comparison could pass too early.
        QTest::qWait(100);
        QCOMPARE(loader->runsStarted(), runs);
        QCOMPARE(loader->stillCount(), 24);

        // With no active photo, the event loop gets 300 ms to deal with the change while the
        // window and the model still exist.
        model->setActiveID(std::nullopt);
        QTest::qWait(300);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The home is redirected before the application starts, and the style is chosen before the
    // root view loads its controls.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::FilmsSectionSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilmsSectionSmoke.moc"
