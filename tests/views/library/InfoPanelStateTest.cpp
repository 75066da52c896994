// The info panel's live state on the real model and catalog: following the active photo, the
// thumbnail version it tracks and the histogram requests it makes (reads held by the test),
// and the reveal button's seam.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/InfoPanelState.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Runs the event loop until `done` holds (at most five seconds).
bool waitFor(const std::function<bool()>& done) {
    // The condition is asked before each round, so one that already holds returns without running
    // any events.
    for (int i = 0; i < 500 && !done(); ++i) {
        // Results delivered through the event loop arrive only while it runs, so sleeping alone
        // would never let the condition come true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    // Asked once more, so that a condition met in the last round still counts.
    return done();
}

// Encodes a small red picture in memory, giving writeThumbnails real JPEG bytes without a file on
// disk.
std::string jpeg() {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

// The harness must stay declared before the model, which is made from it during member
// initialization. The callbacks capture this, so a Rig has to stay where it was built.
struct Rig {
    ViewHarness harness{{.photos = 3, .thumbnails = true, .originalMissing = [](int i) { return i == 2; }}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    InfoPanelState panel;
    PhotoDesktopActions actions;
    int reads = 0;
    std::vector<std::filesystem::path> revealed;

    Rig() {
        model->launch();
        panel.makeHistogramServices = [this](AppModel&) {
            InfoHistogramServices services;
            // Counts the request and drops the job, so no histogram is ever read and the count is
            // exactly the number of reads the panel asked for.
            services.runRead = [this](InfoHistogramServices::Job) { ++reads; };
            services.postMain = [](InfoHistogramServices::Job job) { job(); };
            return services;
        };
        // The desktop services reveal the photo's original.
        actions.revealOriginal = [this](const Uuid& id) { revealed.emplace_back(model->catalog().photo(id)->path); };
        panel.setDesktopActions(&actions);
        // Comes last, when the histogram services and desktop actions are already in place for the
        // panel to use.
        panel.setModel(model.get());
    }
    const CatalogPhoto& photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)); }
};

TEST(InfoPanelState, FollowsTheActivePhotoAndItsThumbnailVersion) {
    Rig rig;
    rig.model->setActiveID(std::nullopt);
    EXPECT_TRUE(rig.panel.empty());

    const Uuid a = rig.photo(0).id;
    const Uuid b = rig.photo(1).id;
    rig.model->select(a);
    EXPECT_FALSE(rig.panel.empty());
    EXPECT_EQ(rig.panel.photoID(), QString::fromStdString(a.text()));
    const int version = rig.model->catalog().thumbnailVersion(a);
    EXPECT_EQ(rig.panel.loader()->key(), InfoHistogramLoader::keyFor(a, version));
    // The baseline: later checks compare against it, so they do not depend on how many reads the
    // setup itself caused.
    const int reads = rig.reads;

    // Re-evaluating, or another photo's thumbnail, asks for nothing new.
    rig.model->setRating(2);
    const int versionB = rig.model->catalog().thumbnailVersion(b);
    rig.model->catalog().writeThumbnails({{b, jpeg()}});
    // The write shows in the catalog only later, as a higher version. Checking the reads before
    // that would pass without proving anything.
    ASSERT_TRUE(waitFor([&] { return rig.model->catalog().thumbnailVersion(b) > versionB; }));
    EXPECT_EQ(rig.reads, reads);
    // The active photo's rewritten thumbnail: once.
    rig.model->catalog().writeThumbnails({{a, jpeg()}});
    ASSERT_TRUE(waitFor([&] { return rig.model->catalog().thumbnailVersion(a) > version; }));
    EXPECT_EQ(rig.panel.activeThumbVersion(), rig.model->catalog().thumbnailVersion(a));
    EXPECT_EQ(rig.panel.loader()->key(), InfoHistogramLoader::keyFor(a, rig.model->catalog().thumbnailVersion(a)));
    // Exactly one more read, and the loader's key now carries the new version.
    EXPECT_EQ(rig.reads, reads + 1);

    // Another photo takes its own catalog version.
    rig.model->select(b);
    EXPECT_EQ(rig.panel.activeThumbVersion(), rig.model->catalog().thumbnailVersion(b));
    EXPECT_EQ(rig.panel.loader()->key(), InfoHistogramLoader::keyFor(b, rig.model->catalog().thumbnailVersion(b)));
    // One read for the rewritten thumbnail of the first photo plus one for the change of photo.
    EXPECT_EQ(rig.reads, reads + 2);
}

TEST(InfoPanelState, RevealOnlyWhileTheOriginalIsThere) {
    Rig rig;
    rig.model->catalog().checkMissingOriginals();

    // The check for originals reports later too; without the wait, photo 2 might not yet count as
    // missing when its buttons are tested.
    ASSERT_TRUE(waitFor([&] { return rig.model->catalog().missingIDs().contains(rig.photo(2).id); }));

    rig.model->select(rig.photo(0).id);
    EXPECT_TRUE(rig.panel.revealEnabled());
    EXPECT_FALSE(rig.panel.relinkShown());
    rig.panel.reveal();
    ASSERT_EQ(rig.revealed.size(), 1u);
    EXPECT_EQ(rig.revealed[0], std::filesystem::path(rig.photo(0).path));

    rig.model->select(rig.photo(2).id);
    EXPECT_TRUE(rig.panel.pathAmber());
    EXPECT_FALSE(rig.panel.revealEnabled());
    EXPECT_TRUE(rig.panel.relinkShown());
    // Called directly, past the disabled button: reveal itself must refuse a missing original, so
    // the list keeps its single entry.
    rig.panel.reveal();
    EXPECT_EQ(rig.revealed.size(), 1u);
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Runs before the application object and every model; keep it first.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
