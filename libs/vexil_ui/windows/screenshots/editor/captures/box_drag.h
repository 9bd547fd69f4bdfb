// The drags stacked captures and image overlays share: a picture box (top-left corner, scale,
// turn about its centre) moved, resized from one of its eight handles or turned, and whether a
// drag changed it enough to be an undo step. Positions are in base-image pixels; pointer points
// are fractions of a W x H base image. No Qt.
#pragma once

#include <cstdint>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::captures {

struct BoxPose {
  uint32_t width = 1;  // the picture's own pixels
  uint32_t height = 1;
  float x = 0;
  float y = 0;
  float scale = 1;
  float rotation = 0;
};

// The scale a box is drawn at: finite, at least 0.05.
float shown_box_scale(float scale);
// Degrees in -180..180.
float wrap_degrees(float degrees);
// The point that stays put when `handle` of the box is dragged.
Point box_anchor(const BoxPose& box, BoxHandle handle);
// The box moved by the pointer's travel from `start` to `current`.
BoxPose moved_box(const BoxPose& before, Point start, Point current, float W, float H);
// The box scaled (0.05..8) by a drag of `handle`: about the anchor, or about the centre of a
// turned box.
BoxPose resized_box(const BoxPose& before, BoxHandle handle, Point start, Point current, float W,
                    float H);
// The box turned about its centre by the pointer's angle from `start` to `current`.
BoxPose turned_box(const BoxPose& before, Point start, Point current, float W, float H);
// Whether a drag left the box as it was: under 0.05 px, 0.001 of scale and 0.05 degrees.
bool box_unchanged(const BoxPose& before, const BoxPose& now);

}  // namespace vexil_ui::windows::screenshots::editor::captures
