#include "vexil_app/settings/screenshot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vexil_app/settings/internal.h"
#include "vexil_app/settings/settings.h"
#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"

namespace vexil_app::settings {

std::filesystem::path ScreenshotSettings::screenshot_dir() const {
  if (save_dir) {
    std::string_view dir = vexil_core::utf8::trim(*save_dir);
    if (!dir.empty()) return std::filesystem::path(std::string(dir));
  }
  return default_screenshot_dir();
}

void ScreenshotSettings::upsert_fixed_size_preset(FixedSizePreset preset) {
  if (preset.delay_secs && !std::isfinite(*preset.delay_secs)) preset.delay_secs.reset();
  for (FixedSizePreset& p : fixed_size_presets) {
    if (p.id == preset.id) {
      p = std::move(preset);
      return;
    }
  }
  fixed_size_presets.push_back(std::move(preset));
}

void ScreenshotSettings::remove_fixed_size_preset(std::string_view id) {
  std::erase_if(fixed_size_presets, [&](const FixedSizePreset& p) { return p.id == id; });
  if (default_fixed_size_preset_id && *default_fixed_size_preset_id == id)
    default_fixed_size_preset_id.reset();
}

const FixedSizePreset* ScreenshotSettings::default_fixed_size_preset() const {
  if (!default_fixed_size_preset_id) return nullptr;
  for (const FixedSizePreset& p : fixed_size_presets)
    if (p.id == *default_fixed_size_preset_id) return &p;
  return nullptr;
}

void ScreenshotSettings::set_default_fixed_size_preset(std::optional<std::string> id) {
  if (!id) {
    default_fixed_size_preset_id.reset();
    return;
  }
  for (const FixedSizePreset& p : fixed_size_presets) {
    if (p.id == *id) {
      default_fixed_size_preset_id = std::move(id);
      return;
    }
  }
}

uint32_t clamp_region_record_delay(uint32_t seconds) {
  static constexpr std::array<uint32_t, 4> kDelays = {0, 3, 5, 10};
  return internal::nearest_allowed(kDelays, seconds);
}

uint32_t clamp_region_record_fps_for(uint32_t fps, bool allow_24) {
  static constexpr std::array<uint32_t, 5> kRates = {8, 10, 12, 15, 24};
  return internal::nearest_allowed(std::span(kRates).first(allow_24 ? 5 : 4), fps);
}

std::optional<ShotExportFormat> shot_export_format_from_path(const std::filesystem::path& path) {
  // The last normal component: "." and empty components (a trailing slash) are passed over; a
  // root or ".." is no name.
  std::string name;
  bool found = false;
  for (const auto& part : path) {
    const std::string& s = part.native();
    if (s.empty() || s == ".") continue;
    name = s;
    found = true;
  }
  if (!found || name == ".." || name == "/") return std::nullopt;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string_view ext = std::string_view(name).substr(dot + 1);
  if (ext.empty() || !vexil_core::utf8::valid(ext)) return std::nullopt;
  std::string lower = vexil_core::ascii::lower(ext);
  if (lower == "png") return ShotExportFormat::Png;
  if (lower == "webp") return ShotExportFormat::Webp;
  if (lower == "jpeg" || lower == "jpg") return ShotExportFormat::Jpeg;
  if (lower == "gif") return ShotExportFormat::Gif;
  return std::nullopt;
}

}  // namespace vexil_app::settings
