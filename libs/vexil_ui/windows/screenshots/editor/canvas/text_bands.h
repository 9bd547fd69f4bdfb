// The text line under the highlighter and the mosaic tool: found while the pointer hovers, grown
// along its line while a swipe goes on, and the marker that shows it under the pointer. No Qt.
#pragma once

#include <optional>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// The highlighter and the mosaic tool lay their swipes on text lines.
bool snaps_to_text(const AnnotateState& state);

// The pointer hovers at `image` with no drag: `text_band` becomes the line there.
void hover_text_band(AnnotateState& state, Point image);

// A highlighter or mosaic swipe reaches `image`: its band grows along the line toward the
// pointer. A mosaic swipe that began off any line takes the line the pointer meets on the
// press's row while the swipe runs along it, and lets it go when the swipe turns into a box.
void grow_stroke_band(AnnotateState& state, Point image);

// The marker under the pointer, in canvas px: over the band it snaps to, else a small bar.
struct BandMarker {
  Rect box;
  bool on_band = false;
};
std::optional<BandMarker> band_marker(const AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
