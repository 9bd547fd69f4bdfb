#include "vexil_ui/windows/screenshots/editor/output/export_chips.h"

namespace vexil_ui::windows::screenshots::editor::output {

void click_format_chip(ExportChipState& s, std::size_t position, bool gif_offered) {
  if (gif_offered) {
    s.format = position < 4 ? uint8_t(position) : 0;
  } else {
    s.format = position == 1 || position == 2 ? uint8_t(position) : 0;
  }
}

void click_size_chip(ExportChipState& s, std::size_t position) {
  s.size_mode = position == 1 ? 1 : 0;
}

void click_scale_chip(ExportChipState& s, uint8_t pct) {
  s.size_mode = 1;
  s.scale_pct = pct;
}

const char* scale_chip_id(uint8_t pct) {
  switch (pct) {
    case 25:
      return "shot-export-pct-25";
    case 50:
      return "shot-export-pct-50";
    case 75:
      return "shot-export-pct-75";
    default:
      return "shot-export-pct-100";
  }
}

}  // namespace vexil_ui::windows::screenshots::editor::output
