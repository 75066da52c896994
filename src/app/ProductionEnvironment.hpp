#pragma once
// The application model's environment as the executable runs it: the system's device
// backends, one render service (its preview-base cache following "noPreviewCache") for the
// model, the grid's thumbnail queue, the look edit and Auto Film, the culling scorer, the
// phone link and the handoff store.
#include <functional>
#include <memory>

#include "appmodel/AppModelEnvironment.hpp"

namespace quorvel {

class RenderService;

// `defaults` and `executor` must outlive the model built from it. `renderService`, when
// given, is set to a function that returns the program's render service once the model has
// been made (null before).
AppModelEnvironment productionEnvironment(
    UserDefaults& defaults, MainExecutor& executor,
    std::function<std::shared_ptr<const RenderService>()>* renderService = nullptr);

}  // namespace quorvel
