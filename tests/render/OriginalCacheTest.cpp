// OriginalCache: what it keeps, what it drops, and when a changed file is read again.
#include "render/OriginalCache.hpp"

#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

timespec modifiedAt(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

void setModified(const std::filesystem::path& path, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(OriginalCache, KeepsTheEightMostRecentFiles) {
    testing::TempFolder folder;
    OriginalCache cache;
    for (int i = 0; i < 9; ++i) {
        writeFile(folder / std::to_string(i), filled(10, std::uint8_t(i)));
        EXPECT_EQ(*cache.data(folder / std::to_string(i)), filled(10, std::uint8_t(i)));
    }
    EXPECT_EQ(cache.count(), 8u);
    EXPECT_EQ(cache.totalBytes(), 80);
    EXPECT_FALSE(cache.contains(folder / "0"));
    // Reading the first again is a miss that pushes out the least recent, file 1.
    cache.data(folder / "0");
    EXPECT_TRUE(cache.contains(folder / "0"));
    EXPECT_FALSE(cache.contains(folder / "1"));
    EXPECT_TRUE(cache.contains(folder / "2"));
}

TEST(OriginalCache, ByteBudgetEvictsAndNeverKeepsAnOversizedFile) {
    testing::TempFolder folder;
    writeFile(folder / "a", filled(300, 1));
    writeFile(folder / "b", filled(300, 2));
    writeFile(folder / "huge", filled(600, 3));
    OriginalCache cache(8, 512);

    cache.data(folder / "a");
    cache.data(folder / "b");  // 600 bytes with two entries: the older goes
    EXPECT_FALSE(cache.contains(folder / "a"));
    EXPECT_TRUE(cache.contains(folder / "b"));
    EXPECT_EQ(cache.totalBytes(), 300);

    // Over the whole budget: returned in full, not kept, and nothing else is pushed out.
    EXPECT_EQ(*cache.data(folder / "huge"), filled(600, 3));
    EXPECT_FALSE(cache.contains(folder / "huge"));
    EXPECT_TRUE(cache.contains(folder / "b"));
    EXPECT_EQ(cache.totalBytes(), 300);
}

TEST(OriginalCache, AChangedFileIsReadAgain) {
    struct Case {
        const char* label;
        // Changes the cached file (100 bytes of 1 at its path); true when it must be re-read.
        std::function<void(const std::filesystem::path&)> change;
        bool reread;
    } cases[] = {
        {"unchanged", [](const std::filesystem::path&) {}, false},
        {"same size and time rewritten in place (undetectable, served from the cache)",
         [](const std::filesystem::path& p) {
             const timespec t = modifiedAt(p);
             writeFile(p, filled(100, 2));
             setModified(p, t);
         },
         false},
        {"other size",
         [](const std::filesystem::path& p) {
             const timespec t = modifiedAt(p);
             writeFile(p, filled(101, 2));
             setModified(p, t);
         },
         true},
        {"same size, other time",
         [](const std::filesystem::path& p) {
             writeFile(p, filled(100, 2));
             setModified(p, timespec{1'000'000, 0});
         },
         true},
        {"replaced by another file of the same size and time",
         [](const std::filesystem::path& p) {
             const timespec t = modifiedAt(p);
             const std::filesystem::path other = p.string() + ".new";
             writeFile(other, filled(100, 2));
             setModified(other, t);
             std::filesystem::rename(other, p);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TempFolder folder;
        const auto path = folder / "photo.jpg";
        writeFile(path, filled(100, 1));
        OriginalCache cache;
        const OriginalCache::Original first = cache.original(path);
        ASSERT_EQ(*first.bytes, filled(100, 1));
        c.change(path);
        const OriginalCache::Original second = cache.original(path);
        const ByteBuffer& again = *second.bytes;
        EXPECT_EQ(again[0], c.reread ? 2 : 1);
        // A hit hands out the very buffer and probe slot it holds; a new version gets its own,
        // so what was learnt of the old bytes never applies to the new.
        EXPECT_EQ(second.bytes == first.bytes, !c.reread);
        EXPECT_EQ(second.probe == first.probe, !c.reread);
        EXPECT_TRUE(second.probe);
        EXPECT_EQ(cache.count(), 1u);  // a stale version never stays beside the new one
        EXPECT_EQ(cache.totalBytes(), std::int64_t(again.size()));
    }
}

TEST(OriginalCache, AFailedReadThrowsAndChangesNothing) {
    testing::TempFolder folder;
    writeFile(folder / "kept", filled(10, 1));
    std::filesystem::create_directory(folder / "folder");
    OriginalCache cache;
    cache.data(folder / "kept");
    struct Case {
        const char* label;
        std::filesystem::path path;
        std::errc error;
    } cases[] = {{"missing", folder / "missing", std::errc::no_such_file_or_directory},
                 {"a folder", folder / "folder", std::errc::is_a_directory}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            cache.data(c.path);
            ADD_FAILURE() << "read succeeded";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), c.error);
        }
        EXPECT_EQ(cache.count(), 1u);
        EXPECT_EQ(cache.totalBytes(), 10);
    }
}

}  // namespace
}  // namespace quorvel
