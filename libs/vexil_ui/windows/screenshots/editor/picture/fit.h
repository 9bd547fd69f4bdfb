// Fitting a shot into the editor's working width: the one scaling road of the working copy and
// of the picture jobs. No Qt.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_app/bgra.h"

namespace vexil_ui::windows::screenshots::editor::picture {

// Tallest picture the editor keeps to show and work on (a texture's side); a taller shot is
// fitted into it, its own pixels kept for what the editor saves.
inline constexpr uint32_t kMaxPictureHeight = 16384;

struct FitSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const FitSize&, const FitSize&) = default;
};

// The size `fit_bgra_within` gives `width` x `height`: scaled by
// min(max(max_width, 1) / width, 16384 / height) when wider than the maximum or taller than
// 16384, sides rounded half away from zero and at least 1; otherwise unchanged. A zero side is
// returned as it is.
FitSize fitted_size(uint32_t width, uint32_t height, uint32_t max_width);

// `pixels` (width x height BGRA) fitted as `fitted_size` says, with a triangle filter; a copy
// when nothing changes. A buffer shorter than width x height x 4 is sampled by nearest
// neighbour, and what lies beyond its end stays transparent black. Pure: the input is not
// changed.
vexil_app::bgra::Image fit_bgra_within(std::span<const uint8_t> pixels, uint32_t width,
                                       uint32_t height, uint32_t max_width);

}  // namespace vexil_ui::windows::screenshots::editor::picture
