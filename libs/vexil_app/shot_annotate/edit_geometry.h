// Geometry of editing gestures: the resize handle under the pointer, resizing, rotating and
// placing a layer by a drag, holding a drag square, carrying layers onto another canvas, and the
// rectangle and pixel-row arithmetic behind the mosaic eraser and the removal of a band of rows.
// Called on every pointer event of a drag; nothing here touches a document or takes a checkpoint.
//
// Layer positions and sizes are fractions of the canvas; W and H are the canvas size in pixels,
// raised to at least 1 (a size that is not a number counts as 1). Pixel boxes are (x, y, width,
// height) with y growing downwards; angles are degrees, positive turning clockwise on screen.
// Every value written into a layer is finite: a NaN pointer position moves nothing.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_annotate/shot_annotate.h"

namespace vexil_app::shot_annotate {

// The resize handles of a box, corners before edges; the hit tests and the resize share them.
enum class BoxHandle : std::uint8_t {
  top_left,
  top_right,
  bottom_left,
  bottom_right,
  top,
  bottom,
  right,
  left,
};
inline constexpr std::array<BoxHandle, 8> kBoxHandles = {
    BoxHandle::top_left, BoxHandle::top_right, BoxHandle::bottom_left, BoxHandle::bottom_right,
    BoxHandle::top,      BoxHandle::bottom,    BoxHandle::right,       BoxHandle::left};

// The sides of the box a handle drags: two for a corner, one for an edge.
struct HandleSides {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
};
constexpr HandleSides handle_sides(BoxHandle handle) {
  switch (handle) {
    case BoxHandle::top_left:
      return {.left = true, .top = true};
    case BoxHandle::top_right:
      return {.right = true, .top = true};
    case BoxHandle::bottom_left:
      return {.left = true, .bottom = true};
    case BoxHandle::bottom_right:
      return {.right = true, .bottom = true};
    case BoxHandle::top:
      return {.top = true};
    case BoxHandle::bottom:
      return {.bottom = true};
    case BoxHandle::right:
      return {.right = true};
    case BoxHandle::left:
      return {.left = true};
  }
  return {};
}
constexpr bool is_corner(BoxHandle handle) {
  const HandleSides s = handle_sides(handle);
  return (s.left || s.right) && (s.top || s.bottom);
}

// The layer's box in pixels, centred on its centre and not kept on the canvas: at least 8 pixels
// a side; circles measure their diameter on the shorter canvas side, squares ignore the aspect.
overlay::OverlayRect layer_pixel_box(const overlay::OverlayLayer& layer, float canvas_width,
                                     float canvas_height);

// The handle of `box` within `radius` pixels of the pointer; corners before edges.
std::optional<BoxHandle> hit_box_handle(const overlay::OverlayRect& box, float x, float y,
                                        float radius);
// The same for a box turned by `degrees` about its centre: corners and edge midpoints only.
std::optional<BoxHandle> hit_box_handle_rotated(const overlay::OverlayRect& box, float degrees,
                                                float x, float y, float radius);

// Resizes `start_layer` by dragging `handle` from `start` to `current` (fractions) into `target`.
// Opposite edges stay at least 16 pixels apart; circles and squares stay square. Text and step
// layers are not resized, and no handle changes nothing.
void apply_box_resize(overlay::OverlayLayer& target, overlay::OverlayMode mode,
                      std::optional<BoxHandle> handle, const overlay::OverlayLayer& start_layer,
                      overlay::OverlayPoint start, overlay::OverlayPoint current,
                      float canvas_width, float canvas_height);

// The current point moved so the drag from `anchor` spans a square in pixels.
overlay::OverlayPoint lock_drag_square(overlay::OverlayPoint anchor, overlay::OverlayPoint current,
                                       float canvas_width, float canvas_height);

// Turns `start_layer` about its centre by the angle the pointer swept from `start` to `current`.
void apply_layer_rotate(overlay::OverlayLayer& target, const overlay::OverlayLayer& start_layer,
                        overlay::OverlayPoint start, overlay::OverlayPoint current,
                        float canvas_width, float canvas_height);

// Places a layer by a drag from `start` to `end`: an arrow runs between them, any other layer
// fills the box they span. A drag under 4 pixels only centres the layer on `start`.
void apply_drag_geometry(overlay::OverlayLayer& layer, overlay::OverlayMode mode,
                         overlay::OverlayPoint start, overlay::OverlayPoint end, float canvas_width,
                         float canvas_height);

// Copies of the layers carried into the rectangle `target` (fractions of the new canvas),
// flipped (`flip_h`, `flip_v`) and turned clockwise by `rotate` degrees first (only 90, 180 and
// 270 turn); sizes and stroke widths follow the change of scale from `old_width` to `new_width`
// pixels.
std::vector<ShotLayer> remap_layers_to_canvas(std::span<const ShotLayer> layers,
                                              const overlay::OverlayRect& target,
                                              std::uint16_t rotate, bool flip_h, bool flip_v,
                                              float old_width, float new_width);

// A shot's turn and flips: `ShotTransform` (shot_transform.h) or anything with its three fields.
template <class T>
concept QuarterTurnTransform = requires(const T& t) {
  { t.rotate } -> std::convertible_to<std::uint16_t>;
  { t.flip_h } -> std::convertible_to<bool>;
  { t.flip_v } -> std::convertible_to<bool>;
};

// The same with the turn and flips of a shot transform.
template <QuarterTurnTransform T>
std::vector<ShotLayer> remap_layers_to_canvas(std::span<const ShotLayer> layers,
                                              const overlay::OverlayRect& target,
                                              const T& transform, float old_width,
                                              float new_width) {
  return remap_layers_to_canvas(layers, target, static_cast<std::uint16_t>(transform.rotate),
                                static_cast<bool>(transform.flip_h),
                                static_cast<bool>(transform.flip_v), old_width, new_width);
}

// The point of an arrow a drag holds: its start, its end or one of its curve knots.
enum class ArrowGrip : std::uint8_t { start, end, knot };
struct ArrowGripHit {
  ArrowGrip grip = ArrowGrip::start;
  std::size_t knot = 0;
};
// The point of the arrow within `reach` of the pointer, `distance` telling how far a point
// (fractions) lies from it: the start before the end, the knots of a curved arrow last.
template <class Distance>
std::optional<ArrowGripHit> arrow_grip_at(const overlay::OverlayLayer& arrow, Distance distance,
                                          float reach) {
  const auto& c = arrow.content();
  if (distance(c.from) <= reach) return ArrowGripHit{ArrowGrip::start, 0};
  if (distance(c.to) <= reach) return ArrowGripHit{ArrowGrip::end, 0};
  if (arrow.path_kind == overlay::OverlayPathKind::curved)
    for (std::size_t i = 0; i < c.points.size(); ++i)
      if (distance(c.points[i]) <= reach) return ArrowGripHit{ArrowGrip::knot, i};
  return std::nullopt;
}
// Puts the held point of the arrow at `at` (fractions, clamped by the caller).
void move_arrow_grip(overlay::OverlayLayer& arrow, const ArrowGripHit& held,
                     overlay::OverlayPoint at);

// a minus b: at most four rectangles (above, below, left, right of b).
std::vector<overlay::OverlayRect> rect_subtract(const overlay::OverlayRect& a,
                                                const overlay::OverlayRect& b);

// BGRA pixels without some rows, and their new height.
struct SplicedRows {
  std::vector<std::uint8_t> pixels;
  std::uint32_t height = 0;
};

// The image without rows [first_row, end_row); nothing when no row or every row would go, the
// image is empty, or the buffer is shorter than width x height x 4 bytes.
std::optional<SplicedRows> splice_out_rows(std::span<const std::uint8_t> pixels,
                                           std::uint32_t width, std::uint32_t height,
                                           std::uint32_t first_row, std::uint32_t end_row);

// Copies of the layers with the eraser rectangle (fractions) cut out of every unrotated mosaic
// layer: what is left of each becomes up to four mosaic layers; pieces under 4 pixels go.
std::vector<ShotLayer> erase_mosaic_layers(std::span<const ShotLayer> layers,
                                           const overlay::OverlayRect& eraser, float canvas_width,
                                           float canvas_height);

}  // namespace vexil_app::shot_annotate
