// The fixed-size editor's state as the picker holds it while the editor is open: the box, its
// delay, the active field and the panels, and where the dwell menu was when the editor came from
// it. The editor's drawing and typing come with the fixed-size presets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vexil_ui::windows::shot_area_picker {

// Fields of the editor: x, y, width, height, delay, name; kNoField: none active.
enum FixedField : uint8_t {
  kFieldX,
  kFieldY,
  kFieldWidth,
  kFieldHeight,
  kFieldDelay,
  kFieldName,
  kNoField
};

struct FixedEditor {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 1;
  uint32_t height = 1;
  float delay_secs = 0;
  std::string edit_text;
  uint8_t active_field = kNoField;
  bool presets_panel = false;
  bool options_panel = false;
  bool composing = false;
  // The dwell menu's position when the editor was opened from it.
  std::optional<std::pair<float, float>> opened_from_menu;
};

// Tab moves to the next field (after the name: x again); false for the keys it does not use.
bool handle_fixed_key(FixedEditor& editor, const std::string& key);

}  // namespace vexil_ui::windows::shot_area_picker
