#include "vexil_ui/windows/screenshots/editor/background/presets.h"

#include <algorithm>

#include "vexil_app/shot_background/compose.h"
#include "vexil_core/ascii.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"

namespace vexil_ui::windows::screenshots::editor::background {

namespace {

using vexil_app::shot_package::BackgroundFill;

std::string with_size(std::string label,
                      const std::optional<vexil_app::shot_package::OutSize>& size) {
  if (!size) return label;
  struct Named {
    uint32_t w, h;
    const char* key;
  };
  static constexpr Named named[] = {
      {1920, 1080, "shot-bg-size-1080"},       {2560, 1440, "shot-bg-size-2k"},
      {3840, 2160, "shot-bg-size-4k"},         {7680, 4320, "shot-bg-size-8k"},
      {1320, 2868, "shot-bg-size-iphone-max"}, {1206, 2622, "shot-bg-size-iphone-pro"},
      {1179, 2556, "shot-bg-size-iphone"},     {2064, 2752, "shot-bg-size-ipad-13"},
      {1668, 2420, "shot-bg-size-ipad-11"},    {1488, 2266, "shot-bg-size-ipad-mini"},
      {1080, 2400, "shot-bg-size-android"},    {1600, 2560, "shot-bg-size-android-tab"},
      {3024, 1964, "shot-bg-size-macbook"},    {2880, 1920, "shot-bg-size-surface"}};
  const uint32_t w = (*size)[0], h = (*size)[1];
  for (const Named& n : named)
    if ((w == n.w && h == n.h) || (w == n.h && h == n.w))
      return label + " " + i18n::manager::lookup_message(n.key);
  return label + " " + std::to_string(w) + "\u00D7" + std::to_string(h);
}

}  // namespace

std::string default_preset_name(const AnnotateState& state) {
  using i18n::manager::lookup_message;
  if (!state.background) {
    if (state.watermark) return lookup_message("shot-props-tab-watermark");
    if (state.shot3d) return lookup_message("shot-props-tab-3d");
    if (!state.transform.is_identity()) return lookup_message("shot-props-tab-transform");
    return with_size(lookup_message("shot-bg-none"), state.output_size);
  }
  const char* key = "shot-bg-solid";
  switch (state.background->fill) {
    case BackgroundFill::Solid:
      break;
    case BackgroundFill::Gradient:
      key = "editor-gradient";
      break;
    case BackgroundFill::Wallpaper:
      key = "editor-wallpaper";
      break;
    case BackgroundFill::Image:
      key = "editor-image";
      break;
    case BackgroundFill::Transparent:
      key = "shot-bg-transparent";
      break;
    case BackgroundFill::Blur:
      key = "shot-bg-blurred";
      break;
  }
  return with_size(lookup_message(key), state.output_size);
}

std::string unique_preset_name(std::string_view base_in, const std::vector<std::string>& taken,
                               uint64_t now_ms) {
  std::string base(vexil_core::ascii::trim(base_in));
  if (base.empty()) base = "Preset";
  auto is_taken = [&](const std::string& name) {
    const std::string l = vexil_core::ascii::lower(name);
    return std::any_of(taken.begin(), taken.end(),
                       [&](const std::string& t) { return vexil_core::ascii::lower(t) == l; });
  };
  if (!is_taken(base)) return base;
  for (int n = 2; n <= 999; ++n) {
    std::string candidate = base + " " + std::to_string(n);
    if (!is_taken(candidate)) return candidate;
  }
  return base + " " + std::to_string(now_ms);
}

std::string preset_name_input(std::string_view current, std::string_view typed) {
  std::string text(current);
  text.append(typed);
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  // Keep 48 characters: count UTF-8 lead bytes.
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == kPresetNameLimit) {
      text.resize(i);
      break;
    }
    ++chars;
  }
  return text;
}

bool is_plain_look(const AnnotateState& state) {
  return !state.background && !state.watermark && state.transform.is_identity() && !state.shot3d;
}

namespace {

void set_size_group(AnnotateState& state) {
  state.output_size_tab = output::output_group_of(state.output_size);
}

}  // namespace

Effect apply_preset(AnnotateState& state, const ShotBgPreset& preset) {
  state.background = preset.bg;
  state.output_size = preset.out_size;
  state.watermark = preset.watermark;
  state.transform = preset.transform;
  state.shot3d = preset.three_d;
  state.shot_corner_radius = preset.bg ? preset.bg->canvas_radius : preset.canvas_radius;
  set_size_group(state);
  state.chosen_bg_preset = preset.id;
  state.chosen_bg_preset_name = preset.name;
  state.preset_name_open = false;
  state.default_chooser_open = false;
  state.preview_dirty = true;
  return {true, true};
}

Effect reset_plain_look(AnnotateState& state) {
  state.background.reset();
  state.output_size.reset();
  state.watermark.reset();
  state.shot3d.reset();
  state.shot_corner_radius = 0;
  state.transform = {};
  set_size_group(state);
  state.chosen_bg_preset.reset();
  state.preset_name_open = false;
  state.default_chooser_open = false;
  state.preview_dirty = true;
  return {true, true};
}

std::string preset_save_name(const AnnotateState& state, std::string_view typed) {
  std::string name(vexil_core::ascii::trim(typed));
  return name.empty() ? default_preset_name(state) : name;
}

}  // namespace vexil_ui::windows::screenshots::editor::background
