/*
 * Answers the sheet's questions from the request, the current selection and the typed name,
 * changing nothing itself. canConfirm() is the gate: chosen() and replaceQuestion() both ask it
 * first, so a choice that breaks the request's rules yields no path and no question. Save panels
 * go through fileName(), so the checked, returned and asked-about names agree.
 */
#include "views/shell/FilePanelState.hpp"

#include "platform/base/AsciiText.hpp"

#include <algorithm>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

}  // namespace

bool hasAllowedExtension(const fs::path& name, const std::vector<std::string>& extensions) {
    if (extensions.empty()) return true;
    const std::string text = name.filename().string();
    const auto dot = text.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".jpg" has none, while "a.tar.gz" has
    // "gz".
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(text).substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& allowed) { return equalIgnoringCase(extension, allowed); });
}

FilePanelState::FilePanelState(FilePanelRequest request) : request_(std::move(request)), name_(request_.proposedName) {}

std::string FilePanelState::confirmTitle() const {
    if (!request_.prompt.empty()) return request_.prompt;
    return isSaving() ? "Save" : "Open";
}

bool FilePanelState::isChoosable(const PanelEntry& entry) const {
    if (entry.isFolder) return request_.choice != FilePanelChoice::files;
    return request_.choice != FilePanelChoice::folders && hasAllowedExtension(entry.path, request_.allowedExtensions);
}

std::string FilePanelState::fileName() const {
    if (request_.allowedExtensions.empty() || hasAllowedExtension(name_, request_.allowedExtensions)) return name_;
    // With "jpg" as the first allowed type, "photo" becomes "photo.jpg" and "photo.png" becomes
    // "photo.png.jpg".
    return name_ + "." + request_.allowedExtensions.front();
}

bool FilePanelState::canConfirm() const {
    if (isSaving()) {
        const std::string name = fileName();
        // Emptiness and the dot names are tested on the typed name, because fileName() would
        // already have turned "" into ".jpg" and hidden the problem.
        return !name_.empty() && name_ != "." && name_ != ".." && name.find('/') == std::string::npos &&
               name.find('\0') == std::string::npos;
    }
    if (selection_.empty()) return request_.choice == FilePanelChoice::folders;
    if (selection_.size() > 1 && !request_.multiple) return false;
    return std::all_of(selection_.begin(), selection_.end(), [this](const PanelEntry& e) { return isChoosable(e); });
}

std::vector<fs::path> FilePanelState::chosen(const fs::path& folder) const {
    if (!canConfirm()) return {};
    if (isSaving()) return {folder / fileName()};
    if (selection_.empty()) return {folder};
    std::vector<fs::path> paths;
    for (const PanelEntry& entry : selection_) paths.push_back(entry.path);
    return paths;
}

std::optional<std::string> FilePanelState::replaceQuestion(const fs::path& folder) const {
    if (!isSaving() || !canConfirm()) return std::nullopt;
    std::error_code ec;
    // symlink_status() doesn't follow links, so a link whose target is missing still counts as an
    // existing file.
    if (!fs::exists(fs::symlink_status(folder / fileName(), ec))) return std::nullopt;
    return "\u201C" + fileName() + "\u201D already exists. Do you want to replace it?";
}

}  // namespace quorvel
