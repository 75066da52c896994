#pragma once
// The confirmation that removes the target photos from the library: its title, whether it
// offers to move the library's own copies to the Trash, and its message. Removal cannot be
// undone, so the texts name what goes: the file name of one photo, or the count of several
// with the first three names.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Uuid.hpp"

namespace quorvel {

class Catalog;

struct RemoveConfirmation {
    std::string title;
    // Offered when at least one target is managed (the library copied its file).
    bool offersTrash = false;
    std::string message;

    static constexpr const char* kRemoveAction = "Remove from Library";
    static constexpr const char* kTrashAction = "Remove and Move Library Copies to Trash";
    static constexpr std::size_t kNamesShown = 3;

    // One target as the library knows it.
    struct Target {
        std::string name;  // the file name, with a virtual copy's name after it
        bool managed = false;
    };
    // `lookup` answers for one id: nothing when the library does not know it (counted, never
    // named). It is asked only until the Trash choice and the names shown are settled.
    static RemoveConfirmation make(const std::vector<Uuid>& targets,
                                   const std::function<std::optional<Target>(const Uuid&)>& lookup);
    static RemoveConfirmation make(const std::vector<Uuid>& targets, const Catalog& catalog);
};

}  // namespace quorvel
