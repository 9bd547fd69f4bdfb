// The canvas's geometry: where the picture lies in the canvas (fitted, zoomed, panned), the
// mapping between image fractions and canvas or window px under the view's turn and flips,
// handle numbers as the user sees them, the resize cursor of a handle, the drag threshold, the
// squaring of new shapes, and what lies under a point (handles, layers, overlays, captures).
// No Qt: cursors are named by `CursorKind`, which the window maps to Qt's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// The recorded bounds when both sides exceed 10 px; none before the canvas was laid out.
std::optional<Rect> canvas_bounds(const AnnotateState& state);
// The picture's rectangle in window px: fitted and centred (never enlarged past one picture
// pixel per device pixel; a picture larger than the canvas inside a margin of `kFitMargin` px),
// then zoomed about the canvas centre and
// panned. Within 0.001 of zoom 1 and 0.5 px of no pan it is the fitted one.
inline constexpr float kFitMargin = 24.0f;
std::optional<Rect> image_rect(const AnnotateState& state);

// Image fractions to canvas px (relative to the canvas's origin); (0, 0) without bounds.
Point image_to_view(const AnnotateState& state, Point p);
// Window px to image fractions (not clamped); (0, 0) without a picture rectangle.
Point view_to_image(const AnnotateState& state, Point p);
// Fractions of the turned shot to fractions of the picture (through the card or the tilted
// card's corners when the picture has a stage around the shot), and back; the way back answers
// through the card when a point lies off the tilted card.
Point shot_to_picture(const AnnotateState& state, Point uv);
Point picture_to_shot(const AnnotateState& state, Point uv);

// The handle as the user sees it after the flips and the turn of `transform`.
BoxHandle rotate_handle(const vexil_app::shot_transform::ShotTransform& transform,
                        BoxHandle handle);

enum class CursorKind : uint8_t {
  Arrow,
  Crosshair,
  ClosedHand,
  OpenHand,
  PointingHand,
  ResizeLeftRight,
  ResizeUpDown,
  ResizeNwSe,  // the "\" diagonal
  ResizeNeSw,  // the "/" diagonal
  DragLink,
  Hidden,
};
// The resize cursor of a handle: the diagonal through the corner and its opposite.
CursorKind handle_cursor(BoxHandle handle);

// True once the pointer went more than 2.5 image px from where the drag began.
bool drag_moved(const AnnotateDrag& drag, uint32_t image_width, uint32_t image_height);

// Where a new arrow or a step-marker drag goes with Shift held: on the horizontal or vertical line
// through its anchor (the marker the drag began on, else the drag's start), whichever is nearer
// in pixels. Other drags, and drags without Shift, keep `p`.
Point axis_locked(const AnnotateState& state, Point p, bool shift);

// What lies under a point (image fractions); the first match wins: the selected overlay's and
// capture's handles, the selected layers' handles, layer bodies from the top, visible overlay
// bodies, capture bodies (only with two or more captures).
enum class HitKind : uint8_t {
  LayerHandle = 0,
  Layer = 1,
  CaptureHandle = 2,
  Capture = 3,
  OverlayHandle = 4,
  Overlay = 5,
  Nothing = 6,
};
struct CanvasHit {
  HitKind kind = HitKind::Nothing;
  std::optional<BoxHandle> handle;  // the handle of a handle hit
  std::size_t index = 0;
  friend bool operator==(const CanvasHit&, const CanvasHit&) = default;
};
CanvasHit hit_test_at(const AnnotateState& state, Point p);

// The upright box a layer covers, image fractions: an arrow's path, a stroke's points, else its
// box (turned boxes by the corners of the turn).
Rect layer_extent(const AnnotateState& state, const vexil_app::shot_annotate::ShotLayer& entry);

// The zone just outside each corner of the selected shape (a layer selected alone that turns:
// not an arrow, a text, a step or a stroke), of the selected image overlay and of the selected
// stacked capture, where a press turns it: a corner handle hit (`LayerHandle`, `OverlayHandle` or
// `CaptureHandle` with a corner) for a point past the corner's handle, off the box and within
// `kRotateZoneReach` canvas px of the corner; none elsewhere. The shape's zone comes first.
inline constexpr float kRotateZoneReach = 30.0f;
std::optional<CanvasHit> rotate_zone_at(const AnnotateState& state, Point p);
// The layer selected alone when it is a shape that turns by its corners (not an arrow, a text, a
// step or a stroke): the one with a rotate zone and a rotate knob.
std::optional<std::size_t> turnable_selection(const AnnotateState& state);
// How far beyond its corner, along the diagonal, the rotate knob of a turnable shape sits (canvas
// px): within the corner's rotate zone.
inline constexpr float kRotateKnobOffset = 20.0f;

// Distance below which a point touches a path (fractions per axis).
inline constexpr float kPathReach = 0.02f;

}  // namespace vexil_ui::windows::screenshots::editor::canvas
