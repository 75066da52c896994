#pragma once
// The user's folders by the XDG base-directory rules. GLib reads the environment once, on its
// first use in the process; tests that redirect these folders set HOME and the XDG variables
// before anything calls into GLib.
#include <filesystem>

namespace quorvel {

struct XdgFolders {
    // $XDG_CONFIG_HOME, else ~/.config.
    static std::filesystem::path configHome();
    // $XDG_DATA_HOME, else ~/.local/share.
    static std::filesystem::path dataHome();
    // The user's Pictures folder from user-dirs.dirs, else ~/Pictures.
    static std::filesystem::path pictures();
    static std::filesystem::path home();

    // Where the settings file lives: <config home>/Quorvel.
    static std::filesystem::path settingsFolder();
    // <config home>/Quorvel/defaults.json
    static std::filesystem::path settingsFile();
    // Application support: <data home>/Quorvel (created 0700 by its users).
    static std::filesystem::path applicationSupport();
    // The default library folder: "Quorvel Library" in the Pictures folder.
    static std::filesystem::path defaultLibrary();
};

}  // namespace quorvel
