#include "vexil_ui/windows/screenshots/editor/background/ops.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "vexil_app/shot_background/compose.h"
#include "vexil_app/shot_background/mesh.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"

namespace vexil_ui::windows::screenshots::editor::background {

using vexil_app::shot_package::BackgroundFill;
using vexil_app::shot_package::CustomGradient;

namespace {

constexpr Effect kNothing{};
constexpr Effect kRedraw{true, false};

// Every change of the look: the chosen preset no longer describes it, the preview is stale and
// the next editor opens with it.
Effect changed(AnnotateState& state) {
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  return {true, true};
}

CustomGradient& ensure_gradient(BackgroundStyle& bg) {
  if (!bg.custom_gradient) bg.custom_gradient = CustomGradient::from_pair(bg.color, bg.color2);
  return *bg.custom_gradient;
}

// After any change of the stops or shape: the two colours follow the ends, no mesh preset.
Effect gradient_changed(AnnotateState& state) {
  auto& bg = *state.background;
  std::tie(bg.color, bg.color2) = bg.custom_gradient->sync_ends();
  bg.gradient_id.reset();
  return changed(state);
}

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

BackgroundStyle new_background() {
  BackgroundStyle bg;
  bg.color = "#1C1C1E";
  bg.color2 = "#3A2A6A";
  bg.radius = 12;
  bg.canvas_radius = 0;
  bg.shadow = 0.4f;
  bg.padding = 0.05f;
  return bg;
}

Effect set_bg_kind(AnnotateState& state, PanelState&, uint8_t kind) {
  if (kind >= kKindNone) {
    if (state.background) state.shot_corner_radius = state.background->canvas_radius;
    state.background.reset();
    return changed(state);
  }
  const auto fill = static_cast<BackgroundFill>(kind);
  const bool created = !state.background;
  if (created) {
    state.background = new_background();
    if (fill == BackgroundFill::Gradient)
      vexil_app::shot_background::apply_mesh_preset(*state.background, 0);
  }
  BackgroundStyle& bg = *state.background;
  bg.fill = fill;
  if (created && state.shot_corner_radius > 0 && bg.canvas_radius <= 0)
    bg.canvas_radius = state.shot_corner_radius;
  if (fill == BackgroundFill::Gradient && !bg.gradient_id)
    vexil_app::shot_background::apply_mesh_preset(bg, 0);
  if (fill == BackgroundFill::Wallpaper && !bg.wallpaper_key && !bg.wallpaper_random) {
    const WallpaperPack pack = bg.wallpaper_pack;
    apply_wallpaper_pack(state, pack);
  }
  return changed(state);
}

Effect apply_wallpaper_pack(AnnotateState& state, WallpaperPack pack) {
  if (!state.background) return kNothing;
  struct Values {
    const char* color;
    const char* color2;
    const char* key;
    bool random;
  };
  static constexpr Values values[] = {
      {"#0B1026", "#6C5CE7", "0", false}, {"#1B3A4B", "#F4A261", nullptr, true},
      {"#C6FFDD", "#FBD786", "0", false}, {"#FF6B6B", "#556270", "0", false},
      {"#FF6B6B", "#556270", "0", false}, {"#0F2027", "#2C5364", nullptr, false}};
  const Values& v = values[std::min<size_t>(static_cast<size_t>(pack), 5)];
  BackgroundStyle& bg = *state.background;
  bg.fill = BackgroundFill::Wallpaper;
  bg.wallpaper_pack = pack;
  bg.color = v.color;
  bg.color2 = v.color2;
  bg.wallpaper_key = v.key ? std::optional<std::string>(v.key) : std::nullopt;
  bg.wallpaper_random = v.random;
  return changed(state);
}

Effect apply_mesh(AnnotateState& state, size_t index) {
  if (!state.background) return kNothing;
  vexil_app::shot_background::apply_mesh_preset(*state.background, index);
  return changed(state);
}

Effect toggle_gradients_expanded(PanelState& panel) {
  panel.gradients_expanded = !panel.gradients_expanded;
  return kRedraw;
}

Effect toggle_gradient_editor(AnnotateState& state, PanelState& panel) {
  const bool opening = !panel.gradient_editor_open;
  panel.gradient_editor_open = opening;
  if (opening && state.background) ensure_gradient(*state.background);
  return kRedraw;
}

Effect set_bg_color(AnnotateState& state, uint8_t which, const std::string& color) {
  if (!state.background) return kNothing;
  std::string& target = which == 0 ? state.background->color : state.background->color2;
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  if (std::ranges::equal(target, color, {}, lower, lower)) return kNothing;
  target = color;
  state.background->gradient_id.reset();
  return changed(state);
}

Effect set_image_fit(AnnotateState& state, BackgroundImageFit fit) {
  if (!state.background) return kNothing;
  state.background->image_fit = fit;
  return changed(state);
}

Effect set_blur_level(AnnotateState& state, size_t level) {
  if (!state.background) return kNothing;
  state.background->blur = kBlurLevels[std::min<size_t>(level, kBlurLevels.size() - 1)];
  return changed(state);
}

size_t blur_level_of(float blur) {
  blur = std::clamp(finite(blur), 0.0f, 1.0f);
  size_t best = 0;
  for (size_t i = 1; i < kBlurLevels.size(); ++i)
    if (std::abs(kBlurLevels[i] - blur) < std::abs(kBlurLevels[best] - blur)) best = i;
  return best;
}

Effect set_align(AnnotateState& state, BackgroundAlign align) {
  if (!state.background) return kNothing;
  state.background->align = align;
  return changed(state);
}

Effect swap_output_size(AnnotateState& state) {
  if (!state.output_size) return kNothing;
  std::swap((*state.output_size)[0], (*state.output_size)[1]);
  state.output_size_tab = output::output_group_of(state.output_size);
  return changed(state);
}

float slider_value_at(uint8_t slider, float x, float left, float width) {
  const float t = std::clamp((x - left) / std::max(width, 1.0f), 0.0f, 1.0f);
  float v = 0;
  switch (slider) {
    case 0:
      v = std::round(t * 0.4f * 100) / 100;
      break;
    case 1:
    case 2:
      v = std::round(t * 48);
      break;
    default:
      v = std::round(t * 100) / 100;
      break;
  }
  return std::clamp(v, 0.0f, kSliderMax[std::min<size_t>(slider, 3)]);
}

float slider_value(const AnnotateState& state, uint8_t slider) {
  if (!state.background) return slider == 2 ? state.shot_corner_radius : 0.0f;
  const BackgroundStyle& bg = *state.background;
  switch (slider) {
    case 0:
      return bg.padding;
    case 1:
      return bg.radius;
    case 2:
      return bg.canvas_radius;
    default:
      return bg.shadow;
  }
}

Effect drag_slider(AnnotateState& state, PanelState& panel, uint8_t slider, float x, float left,
                   float width) {
  if (slider > 3) return kNothing;
  panel.active_slider = slider;
  const float v = slider_value_at(slider, x, left, width);
  float* target = nullptr;
  if (!state.background) {
    if (slider != 2) return kNothing;
    target = &state.shot_corner_radius;
  } else {
    BackgroundStyle& bg = *state.background;
    target = slider == 0   ? &bg.padding
             : slider == 1 ? &bg.radius
             : slider == 2 ? &bg.canvas_radius
                           : &bg.shadow;
  }
  if (std::abs(*target - v) <= 1.1920929e-7f) return kNothing;
  *target = v;
  state.preview_dirty = true;
  return kRedraw;
}

size_t direction_of(float angle) {
  angle = finite(angle);
  size_t best = 0;
  float best_d = 1e9f;
  for (size_t i = 0; i < kDirectionAngles.size(); ++i) {
    float m = std::fmod(angle - kDirectionAngles[i], 360.0f);
    if (m < 0) m += 360;
    const float d = std::min(m, 360 - m);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

size_t centre_of(float cx, float cy) {
  size_t best = 0;
  float best_d = 1e9f;
  for (size_t i = 0; i < kCentres.size(); ++i) {
    const float d = std::hypot(finite(cx) - kCentres[i][0], finite(cy) - kCentres[i][1]);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

size_t size_option_of(float size) {
  size_t best = 0;
  for (size_t i = 1; i < kGradientSizes.size(); ++i)
    if (std::abs(kGradientSizes[i] - finite(size)) < std::abs(kGradientSizes[best] - finite(size)))
      best = i;
  return best;
}

Effect set_gradient_kind(AnnotateState& state, GradientSpread spread) {
  if (!state.background) return kNothing;
  ensure_gradient(*state.background).spread = spread;
  return gradient_changed(state);
}

Effect set_gradient_direction(AnnotateState& state, size_t direction) {
  if (!state.background) return kNothing;
  ensure_gradient(*state.background).angle = kDirectionAngles[std::min<size_t>(direction, 7)];
  return gradient_changed(state);
}

Effect set_gradient_centre(AnnotateState& state, size_t position) {
  if (!state.background) return kNothing;
  auto& g = ensure_gradient(*state.background);
  const auto& c = kCentres[std::min<size_t>(position, 8)];
  g.cx = c[0];
  g.cy = c[1];
  return gradient_changed(state);
}

Effect set_gradient_size(AnnotateState& state, float size) {
  if (!state.background) return kNothing;
  ensure_gradient(*state.background).size = size;
  return gradient_changed(state);
}

size_t effective_stop(const AnnotateState& state, const PanelState& panel) {
  if (!state.background || !state.background->custom_gradient) return 0;
  const size_t n = state.background->custom_gradient->stops.size();
  return n == 0 ? 0 : std::min<size_t>(panel.gradient_stop_sel, n - 1);
}

Effect select_stop(PanelState& panel, size_t index) {
  panel.gradient_stop_sel = static_cast<uint32_t>(index);
  return kRedraw;
}

Effect add_stop(AnnotateState& state, PanelState& panel) {
  if (!state.background) {
    panel.gradient_stop_sel = 0;
    return kRedraw;
  }
  panel.gradient_stop_sel = static_cast<uint32_t>(ensure_gradient(*state.background).add_stop());
  return gradient_changed(state);
}

Effect delete_stop(AnnotateState& state, PanelState& panel, size_t index) {
  if (!state.background) return kNothing;
  auto& stops = ensure_gradient(*state.background).stops;
  if (stops.size() >= 3 && index < stops.size())
    stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(index));
  const Effect effect = gradient_changed(state);
  if (!stops.empty())
    panel.gradient_stop_sel =
        std::min<uint32_t>(panel.gradient_stop_sel, static_cast<uint32_t>(stops.size() - 1));
  return effect;
}

Effect set_stop_color(AnnotateState& state, PanelState& panel, const std::string& color) {
  if (!state.background) return kNothing;
  auto& g = ensure_gradient(*state.background);
  const size_t i = effective_stop(state, panel);
  if (i < g.stops.size()) g.stops[i].color = color;
  return gradient_changed(state);
}

float stop_bar_value(float x, float left, float width) {
  const float t = std::clamp((x - left) / std::max(width, 1.0f), 0.0f, 1.0f);
  return std::round(t * 100) / 100;
}

Effect press_stop_bar(AnnotateState& state, PanelState& panel, float v) {
  if (state.background && state.background->custom_gradient &&
      !state.background->custom_gradient->stops.empty()) {
    auto& g = *state.background->custom_gradient;
    size_t nearest = 0;
    for (size_t i = 1; i < g.stops.size(); ++i)
      if (std::abs(g.stops[i].at - v) < std::abs(g.stops[nearest].at - v)) nearest = i;
    if (std::abs(g.stops[nearest].at - v) <= 0.045f) {
      panel.gradient_stop_sel = static_cast<uint32_t>(nearest);
      return kRedraw;
    }
    if (g.stops.size() >= 2 && g.stops.size() <= 5) {
      const size_t added = g.insert_stop_at(v);
      const Effect effect = gradient_changed(state);
      panel.gradient_stop_sel = static_cast<uint32_t>(added);
      return effect;
    }
  }
  return drag_stop(state, panel, v);
}

Effect drag_stop(AnnotateState& state, PanelState& panel, float v) {
  if (!state.background) return kNothing;
  auto& g = ensure_gradient(*state.background);
  if (panel.gradient_stop_sel < g.stops.size()) g.stops[panel.gradient_stop_sel].at = v;
  auto& bg = *state.background;
  std::tie(bg.color, bg.color2) = g.sync_ends();
  bg.gradient_id.reset();
  state.preview_dirty = true;
  return kRedraw;
}

Effect release_drag(AnnotateState& state, PanelState& panel) {
  panel.active_slider.reset();
  state.chosen_bg_preset.reset();
  return {false, true};
}

}  // namespace vexil_ui::windows::screenshots::editor::background
