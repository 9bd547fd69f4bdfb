// What the chips of the Export sheet's format, size and scale rows store when clicked: plain
// functions over the sheet's three choices, so a chip that is not shown can never be stored.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexil_ui::windows::screenshots::editor::output {

// The sheet's choices as the chips see them.
struct ExportChipState {
  uint8_t format = 0;      // 0 PNG, 1 WebP, 2 JPEG, 3 GIF
  uint8_t size_mode = 0;   // 0 full size, 1 scaled
  uint8_t scale_pct = 50;  // used while scaled
  friend bool operator==(const ExportChipState&, const ExportChipState&) = default;
};

// The format chip at `position`: 0..3 with GIF offered, else only 1 and 2 are kept; any other
// position stores PNG.
void click_format_chip(ExportChipState& s, std::size_t position, bool gif_offered);
// The size chip at `position`: 1 is scaled, anything else full size; the percent stays.
void click_size_chip(ExportChipState& s, std::size_t position);
// A percent chip: scaled at that percent.
void click_scale_chip(ExportChipState& s, uint8_t pct);
// The id of a percent chip: "shot-export-pct-25", -50, -75, else -100.
const char* scale_chip_id(uint8_t pct);

}  // namespace vexil_ui::windows::screenshots::editor::output
