// Image overlays: reference pictures brought in from a file or the clipboard (at most 8, each side
// 1..8192 px), placed to fit, centred, fitted, nudged, swapped with the capture under them,
// replaced, blended and faded, moved, scaled and turned by drags (live until the release), and
// the flash comparison that shows and hides them on a timer. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::overlays {

inline constexpr uint32_t kMaxOverlaySide = 8192;
// The flash intervals offered, ms.
inline constexpr uint32_t kFlashIntervals[] = {200, 350, 500, 750, 1000};

// One more than the largest id (1 for the first), stopping at the largest 32-bit value.
uint32_t next_overlay_id(std::span<const ImageOverlay> overlays);

// A decoded picture, or the notice that refuses it ("shot-overlay-bad-image" or
// "shot-overlay-too-big").
struct DecodedPicture {
  vexil_app::bgra::Image image;
  std::string refusal;
};
// Decodes a picture's bytes for an overlay. The size the header claims is checked first, so a
// picture with a side above 8192 is refused before any pixel buffer exists. Blocking: run it on
// the worker pool.
DecodedPicture decode_overlay_bytes(std::span<const uint8_t> bytes);
// The same for a file (its bytes read first).
DecodedPicture decode_overlay_file(const std::string& path);
// The first clipboard entry that decodes; none when no entry does. Blocking.
std::optional<DecodedPicture> decode_first_picture(std::span<const std::vector<uint8_t>> entries);
// Whether any entry starts like a picture this decoder reads (cheap; main thread).
bool any_picture_header(std::span<const std::vector<uint8_t>> entries);

// The overlay's name for a file: its stem, or "overlay".
std::string overlay_name_for_path(const std::string& path);

// Adds a picture on top, fitted and centred, with one undo step; refusals set the notice.
Effects add_overlay(AnnotateState& state, Pixels pixels, uint32_t width, uint32_t height,
                    std::string name);
// The add button: the limit notice at 8 overlays; else true (the window opens its chooser).
bool may_add_overlay(AnnotateState& state);
// Puts a new picture into the selected overlay (fitted; the rest kept).
Effects replace_overlay(AnnotateState& state, Pixels pixels, uint32_t width, uint32_t height);

Effects remove_overlay(AnnotateState& state, std::size_t index);
Effects center_overlay(AnnotateState& state);
Effects fit_overlay(AnnotateState& state);
// Arrow keys ("up", "down", "left", "right"): 1 px, 10 with Shift. Nothing when no overlay is
// selected (the key is not handled); a locked overlay consumes the key without moving.
struct Nudge {
  bool handled = false;
  Effects effects;
};
Nudge nudge_overlay(AnnotateState& state, std::string_view key, bool shift);
// Exchanges the selected overlay's picture with the top-most capture under its centre.
Effects swap_overlay_with_base(AnnotateState& state);
Effects set_overlay_blend(AnnotateState& state, uint8_t blend);

// The opacity slider: the value under pointer x for a track at `left`, `width` px wide.
float opacity_at(float x, float left, float width);
Effects drag_overlay_opacity(AnnotateState& state, float x, float left, float width);
// The release, wherever it happens: stores the live value with one undo step.
Effects release_overlay_opacity(AnnotateState& state);

// Flash comparison.
uint32_t flash_interval(const AnnotateState& state);
Effects play_overlays(AnnotateState& state);
void stop_overlays(AnnotateState& state);
Effects set_overlay_compare(AnnotateState& state, OverlayCompare mode);
Effects toggle_overlay_play(AnnotateState& state);
Effects set_overlay_interval(AnnotateState& state, uint32_t ms);
// A timer tick of playback `generation`: flips the phase while it is current. False: the timer
// ends.
bool flash_tick(AnnotateState& state, uint64_t generation);
// Whether the overlays are drawn now, and at full opacity.
bool overlays_shown(const AnnotateState& state);

// Drags.
// (They start with captures::begin_box_drag.)
std::vector<ImageOverlay> overlays_with_drag(const AnnotateState& state);
// Ends an overlay drag wherever the pointer is; a move under 0.05 px, 0.001 scale and 0.05
// degrees leaves no undo step. True when an overlay drag ended.
bool finish_overlay_drag(AnnotateState& state);

struct Anchor {
  float x = 0;
  float y = 0;
};

}  // namespace vexil_ui::windows::screenshots::editor::overlays
