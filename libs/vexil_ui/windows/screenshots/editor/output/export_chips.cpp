#include "vexil_ui/windows/screenshots/editor/output/export_chips.h"

#include <iterator>

namespace vexil_ui::windows::screenshots::editor::output {

void click_format_chip(ExportChipState& s, std::size_t position, bool gif_offered) {
  static constexpr ExportFormat kInOrder[] = {ExportFormat::Png, ExportFormat::Webp,
                                              ExportFormat::Jpeg, ExportFormat::Gif};
  const bool kept = gif_offered ? position < std::size(kInOrder) : position == 1 || position == 2;
  s.format = kept ? kInOrder[position] : ExportFormat::Png;
}

void click_size_chip(ExportChipState& s, std::size_t position) { s.scaled = position == 1; }

void click_scale_chip(ExportChipState& s, uint8_t pct) {
  s.scaled = true;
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
