// What the Background tab keeps between draws: not saved, not part of undo.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_ui::windows::screenshots::editor::background {

struct PanelState {
  bool gradients_expanded = false;
  bool gradient_editor_open = false;
  uint32_t gradient_stop_sel = 0;
  // The slider being dragged (0-3); none between drags.
  std::optional<uint8_t> active_slider;
};

}  // namespace vexil_ui::windows::screenshots::editor::background
