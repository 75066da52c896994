/*
 * Builds the application's folder and file paths by taking GLib's base folders and appending fixed
 * names, without creating anything.
 */
#include "platform/files/XdgFolders.hpp"

#include <glib.h>

namespace quorvel {

std::filesystem::path XdgFolders::home() { return g_get_home_dir(); }

std::filesystem::path XdgFolders::configHome() { return g_get_user_config_dir(); }

std::filesystem::path XdgFolders::dataHome() { return g_get_user_data_dir(); }

std::filesystem::path XdgFolders::pictures() {
    // GLib gives null when no Pictures folder is configured, and a path must not be built from
    // null, so the pointer is tested before its text.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); dir && *dir)
        return dir;
    return home() / "Pictures";
}

std::filesystem::path XdgFolders::settingsFolder() { return configHome() / "Quorvel"; }

std::filesystem::path XdgFolders::settingsFile() { return settingsFolder() / "defaults.json"; }

std::filesystem::path XdgFolders::applicationSupport() { return dataHome() / "Quorvel"; }

std::filesystem::path XdgFolders::defaultLibrary() { return pictures() / "Quorvel Library"; }

}  // namespace quorvel
