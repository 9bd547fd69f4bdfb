// Opening pinned shots: a copy of the window's own size is made on the worker pool, then the
// window is made and, a turn of the event loop later, mapped at (120, 120) from the primary
// display's corner, on every desktop, above other windows, without taking focus; a shot longer
// than 2048 gets its display copy (for zoom and resize) on the worker right after. Main thread
// only.
#pragma once

#include "vexil_app/bgra.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/windows/screenshots/pin/layout.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::pin {

class ShotPinView;
struct PinShot;

// Prunes the pin list, then opens a pin for `shot` once its display copy is ready. A shot whose
// buffer is shorter than its size opens nothing and enters no handle.
void open_shot_pin(state::AppState& app, vexil_app::shot_delivery::ShotImage shot);

// The copy a pin draws: the shot, or the shot scaled (triangle filter) to a longer side of 2048.
vexil_app::bgra::Image make_display_copy(const PinShot& shot);

// The copy the first paint draws: the shot averaged over blocks down to exactly `size` device
// pixels, so that paint is a plain copy and needs neither the display copy nor any scaling.
// None when `size` is not smaller than the shot (the display copy is drawn then).
std::optional<vexil_app::bgra::Image> make_sized_copy(const PinShot& shot, PixelSize size);

// Makes one pin window (not shown), draws it into an image and drops it; then, after the
// session bus is opened on the worker, makes Qt's accessibility bridge and maps a blank pin far
// outside every screen until it is drawn. The first pin a user opens then finds what every pin
// needs loaded (its kind of window, cursors, icons, the paint engine's paths, the bridge, the
// window's backing store and its transfer to the X server). Called once, after the program's
// start.
void prepare_pin_window(state::AppState& app);

// Opens the window for a prepared pin and enters its handle; null when the window cannot be
// made (the reason on standard error).
ShotPinView* open_prepared_pin(state::AppState& app, PinShot shot, vexil_app::bgra::Image display);

}  // namespace vexil_ui::windows::screenshots::pin
