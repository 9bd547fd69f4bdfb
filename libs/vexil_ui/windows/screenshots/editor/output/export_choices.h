// The Export sheet's choices without Qt: primed from the settings when the sheet opens, the size
// they give the picture (the sheet's readout), the file name a chosen path ends up with, and the
// export itself (compose, scale, encode, write under a temporary name, history entry).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vexil_app/settings/settings.h"
#include "vexil_core/result.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"

namespace vexil_ui::windows::screenshots::editor::output {

using ExportFormat = vexil_app::settings::ShotExportFormat;

struct ExportChoices {
  ExportFormat format = ExportFormat::Png;
  bool scaled = false;
  uint8_t scale_pct = 100;    // 25, 50, 75 or 100
  uint8_t jpeg_quality = 90;  // 40..100
  // The comparison GIF's frame delay, 200..1000 ms, once the sheet offers GIF; else the job's.
  std::optional<uint32_t> gif_delay_ms;
  friend bool operator==(const ExportChoices&, const ExportChoices&) = default;
};

// 25..100, moved to the nearest of 25, 50, 75 and 100.
uint8_t snap_scale_pct(uint8_t pct);
// The remembered choices made valid; GIF needs image overlays and becomes PNG without them.
ExportChoices prime_export(const vexil_app::settings::ScreenshotSettings& settings,
                           bool has_overlays);
// The choices written back into the settings.
void store_export(vexil_app::settings::ScreenshotSettings& settings, const ExportChoices& choices);

// The finished picture's size before scaling: the shot, turned.
Size output_size_of(const AnnotateState& state);
// The size written: `full` scaled by the percent when scaled (rounded, at least 1).
Size export_size(Size full, const ExportChoices& choices);

// The extension a format writes.
std::string export_extension(ExportFormat format);
// The format a chosen path asks for: the one its extension names (png, webp, jpg/jpeg, gif),
// else `format`.
ExportFormat typed_export_format(const std::filesystem::path& chosen, ExportFormat format);
// The path written for a chosen one: kept when its extension already names the format ("a.jpeg"
// for JPEG), else the format's extension in its place; a changed name that exists already gets
// "-2", "-3", ... (the file the user did not choose is never replaced).
std::filesystem::path export_path(const std::filesystem::path& chosen, ExportFormat format);

// Composes, scales, encodes and writes (temporary file and rename), then records the file in
// the history; the path written. A history entry that cannot be written is logged, not failed.
vexil_core::Result<std::filesystem::path, std::string> run_export(
    const OutputJob& job, const ExportChoices& choices, const std::filesystem::path& chosen,
    const vexil_app::settings::Settings& settings, vexil_app::screenshot::ShotCaptureMode mode,
    std::optional<vexil_app::screenshot::CaptureRect> rect);

}  // namespace vexil_ui::windows::screenshots::editor::output
