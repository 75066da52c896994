#pragma once
// Raising one sheet flag of the model: menus, toolbar, context menu and panels only set the
// flag; the root view presents the matching sheet or confirmation while it is true.
#include <string_view>

namespace quorvel {

class AppModel;

// Sets the named flag ("showCopySettings", "showSync", "showExport", "confirmRemove",
// "showHandoff", "showIPhoneSync") to true and does nothing else; a flag already true stays so.
// Any other name changes nothing and gives false.
bool setModelFlag(AppModel& model, std::string_view flag);

}  // namespace quorvel
