// Composite helpers shared by the window grabs: the extension check and the backing pixmap of a
// redirected top-level window.
#pragma once

#include <optional>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

// True when the server offers Composite 0.2 or later (NameWindowPixmap).
bool has_composite_0_2(const Connection& conn);

// The backing pixmap of a redirected window (the caller frees it); none when the window is not
// redirected.
std::optional<xcb_pixmap_t> name_window_pixmap(const Connection& conn, xcb_window_t window);

}  // namespace vexil_capture::x11
