// The canvas controller on the real render service: a generated 1 MP JPEG reaches the screen,
// a missing original shows its sentence, and a controller destroyed mid-render applies
// nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include "support/TestImages.hpp"
#include "views/editor/CanvasTestRig.hpp"

namespace quorvel::testing {
namespace {

LibraryFixtureOptions oneMegapixelAndAMissingOriginal() {
    LibraryFixtureOptions options;
    options.photos = 2;
    options.originalMissing = [](int index) { return index == 1; };
    return options;
}

void writeOneMegapixelJpeg(const CatalogPhoto& photo) {
    const Bytes jpeg = makeJpeg(JpegOptions(1224, 816, 90));
    std::ofstream(photo.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

TEST(CanvasRender, TheRealRendererCommitsAPreviewOfTheGeneratedPhoto) {
    CanvasRig rig(oneMegapixelAndAMissingOriginal(), true);
    writeOneMegapixelJpeg(rig.photo(0));
    rig.open(0, 300, 200, 2);  // edge 768
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->hasDraft() && !rig.canvas->rendering(); },
                           std::chrono::seconds(120)));
    const SharedDraft draft = rig.canvas->currentDraft();
    EXPECT_EQ(std::max(draft->pixelWidth, draft->pixelHeight), 768);
    EXPECT_EQ(draft->rgba.size(), std::size_t(draft->pixelWidth) * std::size_t(draft->pixelHeight) * 4);
    EXPECT_FALSE(rig.canvas->failure());

    // The missing original's sentence, with the previous draft still on screen.
    rig.model->select(rig.photo(1).id);
    rig.canvas->setPhotoID(rig.photo(1).id);
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->failure().has_value() && !rig.canvas->rendering(); }));
    EXPECT_EQ(*rig.canvas->failure(),
              "The original of " + rig.photo(1).filename + " can't be found. Was its disk or card removed?");
    EXPECT_EQ(rig.canvas->currentDraft(), draft);
}

TEST(CanvasRender, DestroyedMidRenderNothingIsApplied) {
    CanvasRig rig(oneMegapixelAndAMissingOriginal(), true);
    writeOneMegapixelJpeg(rig.photo(0));
    rig.open(0, 1200, 800, 2);
    EXPECT_TRUE(rig.canvas->rendering());
    QObject::connect(rig.canvas.get(), &PhotoCanvasController::draftChanged, [] { ADD_FAILURE() << "applied"; });
    rig.canvas.reset();
    // The render runs on or stops; its completion finds no controller.
    rig.settle([] { return false; }, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
