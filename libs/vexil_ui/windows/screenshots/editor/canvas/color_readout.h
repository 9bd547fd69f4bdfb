// The colour readout of the editor's top bar: the colour of the base-image pixel under the
// pointer, copied as text by Tab, with a "Copied" note that goes after a short while. No Qt.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using ReadoutClock = std::chrono::steady_clock;
// How long the readout says "Copied" after a copy.
inline constexpr std::chrono::milliseconds kCopiedFeedback{1200};

// "#RRGGBB" of the base-image pixel at `fraction` (image fractions); none outside the image or
// beyond its buffer.
std::optional<std::string> pixel_hex(const Shot& image, Point fraction);

// Follows the pointer at `window` (window px); a new colour drops the copied note. Nothing
// changes while a capture is dragged. True when the readout changed.
bool update_picked_color(AnnotateState& state, Point window);
// The pointer left the canvas: no readout. True when one was showing.
bool clear_picked_color(AnnotateState& state);

// Tab: records the copy of the shown colour at `now`; false (nothing changes) without a readout.
// The caller puts `picked_color` on the clipboard.
bool copy_picked_color(AnnotateState& state, ReadoutClock::time_point now);
// Whether the readout says "Copied" at `now` (a copy time after `now` counts as just copied).
bool copied_feedback_showing(const AnnotateState& state, ReadoutClock::time_point now);
// The check that runs after a copy: once the note has shown long enough it goes. True when it
// went.
bool expire_copied_feedback(AnnotateState& state, ReadoutClock::time_point now);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
