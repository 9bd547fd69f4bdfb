// Moving about the canvas: a touchpad's pixel scroll and Ctrl+wheel zoom about the pointer (0.5
// to 8, or to twice its own size for a shot too tall for that, at most 12 % per event, snapping
// back to the fitted view near 1), the zoom keys, a plain wheel pans, a pan drag (a click that
// hardly moved clears the selection), the working copy's width for a zoom, and the offsets of a 3D
// pose drag. No Qt.
#pragma once

#include <cstdint>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

inline constexpr float kMinZoom = 0.5f;
inline constexpr float kMaxZoom = 8.0f;
// Points one wheel line pans.
inline constexpr float kLinePan = 28.0f;

// A touchpad's vertical pixel delta `dy` about `pointer` (window px). True when zoom or pan
// changed.
bool zoom_by_pixels(AnnotateState& state, float dy, Point pointer);
// Ctrl+wheel: one 12 % step per notch, in (`notches` > 0) or out.
bool zoom_by_notches(AnnotateState& state, float notches, Point pointer);
// The zoom keys: in or out by a quarter about the canvas centre, the fitted view (no pan), or the
// shot at its own size (one shot px to one canvas px), within 0.5 to 8 (or further in for a tall
// shot). True when the view changed.
enum class ZoomKey : uint8_t { In, Out, Fit, Actual };
inline constexpr float kKeyStep = 1.25f;
bool zoom_by_key(AnnotateState& state, ZoomKey key);
// A plain wheel: 28 px per line, in both directions.
bool pan_by_lines(AnnotateState& state, float dx_lines, float dy_lines);

// The working copy's width for a zoom: 1600 up to 1, 3200 up to 2, 4096 above.
uint32_t working_width_for_zoom(float zoom);

void begin_pan(AnnotateState& state, Point pointer);
// True while a pan drag runs (the pan moved).
bool move_pan(AnnotateState& state, Point pointer);
// Ends a pan drag; a click that moved the view less than 4 px clears the selection (select tool,
// Space not held). True when a pan drag ended.
bool end_pan(AnnotateState& state);

// A 3D pose drag's move by `d` window px from `start`: offsets in offset mode (Shift, or the
// right button), else yaw and pitch; clamped.
vexil_app::shot_3d::Shot3d pose_moved(const vexil_app::shot_3d::Shot3d& start, Point d,
                                      bool offset_mode);
// Starts a pose drag from the current pose, or from the start pose with 3D switched on.
void begin_pose_drag(AnnotateState& state, Point pointer, bool offset_mode);
// Follows the pointer; true while a pose drag runs.
bool move_pose_drag(AnnotateState& state, Point pointer);
// Ends a pose drag. One that hardly turned (0.2 degrees) or moved (0.002) is taken back, with
// 3D off again when it was off; a kept one records the pose it started from (3D off when it
// was) for undo. True when a pose drag ended.
bool finish_pose_drag(AnnotateState& state);

// The 3D tab's wheel: a vertical delta `dy` (lines, or a touchpad's pixels) raises or lowers the
// shot, at most 12 % of the lift range's scale per event; one undo step. False with 3D off or a
// step too small to change anything.
bool lift_by_scroll(AnnotateState& state, float dy, bool lines);

// The pose a canvas gesture starts from when 3D is off.
vexil_app::shot_3d::Shot3d start_pose();

}  // namespace vexil_ui::windows::screenshots::editor::canvas
