#include "views/shell/RemoveConfirmation.hpp"

#include "catalog/Catalog.hpp"

namespace quorvel {

RemoveConfirmation RemoveConfirmation::make(const std::vector<Uuid>& targets,
                                            const std::function<std::optional<bool>(const Uuid&)>& isManaged) {
    RemoveConfirmation confirmation;
    confirmation.title = targets.size() == 1
                             ? std::string("Remove this photo from the library?")
                             : "Remove " + std::to_string(targets.size()) + " photos from the library?";
    for (const Uuid& id : targets) {
        if (isManaged(id).value_or(false)) {
            confirmation.offersTrash = true;
            break;
        }
    }
    confirmation.message =
        "Edits are lost. Photos added from a folder stay where they are; copies the library made can go to the Trash.";
    return confirmation;
}

RemoveConfirmation RemoveConfirmation::make(const std::vector<Uuid>& targets, const Catalog& catalog) {
    return make(targets, [&catalog](const Uuid& id) -> std::optional<bool> {
        const auto photo = catalog.photo(id);
        if (!photo) return std::nullopt;
        return photo->isManaged;
    });
}

}  // namespace quorvel
