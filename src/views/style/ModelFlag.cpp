/*
 * Finds a flag's AppModel setter in a constant table of member pointers and calls it with true.
 * Names are compared exactly, case included, and the first match ends the search.
 */
#include "views/style/ModelFlag.hpp"

#include <array>
#include <utility>

#include "appmodel/AppModel.hpp"

namespace quorvel {

bool setModelFlag(AppModel& model, std::string_view flag) {
    using Setter = void (AppModel::*)(bool);
    // Keep the count equal to the rows: extra rows do not compile, while missing ones leave an
    // empty name with a null setter, which an empty flag would match.
    static constexpr std::array<std::pair<std::string_view, Setter>, 6> kFlags{{
        {"showCopySettings", &AppModel::setShowCopySettings},
        {"showSync", &AppModel::setShowSync},
        {"showExport", &AppModel::setShowExport},
        {"confirmRemove", &AppModel::setConfirmRemove},
        {"showHandoff", &AppModel::setShowHandoff},
        {"showIPhoneSync", &AppModel::setShowIPhoneSync},
    }};
    for (const auto& [name, setter] : kFlags) {
        if (name == flag) {
            (model.*setter)(true);
            return true;
        }
    }
    return false;
}

}  // namespace quorvel
