// The geometry of a pinned shot, without Qt: the first window size, the display copy's size, the
// zoom model, the edge and corner resize that keeps the aspect ratio, the hit tests of the
// buttons and edges, the opacity slider and the place of the context menu. Sizes in points,
// positions in window coordinates (y downwards) unless a function says otherwise.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_ui::windows::screenshots::pin {

struct SizeF {
  double width = 0;
  double height = 0;
  friend bool operator==(const SizeF&, const SizeF&) = default;
};

struct FrameF {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const FrameF&, const FrameF&) = default;
};

// A new pin's top-left corner, from the primary display's top-left corner.
inline constexpr double kPinOrigin = 120;
inline constexpr double kMinWidth = 80;
inline constexpr double kMinHeight = 60;
inline constexpr double kMaxSide = 2400;
inline constexpr uint32_t kDisplayCopyMax = 2048;
inline constexpr float kMinZoom = 0.35f;
inline constexpr float kMaxZoom = 4.0f;
inline constexpr float kMinOpacity = 0.2f;
inline constexpr float kDefaultOpacity = 0.8f;

// The first window size of a w x h pixel shot: fitted into a square of 0.4 x the primary
// display's shorter side (480 without a display), never enlarged, at least 80 x 60.
SizeF window_size(uint32_t width, uint32_t height, std::optional<SizeF> primary_display);

// The size of the copy a pin draws: the shot itself, or scaled so its longer side is 2048.
struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize display_copy_size(uint32_t width, uint32_t height);

// The zoom model over the display copy's size: the base is the copy fitted into 1920 x 1920
// (never enlarged); a zoom of z shows max(z x base, minimum size).
SizeF base_size(uint32_t display_width, uint32_t display_height);
float zoom_step(float zoom, float factor);  // clamped to 0.35..4
SizeF zoomed_size(uint32_t display_width, uint32_t display_height, float zoom);
// The zoom a window of `size` stands for: the mean of both axes over the base, clamped.
float zoom_for_size(uint32_t display_width, uint32_t display_height, SizeF size);

// A zoom button pressed on a pin showing `current`: one step of `factor` from the zoom its
// current size stands for (a fitted pin grows from its fitted size). The new size fits inside
// `screen` (the aspect kept) and the frame lies inside it, the top-left corner kept where it can
// be, so the pin's buttons stay reachable. An empty `screen` limits nothing.
struct ZoomedFrame {
  FrameF frame;
  float zoom = 1;
};
ZoomedFrame zoom_frame(const FrameF& current, uint32_t display_width, uint32_t display_height,
                       float factor, const FrameF& screen);

// Edges and corners in the order of their stored values; None: no resize in progress.
enum class PinResizeEdge : uint8_t {
  Top,
  Bottom,
  Right,
  Left,
  TopRight,
  TopLeft,
  BottomRight,
  BottomLeft,
  None
};

// The frame a drag of `edge` gives with the pointer at (mx, my) (global points), from the frame
// at the press. The aspect ratio of the display copy is kept; sides stay within 80..2400 and
// 60..2400 as far as the ratio allows; the opposite side or corner stays where it was.
FrameF resize_frame(PinResizeEdge edge, const FrameF& start, double mx, double my,
                    uint32_t display_width, uint32_t display_height);

// A pin narrower or lower than these draws its controls in the compact form: the full bar
// (206 points) and the close and edit squares of the corners would overlap.
inline constexpr double kFullControlsWidth = 244;
inline constexpr double kFullControlsHeight = 80;
bool compact_controls(double w, double h);

// The close square (top right) and the edit square (bottom right, or beside close in the compact
// form) of a w x h pin.
bool in_close_square(double x, double y, double w, double h);
bool in_edit_square(double x, double y, double w, double h);
// The edge or corner within 8 points of the border (and up to 8 outside); None elsewhere.
PinResizeEdge edge_at(double x, double y, double w, double h);

// The opacity slider: a pointer x over the fixed range 104..200 gives 0.2..1.
float opacity_at(double x);
// The knob's left offset in the 96-point track.
double knob_offset(float opacity);
// The opacity a new pin starts with: the last one chosen in this run (clamped), else 0.8.
float initial_opacity(std::optional<float> last_chosen);

// The context menu's 200 x 148 panel, pushed inside a w x h pin with an 8-point margin.
inline constexpr double kMenuWidth = 200;
inline constexpr double kMenuHeight = 148;
struct PointF {
  double x = 0;
  double y = 0;
  friend bool operator==(const PointF&, const PointF&) = default;
};
PointF menu_origin(double x, double y, double w, double h);

// How far each new pin stands right of and below the newest one on its display.
inline constexpr double kPinCascade = 24;
// A new pin's top-left corner (global points) on `display` (its frame, global points): one
// cascade step right of and below `last`, the newest open pin's corner on that display, while a
// window of `size` still fits on the display there; else kPinOrigin from the display's corner.
PointF pin_origin(const FrameF& display, SizeF size, std::optional<PointF> last);

// The parts of a w x h pin, named by their element ids.
enum class PinPart : uint8_t {
  None,
  Close,      // "pin-close"
  Edit,       // "pin-edit"
  Bar,        // "pin-bar", between its buttons
  Drag,       // "pin-drag"
  ZoomOut,    // "pin-zoom-out"
  ZoomIn,     // "pin-zoom-in"
  Opacity,    // "pin-opacity-track"
  MenuScrim,  // "pin-ctx-scrim"
  Menu,       // "pin-ctx-menu", between its entries
  Copy,       // "pin-copy"
  CopyOriginal,
  Save,
  SaveOriginal,
};
// The frame of `part`; the menu's parts for a menu opened by a press at `menu` (its panel at
// menu_origin).
FrameF part_frame(PinPart part, double w, double h, PointF menu = {});
// The part under (x, y): the menu's parts while `menu` is open, else the buttons, then the bar
// when `bar_shown`; None over the image.
PinPart part_at(double x, double y, double w, double h, bool bar_shown, std::optional<PointF> menu);
// The message id of the tip over `part`: the drag handle, close and edit say what they do, the
// slider says why it cannot act without a compositing manager; null for the rest.
const char* tip_key(PinPart part, bool translucent);

}  // namespace vexil_ui::windows::screenshots::pin
