// The pointer side of the crop rectangle and the slice band: where they lie on the canvas, which
// of their handles is under a point, the press that starts a new rectangle or band, a handle or
// a move, and how each drag reshapes them as the pointer moves. Applying a crop or a cut is not
// here. Positions are image fractions; boxes and handle reach are canvas px. No Qt.
#pragma once

#include <cstdint>
#include <optional>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// Reach of the crop and band handles, canvas px.
inline constexpr float kCropHandleReach = 14;
// Smallest crop side and band height, fractions.
inline constexpr float kMinCropSide = 0.02f;
inline constexpr float kMinSliceHeight = 0.01f;

// The crop rectangle (pending, else the one a new-crop drag spans) in canvas px: the box around
// its four mapped corners. None without either.
std::optional<Rect> crop_rect_in_view(const AnnotateState& state);
// The slice band (marked, else the one a new-band drag spans when at least 0.01 high) across the
// whole width, in canvas px.
std::optional<Rect> slice_band_in_view(const AnnotateState& state);
// The band a new-band drag spans: edges clamped to 0..1; none below 0.01 high.
std::optional<SliceBand> spanned_band(Point start, Point current);

// The crop handle at image point `p` while the crop tool is on, if any; beyond the picture's
// edges too (a tilted picture shows its handles off the card).
std::optional<BoxHandle> crop_handle_under(const AnnotateState& state, Point p);
// The crop handle under the hover point, if any.
std::optional<BoxHandle> crop_handle_at(const AnnotateState& state);
// The band edge under the hover point, if any: the top or the bottom one.
std::optional<BoxHandle> slice_handle_at(const AnnotateState& state);

// The crop tool's press at `p`: a handle drag, a move inside the rectangle, or a new rectangle
// (a missing rectangle first becomes the whole image).
void begin_crop_drag(AnnotateState& state, Point p);
// A press of the select tool on the marked band, or an Alt press on empty canvas: an edge or move
// of the marked band, or a new band (the band and every selection dropped).
void begin_slice_drag(AnnotateState& state, Point p);
// True when `p` lies on the marked band or one of its edges: a press there reshapes the band.
bool on_slice_band(const AnnotateState& state, Point p);

// The crop rectangle `at_press` with image `handle` dragged by (du, dv): each side at least 0.02
// and inside the image; with `keep_ratio` the proportion of `at_press` holds (corners against
// the opposite corner, sides centred on the other axis).
Rect resize_crop(const Rect& at_press, BoxHandle handle, float du, float dv, bool keep_ratio);
// The crop rectangle `at_press` moved by (du, dv), stopped at the image's edges.
Rect move_crop(const Rect& at_press, float du, float dv);

// A crop or slice drag follows the pointer (the drag's current point is already set).
// `keep_ratio`: Shift held. True for the kinds handled here.
bool crop_or_slice_move(AnnotateState& state, bool keep_ratio);
// Ends a crop or slice drag: a new rectangle under 0.02 a side becomes the whole image; a new
// band under 0.01 high is dropped. True for the kinds handled here.
bool crop_or_slice_release(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
