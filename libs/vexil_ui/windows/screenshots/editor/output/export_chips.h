// What the chips of the Export sheet's format, size and scale rows store when clicked: plain
// functions over the sheet's three choices, so a chip that is not shown can never be stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexil_app/settings/enums.h"

namespace vexil_ui::windows::screenshots::editor::output {

using ExportFormat = vexil_app::settings::ShotExportFormat;

// The sheet's choices as the chips see them.
struct ExportChipState {
  ExportFormat format = ExportFormat::Png;
  bool scaled = false;
  uint8_t scale_pct = 50;  // used while scaled
  friend bool operator==(const ExportChipState&, const ExportChipState&) = default;
};

// The format chip at `position` (PNG, WebP, JPEG, GIF): all four with GIF offered, else only WebP
// and JPEG are kept; any other position stores PNG.
void click_format_chip(ExportChipState& s, std::size_t position, bool gif_offered);
// The size chip at `position`: 1 is scaled, anything else full size; the percent stays.
void click_size_chip(ExportChipState& s, std::size_t position);
// A percent chip: scaled at that percent.
void click_scale_chip(ExportChipState& s, uint8_t pct);
// The id of a percent chip: "shot-export-pct-25", -50, -75, else -100.
const char* scale_chip_id(uint8_t pct);

}  // namespace vexil_ui::windows::screenshots::editor::output
