// Stills taken with our pins left on the screen. Taking a hundred pins off the screen for every
// still, and putting them back, costs the server (and, unmapped, their window manager) a window
// at a time. While a pin is open the other top-level windows are kept redirected instead
// (Composite, automatically: the screen looks the same), so the server keeps a picture of each;
// a still reads the screen, pins and all, and draws what the pins cover again from the pictures
// of the other windows, bottom to top (`OwnWindowsPaintOut`). Where that could show other than
// the screen would without the pins (another program's menu over them, a window the server
// gives no picture of), the grab draws the pins off the screen for itself, waits for what lay
// under them to be drawn again and reads the screen anew.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexil_capture/provider.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/grab.h"
#include "vexil_capture/x11/repaint_wait.h"

namespace vexil_capture::x11 {

// Counted: the first hold redirects the top-level windows of the default display on a connection
// of its own, the last release lets them go. `own_window`, the window of ours the hold is for (a
// pin), and its frame stay unredirected while it is held: a still paints it out of its picture
// and needs no picture of it.
void hold_still_composition(uint64_t own_window);
void release_still_composition(uint64_t own_window);
// Whether a hold is in place and the server took the redirection (Composite 0.2 or later).
bool still_composition_held();

// Our windows (X ids) a still leaves on the screen and paints out of its picture, from now until
// `end_leaving_out_of_still` (counted: guards nest).
void leave_out_of_still(std::span<const uint64_t> windows);
void end_leaving_out_of_still(std::span<const uint64_t> windows);

// The root over `area` for a still, once `wait_for_repaint` (with `excluded`) let it be read:
// the windows left on the screen for it are painted out as above. `reuse` is a buffer for the
// pixels.
vexil_core::Result<BgraImage, std::string> grab_root_for_still(
    const Connection& conn, ImageGrabber& grabber, const PixelFormat& root_format,
    const ScreenRect& area, std::span<const uint64_t> excluded, std::vector<uint8_t> reuse = {});

}  // namespace vexil_capture::x11
