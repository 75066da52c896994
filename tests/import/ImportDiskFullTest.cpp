// An import into a full disk, as root: the library's Originals folder is a small tmpfs in
// the test's private mount namespace (NamespaceMain), so the mount dies with the process.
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
#include <thread>

#include <sys/mount.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(ImportDiskFullTest, ACopyThatDoesNotFitFailsWithTheSystemsTextAndLeavesNothing) {
    if (const char* reason = testing::privateMountNamespaceRefusal()) GTEST_SKIP() << reason;
    testing::TempFolder library, source;
    ManualExecutor executor;
    TaskPool pool(4);
    Catalog catalog(CatalogServices{&executor, nullptr, nullptr, &pool}, library.path() / "Library");
    catalog.load();
    const fs::path originals = catalog.libraryURL() / "Originals";
    fs::create_directories(originals);
    if (::mount("tmpfs", originals.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "the kernel refused the tmpfs mount: " << std::strerror(errno);

    // A real JPEG padded after its end marker to 1 MB: readable, and four times the space.
    const auto jpeg = testing::makeJpeg(testing::JpegOptions(64, 48, 90));
    std::string bytes(jpeg.begin(), jpeg.end());
    bytes.resize(1'000'000, '\0');
    testing::writeText(source / "photo.jpg", bytes);

    ImportSession session(ImportSource::files({source / "photo.jpg"}), ImportServices{&executor, &pool, nullptr});
    bool scanned = false;
    session.scan(catalog, [&] { scanned = true; });
    std::optional<std::vector<Uuid>> ids;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto drainUntil = [&](auto done) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    ASSERT_TRUE(drainUntil([&] { return scanned; }));
    session.setCopyIntoLibrary(true);
    session.importSelected(catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));

    EXPECT_TRUE(ids->empty());
    EXPECT_EQ(session.failures(), (std::vector<std::string>{"photo.jpg: " + std::make_error_code(std::errc::no_space_on_device).message()}));
    EXPECT_TRUE(catalog.photos().empty());
    for (const auto& entry : fs::recursive_directory_iterator(originals))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    ::umount2(originals.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace quorvel
