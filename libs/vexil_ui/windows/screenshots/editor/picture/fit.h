// Fitting a shot into the editor's working width: the one scaling road of the working copy and
// of the picture jobs. No Qt.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_app/bgra.h"

namespace vexil_ui::windows::screenshots::editor::picture {

// Tallest working copy the editor keeps (what its tools read: text lines, colours); a taller shot
// is fitted into it, its own pixels kept for what the editor saves.
inline constexpr uint32_t kMaxPictureHeight = 16384;
// Tallest picture the canvas shows: a shot as long as a scrolling capture (32,768 px) is shown
// with one of its rows a row of the picture, so that at its own size it is as sharp as the file
// it saves. The canvas draws only what it exposes of it (no texture holds it whole).
inline constexpr uint32_t kMaxShownHeight = 32768;
// The most pixels that picture holds (2048 x 32768, as many as a picture 4096 px wide and 16,384
// tall): a shot both wide and long is shown a little smaller rather than in half a gigabyte.
inline constexpr uint64_t kMaxShownPixels = uint64_t{2048} * 32768;

struct FitSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const FitSize&, const FitSize&) = default;
};

// The size `fit_bgra_within` gives `width` x `height`: scaled by
// min(max(max_width, 1) / width, max_height / height) when wider than the maximum or taller than
// `max_height`, sides rounded half away from zero and at least 1; otherwise unchanged. A zero
// side is returned as it is.
FitSize fitted_size(uint32_t width, uint32_t height, uint32_t max_width,
                    uint32_t max_height = kMaxPictureHeight);

// `pixels` (width x height BGRA) fitted as `fitted_size` says, with a triangle filter; a copy
// when nothing changes. A buffer shorter than width x height x 4 is sampled by nearest
// neighbour, and what lies beyond its end stays transparent black. Pure: the input is not
// changed.
vexil_app::bgra::Image fit_bgra_within(std::span<const uint8_t> pixels, uint32_t width,
                                       uint32_t height, uint32_t max_width,
                                       uint32_t max_height = kMaxPictureHeight);

}  // namespace vexil_ui::windows::screenshots::editor::picture
