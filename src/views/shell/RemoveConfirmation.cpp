/*
 * Builds the texts of the remove confirmation in one pass over the targets, collecting up to three
 * names and whether any target is managed. The catalog overload only supplies a lookup to the
 * general one, which does not touch the catalog itself. Counts come from the target list, so ids
 * the lookup does not know still count.
 */
#include "views/shell/RemoveConfirmation.hpp"

#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

std::string inQuotes(const std::string& name) { return "\u201C" + name + "\u201D"; }

}  // namespace

RemoveConfirmation RemoveConfirmation::make(const std::vector<Uuid>& targets,
                                            const std::function<std::optional<Target>(const Uuid&)>& lookup) {
    RemoveConfirmation confirmation;
    std::vector<std::string> names;
    for (const Uuid& id : targets) {
        // Both answers must be settled before stopping. With ten known photos of which only the
        // seventh is managed, the names are full after three lookups, but the search goes on
        // through the seventh.
        if (confirmation.offersTrash && names.size() == kNamesShown) break;
        const auto target = lookup(id);
        if (!target) continue;
        if (target->managed) confirmation.offersTrash = true;
        if (names.size() < kNamesShown) names.push_back(target->name);
    }
    const std::string consequences =
        "Edits are lost. Photos added from a folder stay where they are; copies the library made can go to the Trash.";
    if (targets.size() == 1) {
        confirmation.title = names.empty() ? std::string("Remove this photo from the library?")
                                           : "Remove " + inQuotes(names.front()) + " from the library?";
        confirmation.message = consequences;
        return confirmation;
    }
    confirmation.title = "Remove " + std::to_string(targets.size()) + " photos from the library?";
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) listed += (i == 0 ? "" : ", ") + inQuotes(names[i]);
    if (!listed.empty()) {
        // Five targets with three names give "and 2 more". Unknown ids fall into this rest too:
        // four targets, one of them unknown, give three names "and 1 more".
        if (targets.size() > names.size())
            listed += " and " + std::to_string(targets.size() - names.size()) + " more";
        listed += ". ";
    }
    confirmation.message = listed + consequences;
    return confirmation;
}

RemoveConfirmation RemoveConfirmation::make(const std::vector<Uuid>& targets, const Catalog& catalog) {
    return make(targets, [&catalog](const Uuid& id) -> std::optional<Target> {
        const auto photo = catalog.photo(id);
        if (!photo) return std::nullopt;
        std::string name = photo->filename;
        if (photo->copyName && !photo->copyName->empty()) name += " \u00B7 " + *photo->copyName;
        return Target{.name = std::move(name), .managed = photo->isManaged};
    });
}

}  // namespace quorvel
