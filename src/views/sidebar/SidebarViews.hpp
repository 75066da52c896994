#pragma once
// Fills the shell's "SidebarView" slot with this module's sidebar; once, before the main
// window loads.
namespace quorvel {

void addSidebarViews();

}  // namespace quorvel
