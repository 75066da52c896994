// GLib reads HOME and the XDG variables once, on first use, so this file points them at a
// temporary home before main() runs and before anything can call into GLib.
#include "platform/files/FileOperations.hpp"
#include "platform/files/Trash.hpp"
#include "platform/files/XdgFolders.hpp"

#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::testing::readText;
using quorvel::testing::TempFolder;
using quorvel::testing::writeText;

namespace {

// Points the environment into a temporary folder and maps the pictures folder to "Fotos". That
// name can then only come from the user-dirs file, not from a default.
struct TemporaryHome {
    TempFolder home;
    TemporaryHome() {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        std::filesystem::create_directories(home / "config");
        writeText(home / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
    }
};

// The static is built on the first call and lives until the program exits, so the folder outlasts
// the tests that use it.
TemporaryHome& temporaryHome() {
    static TemporaryHome instance;
    return instance;
}

// Initialising this constant forces the call before main. The comma operator drops the reference
// and yields true.
[[maybe_unused]] const bool homeIsSet = (temporaryHome(), true);

}  // namespace

TEST(XdgFolders, FollowTheEnvironmentAndUserDirs) {
    const auto& home = temporaryHome().home;
    EXPECT_EQ(XdgFolders::configHome(), home / "config");
    EXPECT_EQ(XdgFolders::dataHome(), home / "data");
    EXPECT_EQ(XdgFolders::pictures(), home / "Fotos");
    EXPECT_EQ(XdgFolders::defaultLibrary(), home / "Fotos" / "Quorvel Library");
    EXPECT_EQ(XdgFolders::settingsFile(), home / "config" / "Quorvel" / "defaults.json");
    EXPECT_EQ(XdgFolders::applicationSupport(), home / "data" / "Quorvel");
}

TEST(Trash, MovesTheFileIntoTheUsersTrashWithItsInfo) {
    const auto& home = temporaryHome().home;
    // Photo and trash share one temporary home, so the file goes to the home trash and real user
    // data is left alone.
    std::filesystem::create_directories(home / "Library");
    const auto photo = home / "Library" / "IMG_1.JPG";
    writeText(photo, "original");

    ASSERT_FALSE(moveToTrash(photo));
    EXPECT_FALSE(std::filesystem::exists(photo));
    const auto trash = home / "data" / "Trash";
    EXPECT_EQ(readText(trash / "files" / "IMG_1.JPG"), "original");
    // The info file records where the photo came from, which a later restore needs.
    const auto info = readText(trash / "info" / "IMG_1.JPG.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("Path=" + photo.string()), std::string::npos) << info;

    // A missing file is reported, nothing else happens.
    EXPECT_EQ(moveToTrash(photo), std::errc::no_such_file_or_directory);
}
