#pragma once
// The application model's environment as the executable runs it: the system's device
// backends, a renderer whose preview-base cache follows "noPreviewCache", and stand-ins for
// the services that are not built yet (thumbnail queue, phone link, smart import, handoff).
#include "appmodel/AppModelEnvironment.hpp"

namespace quorvel {

// `defaults` and `executor` must outlive the model built from it.
AppModelEnvironment productionEnvironment(UserDefaults& defaults, MainExecutor& executor);

}  // namespace quorvel
