// A card pulled out in the middle of an import, as root: the card is a small tmpfs in the
// test's private mount namespace (NamespaceMain), detached while the run is on it.
#include "import/ImportSessionFixture.hpp"
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/NamespaceMain.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include <sys/mount.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using ImportPulledCardTest = testing::ImportSessionFixture;

// The expected end is a single stop sentence with the count of photos left behind, and no failure
// per file. The detach happens from inside the metadata hook, so the run is certain to be on the
// card when it goes.
TEST_F(ImportPulledCardTest, ThePulledCardStopsTheRunWithOneSentenceNamingIt) {
    if (const char* reason = testing::privateMountNamespaceRefusal()) GTEST_SKIP() << reason;
    testing::TempFolder card;
    if (::mount("tmpfs", card.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0)
        GTEST_SKIP() << "the kernel refused the tmpfs mount: " << std::strerror(errno);
    constexpr int kFiles = 40;
    fs::create_directories(card / "DCIM" / "100CANON");
    for (int i = 0; i < kFiles; ++i) {
        // The height grows with i, so the 40 pictures differ from each other in size as well as in
        // name.
        const auto jpeg = testing::makeJpeg(testing::JpegOptions(64, 48 + i, 90));
        testing::writeText(card / "DCIM" / "100CANON" / ("IMG_" + std::to_string(1000 + i) + ".JPG"),
                           std::string(jpeg.begin(), jpeg.end()));
    }

    ImportServices services{&executor, &pool, nullptr};
    std::atomic<bool> pulled{false};
    services.readMetadata = [&](const fs::path& file, int edge) {
        // The hook can run on several workers, and exchange lets just one of them detach the card.
        // MNT_DETACH is needed because a plain unmount fails with EBUSY while another worker has a
        // card file open. From here on the card's paths lead to the empty folder beneath the
        // mount.
        if (file.filename() == "IMG_1010.JPG" && !pulled.exchange(true)) ::umount2(card.path().c_str(), MNT_DETACH);
        return PhotoMetadata::readWithThumbnail(file, edge);
    };
    ImportSession session(ImportSource::card(CardVolume{card.path(), "EOS_DIGITAL", true}), services);
    bool scanned = false;
    session.scan(*catalog, [&] { scanned = true; });
    std::optional<std::vector<Uuid>> ids;
    ASSERT_TRUE(drainUntil([&] { return scanned; }));
    ASSERT_EQ(session.selectedCount(), kFiles);
    session.importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));

    EXPECT_TRUE(pulled);
    EXPECT_LT(ids->size(), std::size_t(kFiles));
    // front() is evaluated only when the check fails, so the list is never empty there.
    EXPECT_TRUE(session.failures().empty()) << "not a line per remaining file: " << session.failures().front();
    const int left = kFiles - static_cast<int>(ids->size());
    EXPECT_EQ(session.stopText(), "The card \u201CEOS_DIGITAL\u201D was removed or can't be read: " + std::to_string(left) +
                                      " photos were not imported.");
    // Comparing whole sets catches both faults at once: a copy that no photo names, and a photo
    // whose copy isn't there.
    std::set<std::string> copies, rows;
    for (const auto& entry : fs::recursive_directory_iterator(catalog->libraryURL() / "Originals"))
        if (!entry.is_directory()) copies.insert(entry.path().string());
    for (const CatalogPhoto& photo : catalog->photos()) rows.insert(photo.path);
    EXPECT_EQ(copies, rows);
}

}  // namespace
}  // namespace quorvel
