// The Background tab's operations on the editor state, without Qt: fill kinds, wallpaper packs,
// mesh presets, fit, blur, alignment, the four sliders, the output-size swap, the custom
// gradient's shape and stops. None of them is an undo step. Each says what the view does next:
// draw again, and whether the look is kept as the one the next editor opens with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vexil_app/shot_package/background_style.h"
#include "vexil_ui/windows/screenshots/editor/background/panel_state.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::background {

using vexil_app::shot_package::BackgroundAlign;
using vexil_app::shot_package::BackgroundImageFit;
using vexil_app::shot_package::BackgroundStyle;
using vexil_app::shot_package::GradientSpread;
using vexil_app::shot_package::WallpaperPack;

struct Effect {
  bool redraw = false;
  bool remember = false;  // keep the look as the opening background
  friend bool operator==(const Effect&, const Effect&) = default;
};

inline constexpr uint8_t kKindNone = 6;  // fill codes 0..5, 6 for no background

// The background a fill choice creates when there is none.
BackgroundStyle new_background();

Effect set_bg_kind(AnnotateState& state, PanelState& panel, uint8_t kind);
Effect apply_wallpaper_pack(AnnotateState& state, WallpaperPack pack);
Effect apply_mesh(AnnotateState& state, size_t index);
Effect toggle_gradients_expanded(PanelState& panel);
Effect toggle_gradient_editor(AnnotateState& state, PanelState& panel);

// One of the background's two colours (0 first, 1 second) from a swatch or the colour editor:
// the mesh preset no longer applies. The same text (ASCII case ignored) changes nothing.
Effect set_bg_color(AnnotateState& state, uint8_t which, const std::string& color);

Effect set_image_fit(AnnotateState& state, BackgroundImageFit fit);
inline constexpr std::array<float, 5> kBlurLevels{0, 0.14f, 0.34f, 0.62f, 1.0f};
Effect set_blur_level(AnnotateState& state, size_t level);
// The level whose value is nearest to the blur (ties to the lower level).
size_t blur_level_of(float blur);
Effect set_align(AnnotateState& state, BackgroundAlign align);
Effect swap_output_size(AnnotateState& state);

// The slider values: 0 padding (0..0.4), 1 card radius (0..48), 2 canvas corners (0..48),
// 3 shadow (0..1).
inline constexpr std::array<float, 4> kSliderMax{0.4f, 48, 48, 1};
float slider_value_at(uint8_t slider, float x, float left, float width);
float slider_value(const AnnotateState& state, uint8_t slider);
// A press or drag on slider `slider` at window x over a track (left, width). Draws again only
// when the value changed; never kept as the opening look (the release does that).
Effect drag_slider(AnnotateState& state, PanelState& panel, uint8_t slider, float x, float left,
                   float width);

// ---- the custom gradient ----

inline constexpr std::array<float, 8> kDirectionAngles{0, 45, 90, 135, 180, 225, 270, 315};
inline constexpr std::array<std::array<float, 2>, 9> kCentres{
    {{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 1}, {0.5f, 1}, {1, 1}}};
inline constexpr std::array<float, 4> kGradientSizes{0.42f, 0.72f, 1.0f, 1.35f};
size_t direction_of(float angle);
size_t centre_of(float cx, float cy);
size_t size_option_of(float size);

Effect set_gradient_kind(AnnotateState& state, GradientSpread spread);
Effect set_gradient_direction(AnnotateState& state, size_t direction);
Effect set_gradient_centre(AnnotateState& state, size_t position);
Effect set_gradient_size(AnnotateState& state, float size);

// min(selection, stops - 1), 0 without stops.
size_t effective_stop(const AnnotateState& state, const PanelState& panel);
Effect select_stop(PanelState& panel, size_t index);
Effect add_stop(AnnotateState& state, PanelState& panel);
Effect delete_stop(AnnotateState& state, PanelState& panel, size_t index);
Effect set_stop_color(AnnotateState& state, PanelState& panel, const std::string& color);
// Pointer x over the stop bar (left, width) as a position, in hundredths.
float stop_bar_value(float x, float left, float width);
// A press on the bar: selects a stop within 0.045, else inserts one (2..5 stops), else moves
// the selected stop.
Effect press_stop_bar(AnnotateState& state, PanelState& panel, float value);
Effect drag_stop(AnnotateState& state, PanelState& panel, float value);
// The release of a slider or stop drag: the look is kept and the chosen preset cleared.
Effect release_drag(AnnotateState& state, PanelState& panel);

}  // namespace vexil_ui::windows::screenshots::editor::background
