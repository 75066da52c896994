#pragma once
// The confirmation that removes the target photos from the library: its title, whether it
// offers to move the library's own copies to the Trash, and its message.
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

    // `isManaged` answers for one id: nothing when the library does not know it (skipped).
    static RemoveConfirmation make(const std::vector<Uuid>& targets,
                                   const std::function<std::optional<bool>(const Uuid&)>& isManaged);
    static RemoveConfirmation make(const std::vector<Uuid>& targets, const Catalog& catalog);
};

}  // namespace quorvel
