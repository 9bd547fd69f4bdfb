// What the Background tab keeps between draws: not saved, not part of undo.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::screenshots::editor::background {

inline constexpr uint8_t kNoSlider = 4;

struct PanelState {
  bool gradients_expanded = false;
  bool gradient_editor_open = false;
  uint32_t gradient_stop_sel = 0;
  uint8_t active_slider = kNoSlider;
};

}  // namespace vexil_ui::windows::screenshots::editor::background
