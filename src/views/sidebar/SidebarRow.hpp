#pragma once
// One row of the library sidebar's list, as the view logic builds it: a section header, a
// source row, the To Cull row, the rolls toggle, a placeholder line, a collection (or its
// inline name field), a folder, a device button or the devices hint. Rows are keyed by section
// and id, so a rebuilt list updates the shown rows in place instead of recreating them.
#include <optional>
#include <string>
#include <string_view>

#include "appmodel/LibrarySource.hpp"

namespace quorvel {

enum class SidebarRowKind { header, source, toCull, rollsToggle, placeholder, collection, renameField, folder, device, card, hint };

// What the small button at a row's end does: the headers' plus buttons, a card's eject.
enum class SidebarRowAction { none, newSmartCollection, newCollection, eject };

// What a click on a device row does.
enum class SidebarDevice { none, handoff, link, card, camera, files };

std::string_view rawValue(SidebarRowKind kind);
std::string_view rawValue(SidebarRowAction action);

struct SidebarRow {
    SidebarRowKind kind = SidebarRowKind::header;
    // Section and id ("library/all", "collections/<UUID>", "cards/<path>"); unique in a list.
    std::string key;
    std::string title;
    // A symbol name of the kit's symbol map; empty for none.
    std::string symbol;
    // The trailing number, as shown; empty: no badge.
    std::string badge;
    // The row's value in the list selection (source, collection, folder rows).
    std::optional<LibrarySource> value;
    // Drawn as the list's selection (the To Cull row: while To Cull is active).
    bool selected = false;
    bool enabled = true;
    // The tooltip; empty for none.
    std::string help;
    // Folder rows: some originals in it are missing.
    bool marked = false;
    SidebarRowAction action = SidebarRowAction::none;
    std::string actionHelp;
    std::string actionName;
    SidebarDevice device = SidebarDevice::none;
    // The collection's id text, the card's path or the camera's id.
    std::string target;

    bool operator==(const SidebarRow&) const = default;
};

}  // namespace quorvel
