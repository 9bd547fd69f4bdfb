// Stacked captures: asking for another capture, stacking it below the others (at most 12, the
// canvas at most 16384 px tall), removing one with the layers on it, composing them at a given
// size, and their move, handle and rotation drags (applied live, committed at release). No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::captures {

inline constexpr uint32_t kMaxCanvasHeight = 16384;

// The gap between stacked captures: 16 px at the first capture's pixel scale, at least 16.
uint32_t capture_gap(const AnnotateState& state);

// The Add-capture command: nothing while saving; at 12 captures the limit notice; else the
// window is to hide and start an append (`start_append`).
Effects add_capture(AnnotateState& state);

// The shot with rows and columns that are transparent or nearly black cut off its borders, when
// `trim_empty_border` finds that worth doing; its rectangle then starts at (0, 0) and keeps the
// pixel scale. Otherwise the shot as it is.
Shot trimmed_capture(const Shot& shot);

// Stacks `shot` below the captures with one undo step; refusals set the notice and change nothing.
Effects append_capture(AnnotateState& state, const Shot& shot);

// Removes capture `index` (only with two or more) and the layers whose centres lie on it.
bool remove_capture(AnnotateState& state, std::size_t index);

// Composes the captures onto exactly w x h px as the new base image.
bool recomposite_to_size(AnnotateState& state, uint32_t w, uint32_t h);

// A press at `point` (image fractions) that moves, scales or turns capture or reference picture
// `index`, by the drag's kind: selects it alone and keeps it as it was for the live view and the
// undo step. Other kinds start nothing.
void begin_box_drag(AnnotateState& state, DragKind kind, std::optional<BoxHandle> handle,
                    std::size_t index, Point point);

struct LiveCaptures {
  std::vector<Capture> captures;
  std::optional<vexil_app::shot_canvas::SnapGuide> guide;
};
// The captures as they are drawn now, with the drag in progress applied.
LiveCaptures captures_with_drag(const AnnotateState& state);

// `before` scaled by a drag of `handle` from `start` to `current` (image fractions of W x H).
Capture resize_capture(const Capture& before, BoxHandle handle, Point start, Point current, float W,
                       float H);

// The layers lying on `old` moved, scaled or turned (by a drag of `kind` and `handle`) as the
// capture went from `old` to `now`; positions in pixels of a W x H base image.
void follow_capture(vexil_app::shot_annotate::LayerList& layers, const Capture& old,
                    const Capture& now, DragKind kind, std::optional<BoxHandle> handle, float W,
                    float H);

// Ends a capture drag wherever the pointer is: a change is stored with one undo step and the base
// image composed again; the layers on the capture follow it. True when a capture drag ended.
bool finish_capture_drag(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::captures
