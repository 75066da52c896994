// An import into a full disk, as root: the library's Originals folder is a small tmpfs in
// the test's private mount namespace (NamespaceMain), so the mount dies with the process.
#include "import/ImportSessionFixture.hpp"
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/NamespaceMain.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include <sys/mount.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using ImportDiskFullTest = testing::ImportSessionFixture;

TEST_F(ImportDiskFullTest, ACopyThatDoesNotFitStopsTheRunAndLeavesNothing) {
    if (const char* reason = testing::privateMountNamespaceRefusal()) GTEST_SKIP() << reason;
    testing::TempFolder source;
    const fs::path originals = catalog->libraryURL() / "Originals";
    fs::create_directories(originals);
    if (::mount("tmpfs", originals.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "the kernel refused the tmpfs mount: " << std::strerror(errno);

    // A real JPEG padded after its end marker to 1 MB: readable, and four times the space.
    const auto jpeg = testing::makeJpeg(testing::JpegOptions(64, 48, 90));
    std::string bytes(jpeg.begin(), jpeg.end());
    bytes.resize(1'000'000, '\0');
    testing::writeText(source / "photo.jpg", bytes);

    auto session = scanned(ImportSource::files({source / "photo.jpg"}), ImportServices{&executor, &pool, nullptr});
    session->setCopyIntoLibrary(true);
    const std::vector<Uuid> ids = importAll(*session);

    EXPECT_TRUE(ids.empty());
    // The full disk stops the run and is said once, not as a failure of the file.
    EXPECT_TRUE(session->failures().empty());
    EXPECT_EQ(session->stopText(), "The library's disk is full: 1 photo was not imported.");
    EXPECT_TRUE(catalog->photos().empty());
    for (const auto& entry : fs::recursive_directory_iterator(originals))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    ::umount2(originals.c_str(), MNT_DETACH);
}

// Ten 100 KB photos into 256 KB: the copies that fit are photos in the catalog, and saved;
// the first copy that does not fit ends the run with one sentence; nothing half-written stays.
TEST_F(ImportDiskFullTest, AFillingDiskStopsTheRunAndEveryCopyHasItsRow) {
    if (const char* reason = testing::privateMountNamespaceRefusal()) GTEST_SKIP() << reason;
    testing::TempFolder source;
    const fs::path originals = catalog->libraryURL() / "Originals";
    fs::create_directories(originals);
    if (::mount("tmpfs", originals.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "the kernel refused the tmpfs mount: " << std::strerror(errno);

    constexpr int kFiles = 10;
    for (int i = 0; i < kFiles; ++i) {
        const auto jpeg = testing::makeJpeg(testing::JpegOptions(64, 48 + i, 90));
        std::string bytes(jpeg.begin(), jpeg.end());
        bytes.resize(100'000, '\0');
        testing::writeText(source / ("IMG_000" + std::to_string(i) + ".JPG"), bytes);
    }
    auto session = scanned(ImportSource::files({source.path()}), ImportServices{&executor, &pool, nullptr});
    session->setCopyIntoLibrary(true);
    const std::vector<Uuid> ids = importAll(*session);

    EXPECT_FALSE(ids.empty());
    EXPECT_LT(ids.size(), std::size_t(kFiles));
    EXPECT_TRUE(session->failures().empty()) << session->failures().front();
    const int left = kFiles - static_cast<int>(ids.size());
    EXPECT_EQ(session->stopText(), "The library's disk is full: " + std::to_string(left) + " photos were not imported.");
    EXPECT_FALSE(catalog->isDirty()) << "the photos that came in are saved";
    std::set<std::string> copies, rows;
    for (const auto& entry : fs::recursive_directory_iterator(originals))
        if (!entry.is_directory()) copies.insert(entry.path().string());
    for (const CatalogPhoto& photo : catalog->photos()) rows.insert(photo.path);
    EXPECT_EQ(copies, rows) << "no copy without a row, no temporary file";
    ::umount2(originals.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace quorvel
