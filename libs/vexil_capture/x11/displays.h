// The displays of an X screen: RandR monitors (the primary first), or the whole root window when
// RandR 1.5 is missing or reports none. On X11 a point is a pixel.
#pragma once

#include <vector>

#include "vexil_capture/provider.h"
#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

// True when the server offers RandR 1.5 monitors (asks the server once per call).
bool has_randr_monitors(const Connection& conn);

// `randr_monitors`: the answer of has_randr_monitors for this connection.
std::vector<ContentDisplay> read_displays(const Connection& conn, bool randr_monitors);

}  // namespace vexil_capture::x11
