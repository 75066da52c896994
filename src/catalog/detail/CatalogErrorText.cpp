/*
 * Reduces an exception to a short phrase and builds the sentences around such phrases. The load
 * and write sentences add their own full stop after the description, so it should come without
 * one.
 */
#include "catalog/detail/CatalogErrorText.hpp"

#include <filesystem>

namespace quorvel {

std::string catalogErrorDescription(const std::exception& error) {
    // The error code's message gives the system's reason alone, where `what()` may add more
    // wording. With a first path the result reads like "Permission denied (/photos/a)"; a second
    // path is not shown.
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        std::string text = fileError->code().message();
        if (!fileError->path1().empty()) text += " (" + fileError->path1().string() + ")";
        return text;
    }
    return error.what();
}

std::string loadFailedText(const std::string& description) {
    return "The library couldn't be opened: " + description + ". The catalog will not be overwritten.";
}

std::string saveRefusedText() {
    return "The library could not be opened, so changes cannot be saved. The existing catalog has been preserved.";
}

std::string failedWriteText(const std::string& description) {
    return "Changes couldn't be saved to the library: " + description +
           ". Check the library location and permissions, then try again.";
}

}  // namespace quorvel
