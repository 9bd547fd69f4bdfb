#include "vexil_app/settings/recording.h"

#include <array>

#include "vexil_app/settings/internal.h"

namespace vexil_app::settings {

uint32_t internal::nearest_allowed(std::span<const uint32_t> allowed, uint32_t v) {
  uint32_t best = allowed.front();
  uint64_t best_distance = UINT64_MAX;
  for (uint32_t a : allowed) {
    uint64_t d = a > v ? uint64_t{a} - v : uint64_t{v} - a;
    if (d < best_distance) {
      best = a;
      best_distance = d;
    }
  }
  return best;
}

StageOptions RecordingSettings::stage_options() const {
  StageOptions out;
  if (hide_system_icons) {
    for (std::string_view name : hide_menu_bar_icons.keys_to_hide())
      out.control_center_items.emplace_back(name);
  }
  out.hide_desktop_icons = hide_desktop_icons;
  out.hide_dock = hide_dock;
  out.hide_menu_bar = hide_menu_bar;
  out.hide_other_apps = hide_other_apps;
  return out;
}

uint32_t snap_quick_export_fps(QuickExportFormat format, uint32_t fps) {
  static constexpr std::array<uint32_t, 5> kGif = {10, 12, 15, 20, 24};
  static constexpr std::array<uint32_t, 2> kVideo = {30, 60};
  if (format == QuickExportFormat::Gif) {
    for (uint32_t a : kGif)
      if (a == fps) return fps;
    if (fps >= 30) return 15;
    return internal::nearest_allowed(kGif, fps);
  }
  return internal::nearest_allowed(kVideo, fps);
}

}  // namespace vexil_app::settings
