// Test helper: every float a layer stores, so tests can check them all (finiteness above all).
#pragma once

#include <functional>

#include "vexil_app/overlay/overlay.h"

namespace vexil_app::testing {

// Calls `f` with the name and value of every stored float of the layer, content included.
void each_float(const overlay::OverlayLayer& l, const std::function<void(const char*, float)>& f);

}  // namespace vexil_app::testing
