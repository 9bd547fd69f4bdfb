// The keystroke display drawn as an RGBA image: light key caps on a dark rounded panel, each cap
// sliding and fading in and pressed down while new, the whole panel fading out at the end of its
// hold time; and where the image goes in the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vexil_app/keystroke/keystroke.h"
#include "vexil_app/project/edit_decision.h"

namespace vexil_app::keystroke::keystroke_draw {

// Straight-alpha RGBA rows, placed with its top-left corner at (x, y) of the frame.
struct HudImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  float x = 0;
  float y = 0;
};

// Nothing when no cap is visible yet. `raised_margin` keeps the panel further from the edge.
std::optional<HudImage> rasterize_hud(const KeystrokeHud& hud, const project::KeystrokeStyle& style,
                                      bool raised_margin, float frame_width, float frame_height);

}  // namespace vexil_app::keystroke::keystroke_draw
