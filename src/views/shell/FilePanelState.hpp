#pragma once
// The selection rules of the file panel sheet: what one request lets the user choose, when the
// confirm button is enabled, and which locations a confirm hands back. Save panels keep a name
// field that starts as the proposed name. No Qt here; the sheet binds through QuickFilePanels.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/FilePanels.hpp"

namespace quorvel {

// One row of a folder listing.
struct PanelEntry {
    std::filesystem::path path;
    bool isFolder = false;
    bool operator==(const PanelEntry&) const = default;
};

class FilePanelState {
public:
    explicit FilePanelState(FilePanelRequest request);

    const FilePanelRequest& request() const { return request_; }
    bool isSaving() const { return request_.kind == FilePanelRequest::Kind::save; }
    // The prompt, else "Open" or "Save".
    std::string confirmTitle() const;

    // Whether the entry may be part of a choice: files for files, folders for folders, and
    // files of an allowed type only.
    bool isChoosable(const PanelEntry& entry) const;
    // The highlighted rows, in listing order.
    void setSelection(std::vector<PanelEntry> selection) { selection_ = std::move(selection); }
    const std::vector<PanelEntry>& selection() const { return selection_; }

    // Save panels: the name field.
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    // The name with the first allowed extension added when it ends in none of them.
    std::string fileName() const;

    // Open: one or more choosable entries and nothing else (exactly one unless several may be
    // chosen); a folder panel with nothing selected chooses the shown folder. Save: a name
    // that is one path component (not empty, no "/", not "." or "..", no NUL).
    bool canConfirm() const;
    // What a confirm in `folder` hands back, in listing order; empty when it cannot confirm.
    std::vector<std::filesystem::path> chosen(const std::filesystem::path& folder) const;
    // Save panels: the question to ask before replacing an existing file, if one exists.
    std::optional<std::string> replaceQuestion(const std::filesystem::path& folder) const;

private:
    FilePanelRequest request_;
    std::vector<PanelEntry> selection_;
    std::string name_;
};

// Whether the file name ends in one of the extensions (without the dot), ignoring ASCII case;
// an empty list allows every name.
bool hasAllowedExtension(const std::filesystem::path& name, const std::vector<std::string>& extensions);

}  // namespace quorvel
