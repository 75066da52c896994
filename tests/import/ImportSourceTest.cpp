#include "import/ImportSource.hpp"

#include "FakeCameraBackend.hpp"
#include "platform/files/FileOperations.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ImportSourceTest, IdsAndTitles) {
    auto device = std::make_shared<testing::FakeCameraDevice>();
    const struct {
        const char* label;
        ImportSource source;
        std::string id;
        std::string title;
    } cases[] = {
        {"one folder", ImportSource::files({"/home/ann/Pictures/Trip"}), "files:/home/ann/Pictures/Trip", "Trip"},
        {"one folder with a trailing slash", ImportSource::files({"/home/ann/Pictures/Trip/"}),
         "files:/home/ann/Pictures/Trip/", "Trip"},
        {"one file", ImportSource::files({"/tmp/IMG_0001.CR3"}), "files:/tmp/IMG_0001.CR3", "IMG_0001.CR3"},
        {"several, in the order given", ImportSource::files({"/b/x.jpg", "/a/y.jpg", "/a"}), "files:/b/x.jpg|/a/y.jpg|/a",
         "3 items"},
        {"none", ImportSource::files({}), "files:", "0 items"},
        {"a card", ImportSource::card({"/media/ann/EOS_DIGITAL", "EOS_DIGITAL", true}), "card:/media/ann/EOS_DIGITAL",
         "EOS_DIGITAL"},
        {"a camera", ImportSource::camera({.id = "0A1B-2C", .name = "Canon EOS R6", .device = device}), "camera:0A1B-2C",
         "Canon EOS R6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.source.id(), c.id);
        EXPECT_EQ(c.source.title(), c.title);
    }
    EXPECT_EQ(ImportSource::camera({.id = "x", .device = device}).kind(), ImportSource::Kind::camera);
    EXPECT_EQ(ImportSource::camera({.id = "x", .device = device}).connectedCamera().device, device);
}

// Import names what comes from outside by its last path component: a camera item's name before
// it is downloaded, a chosen file's name in the scan, a one-item source's title. Each once had
// its own rule; these rows are what each of them gave, and still gives.
TEST(ImportSourceTest, OutsideNamesByTheirLastComponent) {
    const struct {
        const char* input;
        std::string name;   // a camera item or a scanned file ("", "." and ".." are refused)
        std::string title;  // the source of that one path
    } cases[] = {
        {"IMG_0001.CR3", "IMG_0001.CR3", "IMG_0001.CR3"},
        {"DCIM/100CANON/IMG_0001.CR3", "IMG_0001.CR3", "IMG_0001.CR3"},
        {"/media/card/DCIM/", "DCIM", "DCIM"},
        {"//a//b//", "b", "b"},
        {"a\\b.jpg", "a\\b.jpg", "a\\b.jpg"},
        {"a/.", ".", "."},
        {"a/../", "..", ".."},
        {"", "", ""},
        // The root has no last component; a source of the root shows as chosen.
        {"/", "", "/"},
        {"//", "", "//"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(lastComponent(c.input), c.name);
        EXPECT_EQ(ImportSource::files({c.input}).title(), c.title);
    }
}

}  // namespace
}  // namespace quorvel
