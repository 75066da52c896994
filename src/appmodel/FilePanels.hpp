#pragma once
// The open and save panels as the model asks for them. The views implement FilePanels with a
// sheet in the main window; tests script a fake. A panel does not block: show() returns at
// once and the command goes on in the completion once the user has closed the panel.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// What an open panel lets the user choose.
enum class FilePanelChoice { files, folders, filesAndFolders };

struct FilePanelRequest {
    enum class Kind { open, save };

    Kind kind = Kind::open;
    // The confirm button's title; empty: the panel's own ("Open", "Save").
    std::string prompt;
    // The text at the top of the panel; may be empty.
    std::string message;
    // Open panels: files, folders or both, and whether several may be chosen at once.
    FilePanelChoice choice = FilePanelChoice::files;
    bool multiple = false;
    // Extensions without the dot, matched without regard to case; empty: any file. A save
    // panel gives its name the first of them when the name has none of them.
    std::vector<std::string> allowedExtensions;
    // Save panels: the name the name field starts with.
    std::string proposedName;

    bool operator==(const FilePanelRequest&) const = default;
};

class FilePanels {
public:
    // The chosen locations in the panel's order (at most one for a save panel or a single
    // choice); none when the user cancelled.
    using Completion = std::function<void(std::vector<std::filesystem::path> chosen)>;

    virtual ~FilePanels() = default;
    // Shows the panel and returns before it closes; `done` runs once, later, on the main
    // executor's thread. A caller must not assume it still exists when `done` runs.
    virtual void show(FilePanelRequest request, Completion done) = 0;
};

}  // namespace quorvel
