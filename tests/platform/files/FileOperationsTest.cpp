/*
 * Tests the file operations that must not lose data, whatever step fails. Some replace a file's
 * content as a whole, others place a file only under a free name, either by refusing a taken one
 * or by counting up to the next. Failures are injected with ScopedFileFault, which acts until its
 * scope ends. Afterwards the tests list the folder, because a forgotten temporary would show up
 * there. Functions without a result return an error code, so false means success; the others
 * return either a value or an error.
 */
#include "platform/files/FileOperations.hpp"

#include "support/FileModes.hpp"
#include "support/TempFolder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::testing::modeOf;
using quorvel::testing::readText;
using quorvel::testing::TempFolder;
using quorvel::testing::writeText;


TEST(AtomicWrite, ReplacesContentWithTheAskedModeOrKeepsTheOldMode) {
    TempFolder dir;
    const auto file = dir / "defaults.json";
    ASSERT_FALSE(writeFileAtomically(file, "first", 0600));
    EXPECT_EQ(readText(file), "first");
    EXPECT_EQ(modeOf(file), 0600u);
    // No mode is given here, so the file keeps its 0600. A replacement that took default
    // permissions could expose a private file.
    ASSERT_FALSE(writeFileAtomically(file, "second, longer"));
    EXPECT_EQ(readText(file), "second, longer");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(dir.names(), std::set<std::string>{"defaults.json"});
}

TEST(AtomicWrite, AnyFailureLeavesTheOldFileAndNoTemporary) {
    // The steps fail at different depths: at the rename the new content is already complete, yet
    // the old file must stay and the temporary must go.
    for (auto point : {FileFaultPoint::WriteData, FileFaultPoint::SyncFile, FileFaultPoint::Rename}) {
        TempFolder dir;
        const auto file = dir / "presets.json";
        writeText(file, "old");
        std::error_code ec;
        {
            // The inner scope limits the fault to the one call, so the checks below run with
            // normal file access.
            ScopedFileFault fault(point, ENOSPC);
            ec = writeFileAtomically(file, "new content");
        }
        EXPECT_EQ(ec, std::errc::no_space_on_device) << static_cast<int>(point);
        EXPECT_EQ(readText(file), "old");
        EXPECT_EQ(dir.names(), std::set<std::string>{"presets.json"});
    }
}

TEST(AtomicWrite, MissingFolderIsAnError) {
    TempFolder dir;
    EXPECT_EQ(writeFileAtomically(dir / "absent" / "f", "x"), std::errc::no_such_file_or_directory);
}

TEST(AtomicWrite, RelativeToAFolderDescriptorStaysInThatFolder) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "item");
    writeText(dir / "item" / "recipe.json", "old");
    // An open descriptor refers to the folder itself, not to its path, so it stays valid through
    // the rename below.
    const int folder = ::open((dir / "item").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The folder's path now leads elsewhere: the write still lands in the folder it opened.
    std::filesystem::rename(dir / "item", dir / "moved");
    // The old path becomes a link to this second folder. A write that looked up the path again
    // would land here, and the emptiness check below would catch it.
    std::filesystem::create_directory(dir / "other");
    std::filesystem::create_directory_symlink(dir / "other", dir / "item");

    for (auto point : {FileFaultPoint::WriteData, FileFaultPoint::SyncFile, FileFaultPoint::Rename}) {
        SCOPED_TRACE(static_cast<int>(point));
        ScopedFileFault fault(point, ENOSPC);
        EXPECT_EQ(writeFileAtomicallyAt(folder, "recipe.json", "new"), std::errc::no_space_on_device);
        EXPECT_EQ(readText(dir / "moved" / "recipe.json"), "old");
    }
    // The same call without a fault succeeds, and an explicit mode sets the permissions of the
    // replaced file.
    ASSERT_FALSE(writeFileAtomicallyAt(folder, "recipe.json", "new", 0640));
    EXPECT_EQ(readText(dir / "moved" / "recipe.json"), "new");
    EXPECT_EQ(modeOf(dir / "moved" / "recipe.json"), 0640u);
    // A single entry shows that neither the three failures nor the success left a temporary in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "moved"), {}), 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "other"));

    // The name must be one plain component. With ".." or a slash it could lead out of the folder
    // the descriptor stands for.
    for (const char* name : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeFileAtomicallyAt(folder, name, "x"), std::errc::invalid_argument);
    }
    ::close(folder);
}

TEST(RenameNoReplace, RefusesAnExistingTargetAndLeavesBothFiles) {
    TempFolder dir;
    writeText(dir / "a", "A");
    writeText(dir / "b", "B");
    // An ordinary rename would silently replace b, so the refusal has to come from the operation
    // itself and leave both files as they were.
    EXPECT_EQ(renameNoReplace(dir / "a", dir / "b"), std::errc::file_exists);
    EXPECT_EQ(readText(dir / "a"), "A");
    EXPECT_EQ(readText(dir / "b"), "B");

    ASSERT_FALSE(renameNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"b", "c"}));
    EXPECT_EQ(readText(dir / "c"), "A");
}

TEST(CreateFileExclusively, WritesANewFileAndRefusesATakenName) {
    TempFolder dir;
    ASSERT_FALSE(createFileExclusively(dir / "code", "1234", 0600));
    EXPECT_EQ(readText(dir / "code"), "1234");
    EXPECT_EQ(modeOf(dir / "code"), 0600u);
    // A taken name is an error here, not a reason to count up, and the existing content is not
    // truncated first.
    EXPECT_EQ(createFileExclusively(dir / "code", "5678"), std::errc::file_exists);
    EXPECT_EQ(readText(dir / "code"), "1234");
    EXPECT_EQ(dir.names(), std::set<std::string>{"code"});
}

TEST(NumberedName, CounterGoesBeforeTheLastExtension) {
    // Number 1 means the plain name, so counting starts at 2. Only the last extension is split
    // off: "a.b.tar" with 2 gives "a.b-2.tar". A leading dot does not start an extension, so
    // ".hidden" gets its counter at the end.
    const struct {
        const char* name;
        int n;
        const char* expected;
    } cases[] = {
        {"A.JPG", 1, "A.JPG"},         {"A.JPG", 2, "A-2.JPG"},
        {"A.JPG", 12, "A-12.JPG"},     {"IMG_0001", 3, "IMG_0001-3"},
        {"a.b.tar", 2, "a.b-2.tar"},   {".hidden", 2, ".hidden-2"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberedName(c.name, c.n), c.expected) << c.name;
}

TEST(CopyNoReplace, TakesTheNextFreeNameAndNeverOverwrites) {
    TempFolder src, dst;
    writeText(src / "A.JPG", "new photo");
    ::chmod((src / "A.JPG").c_str(), 0640);
    writeText(dst / "A.JPG", "existing");
    writeText(dst / "A-2.JPG", "existing 2");

    // A.JPG and A-2.JPG are both taken, so the copy lands on A-3.JPG. The returned path is the
    // only way for the caller to learn the name chosen.
    auto copied = copyNoReplace(src / "A.JPG", dst.path(), "A.JPG");
    ASSERT_TRUE(copied) << copied.error().message();
    EXPECT_EQ(*copied, dst / "A-3.JPG");
    EXPECT_EQ(readText(*copied), "new photo");
    // The copy takes over the source's permissions and modification time, so a copied photo does
    // not look newer than the original.
    EXPECT_EQ(modeOf(*copied), 0640u);
    EXPECT_EQ(std::filesystem::last_write_time(*copied),
              std::filesystem::last_write_time(src / "A.JPG"));
    EXPECT_EQ(readText(dst / "A.JPG"), "existing");
    EXPECT_EQ(readText(dst / "A-2.JPG"), "existing 2");
    EXPECT_EQ(readText(src / "A.JPG"), "new photo");

    // The wanted name is independent of the source's name, and a free one is used without a
    // counter.
    auto renamed = copyNoReplace(src / "A.JPG", dst.path(), "B.JPG");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, dst / "B.JPG");
}

TEST(CopyNoReplace, FailureLeavesNothingBehind) {
    TempFolder src, dst;
    writeText(src / "A.JPG", std::string(100000, 'x'));
    for (auto point : {FileFaultPoint::CopyData, FileFaultPoint::SyncFile, FileFaultPoint::Rename}) {
        // Without an explicit error number the fault shows up as io_error. It is renewed for each
        // step, and the target folder must be empty after every round.
        ScopedFileFault fault(point);
        auto copied = copyNoReplace(src / "A.JPG", dst.path(), "A.JPG");
        EXPECT_EQ(copied.error(), std::errc::io_error) << static_cast<int>(point);
        EXPECT_TRUE(dst.names().empty());
    }
    EXPECT_EQ(copyNoReplace(src / "missing", dst.path(), "A.JPG").error(),
              std::errc::no_such_file_or_directory);
    // A folder as the source is refused, not copied with its content.
    EXPECT_EQ(copyNoReplace(src.path(), dst.path(), "A").error(), std::errc::is_a_directory);
}

TEST(CopyNoReplace, RefusesNamesThatAreNotASingleComponent) {
    TempFolder src, dst;
    writeText(src / "A.JPG", "x");
    // Joined to the target folder, "../A.JPG" would climb out of it, and an absolute path would
    // replace the folder altogether.
    for (const char* bad : {"", ".", "..", "../A.JPG", "sub/A.JPG", "/etc/passwd"}) {
        EXPECT_EQ(copyNoReplace(src / "A.JPG", dst.path(), bad).error(), std::errc::invalid_argument)
            << bad;
        EXPECT_EQ(moveNoReplace(src / "A.JPG", dst.path(), bad).error(), std::errc::invalid_argument)
            << bad;
    }
    EXPECT_TRUE(dst.names().empty());
    // The refused moves must not have touched the source either.
    EXPECT_TRUE(std::filesystem::exists(src / "A.JPG"));
}

TEST(MoveNoReplace, RenamesIntoTheNextFreeName) {
    TempFolder src, dst;
    writeText(src / "A.JPG", "moving");
    writeText(dst / "A.JPG", "existing");
    auto moved = moveNoReplace(src / "A.JPG", dst.path(), "A.JPG");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, dst / "A-2.JPG");
    EXPECT_EQ(readText(*moved), "moving");
    EXPECT_EQ(readText(dst / "A.JPG"), "existing");
    // Unlike a copy, a finished move leaves nothing under the old name.
    EXPECT_FALSE(std::filesystem::exists(src / "A.JPG"));
}

TEST(MoveNoReplace, AcrossFileSystemsCopiesThenRemovesTheSource) {
    TempFolder dst;
    // /dev/shm is normally a file system in memory. A rename cannot cross file systems, so the
    // move has to copy and then delete.
    TempFolder src("/dev/shm");
    struct stat a {}, b {};
    ::stat(src.path().c_str(), &a);
    ::stat(dst.path().c_str(), &b);
    // Equal device numbers mean one file system, where a plain rename would succeed and the
    // copying path would go untested.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "needs two file systems";

    writeText(src / "A.JPG", "card photo");
    writeText(dst / "A.JPG", "existing");
    {
        // A failed copy keeps the source and leaves no partial file.
        ScopedFileFault fault(FileFaultPoint::CopyData);
        EXPECT_FALSE(moveNoReplace(src / "A.JPG", dst.path(), "A.JPG"));
        EXPECT_TRUE(std::filesystem::exists(src / "A.JPG"));
        EXPECT_EQ(dst.names(), std::set<std::string>{"A.JPG"});
    }
    // The same move without the fault: the source may go only once the copy is in place under a
    // free name.
    auto moved = moveNoReplace(src / "A.JPG", dst.path(), "A.JPG");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, dst / "A-2.JPG");
    EXPECT_EQ(readText(*moved), "card photo");
    EXPECT_FALSE(std::filesystem::exists(src / "A.JPG"));
}

TEST(CreateDirectories, CreatesMissingFoldersWithExactlyTheMode) {
    TempFolder dir;
    // With this mask, folders asked for with 0750 would ordinarily get 0700, so the exact mode has
    // to be set despite it. The mask belongs to the whole process and is restored before the first
    // assertion, which could leave the test early.
    const mode_t old = ::umask(077);
    const auto nested = dir / "a" / "b";
    const auto ec = createDirectories(nested, 0750);
    ::umask(old);
    ASSERT_FALSE(ec);
    EXPECT_EQ(modeOf(dir / "a"), 0750u);
    EXPECT_EQ(modeOf(nested), 0750u);
    EXPECT_FALSE(createDirectories(nested, 0700));  // existing: fine and unchanged
    EXPECT_EQ(modeOf(nested), 0750u);
    writeText(dir / "file", "");
    // A regular file in the middle of the path is an error, unlike a folder that already exists.
    EXPECT_EQ(createDirectories(dir / "file" / "sub"), std::errc::not_a_directory);
}

TEST(ReadFile, ReadsBytesAndReportsMissingFiles) {
    TempFolder dir;
    // The explicit length keeps the zero byte and what follows; a plain literal would end after
    // "a".
    writeText(dir / "bin", std::string("a\0b", 3));
    EXPECT_EQ(readFile(dir / "bin").value(), std::string("a\0b", 3));
    EXPECT_EQ(readFile(dir / "none").error(), std::errc::no_such_file_or_directory);
}

TEST(NoReplaceFile, CommitTakesTheNextFreeNameAndUncommittedFilesVanish) {
    TempFolder dir;
    writeText(dir / "clip.MOV", "existing");
    {
        auto file = NoReplaceFile::create(dir.path(), "clip.MOV");
        ASSERT_TRUE(file) << file.error().message();
        // The caller streams straight into the descriptor. The final name is settled only at
        // commit.
        ASSERT_EQ(::write(file->fd(), "streamed", 8), 8);
        // Only the hidden temporary exists until the commit.
        EXPECT_EQ(dir.names().size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(dir / "clip-2.MOV"));
        auto placed = file->commit();
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(*placed, dir / "clip-2.MOV");
        // Commit gives up the descriptor, so a second one has nothing to place and reports an
        // error instead of adding another file.
        EXPECT_EQ(file->fd(), -1);
        EXPECT_EQ(file->commit().error(), std::errc::bad_file_descriptor);
    }
    EXPECT_EQ(readText(dir / "clip-2.MOV"), "streamed");
    EXPECT_EQ(readText(dir / "clip.MOV"), "existing");

    {
        auto abandoned = NoReplaceFile::create(dir.path(), "other.MOV");
        ASSERT_TRUE(abandoned);
        ASSERT_EQ(::write(abandoned->fd(), "partial", 7), 7);
        // Moving hands the temporary to the new object and leaves -1 in the old one, so a single
        // owner cleans it up at the end of the scope.
        auto moved = std::move(*abandoned);
        EXPECT_EQ(abandoned->fd(), -1);
    }
    {
        ScopedFileFault fault(FileFaultPoint::SyncFile, ENOSPC);
        auto failing = NoReplaceFile::create(dir.path(), "third.MOV");
        ASSERT_TRUE(failing);
        // A commit that cannot sync reports the error, and no third.MOV appears under its final
        // name.
        EXPECT_EQ(failing->commit().error(), std::errc::no_space_on_device);
    }
    // Neither the abandoned nor the failed file is left, not even as a temporary.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"clip-2.MOV", "clip.MOV"}));
    EXPECT_EQ(NoReplaceFile::create(dir.path(), "a/b").error(), std::errc::invalid_argument);
}

TEST(StagedFile, PlacesOnlyOnAFreeNameAndLeavesNothingWhenDropped) {
    TempFolder dir;
    writeText(dir / "taken.jpg", "theirs");
    {
        // Staging under a taken name succeeds, because the name is tested only when the file is
        // placed.
        auto staged = StagedFile::write(dir.path(), "taken.jpg", "ours");
        ASSERT_TRUE(staged);
        // place does not count up by itself. After a refusal the staged file remains usable, so
        // the caller can try another name, as happens below with taken-2.jpg.
        EXPECT_EQ(staged->place("taken.jpg"), std::errc::file_exists);
        EXPECT_EQ(readText(dir / "taken.jpg"), "theirs");
        EXPECT_EQ(staged->place("a/b.jpg"), std::errc::invalid_argument);
        ASSERT_FALSE(staged->place("taken-2.jpg"));
        EXPECT_EQ(readText(dir / "taken-2.jpg"), "ours");
    }
    {
        writeText(dir / "source", "copied");
        // This one is never placed, so it must vanish at the end of the scope while its source
        // stays.
        auto dropped = StagedFile::copy(dir / "source", dir.path(), "copy");
        ASSERT_TRUE(dropped);
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"source", "taken.jpg", "taken-2.jpg"}));
    {
        ScopedFileFault fault(FileFaultPoint::Rename, EROFS);
        auto staged = StagedFile::write(dir.path(), "x", "bytes");
        ASSERT_TRUE(staged);
        // A failed rename reports its own error, and the staged bytes are gone once the scope
        // ends.
        EXPECT_EQ(staged->place("x"), std::errc::read_only_file_system);
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"source", "taken.jpg", "taken-2.jpg"}));
    EXPECT_EQ(StagedFile::copy(dir / "missing", dir.path(), "x").error(), std::errc::no_such_file_or_directory);
}
