// The Background tab's operations on the editor state.
#include "vexil_ui/windows/screenshots/editor/background/ops.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::background {
namespace {

using vexil_app::shot_package::BackgroundFill;
using vexil_app::shot_package::GradientStop;

constexpr uint8_t kSolid = 0, kGradient = 1, kTransparent = 4;

TEST(BackgroundOps, NoneThenColorRestoresTheKeptRadius) {
  AnnotateState state;
  PanelState panel;
  state.chosen_bg_preset = "s1";
  EXPECT_EQ(set_bg_kind(state, panel, kSolid), (Effect{true, true}));
  EXPECT_FALSE(state.chosen_bg_preset);
  EXPECT_TRUE(state.preview_dirty);
  state.background->canvas_radius = 9;
  set_bg_kind(state, panel, kKindNone);
  EXPECT_FALSE(state.background);
  EXPECT_EQ(state.shot_corner_radius, 9);
  // None again keeps the radius.
  set_bg_kind(state, panel, kKindNone);
  EXPECT_EQ(state.shot_corner_radius, 9);
  set_bg_kind(state, panel, kSolid);
  ASSERT_TRUE(state.background);
  EXPECT_EQ(state.background->fill, BackgroundFill::Solid);
  EXPECT_EQ(state.background->canvas_radius, 9);
  EXPECT_EQ(state.background->padding, 0.05f);
  EXPECT_EQ(state.background->shadow, 0.4f);
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST(BackgroundOps, GradientAndOtherKinds) {
  AnnotateState state;
  PanelState panel;
  set_bg_kind(state, panel, kGradient);
  EXPECT_EQ(state.background->gradient_id, 0);
  EXPECT_EQ(state.background->color, "#FF4D6D");
  EXPECT_EQ(state.background->color2, "#1D2B6B");
  apply_mesh(state, 7);
  set_bg_kind(state, panel, kSolid);
  EXPECT_EQ(state.background->gradient_id, 7);
  set_bg_kind(state, panel, kGradient);
  EXPECT_EQ(state.background->gradient_id, 7);  // not reset to preset 0
  state.background->wallpaper = "/tmp/x.png";
  set_bg_kind(state, panel, kTransparent);
  EXPECT_EQ(state.background->wallpaper, "/tmp/x.png");

  apply_wallpaper_pack(state, WallpaperPack::Macos);
  EXPECT_FALSE(state.background->wallpaper_key);
  EXPECT_TRUE(state.background->wallpaper_random);
  EXPECT_EQ(state.background->gradient_id, 7);
  apply_wallpaper_pack(state, WallpaperPack::Sunset);
  EXPECT_EQ(state.background->wallpaper_key, "0");

  AnnotateState empty;
  EXPECT_EQ(apply_mesh(empty, 3), Effect{});
  EXPECT_EQ(apply_wallpaper_pack(empty, WallpaperPack::Star), Effect{});
  EXPECT_TRUE(empty.undo_stack.empty());
}

TEST(BackgroundOps, AdvancedOpensWithAGradientOfTheColours) {
  AnnotateState state;
  PanelState panel;
  set_bg_kind(state, panel, kGradient);
  toggle_gradient_editor(state, panel);
  ASSERT_TRUE(state.background->custom_gradient);
  EXPECT_EQ(state.background->custom_gradient->stops[0].color, "#FF4D6D");
  state.background->custom_gradient->angle = 90;
  toggle_gradient_editor(state, panel);
  toggle_gradient_editor(state, panel);
  EXPECT_EQ(state.background->custom_gradient->angle, 90);
}

TEST(BackgroundOps, BlurLevelsAlignmentAndSwap) {
  for (auto [blur, level] : {std::pair{0.2f, 1u}, {0.5f, 3u}, {0.9f, 4u}, {2.0f, 4u}, {-1.0f, 0u}})
    EXPECT_EQ(blur_level_of(blur), level) << blur;
  AnnotateState state;
  PanelState panel;
  EXPECT_EQ(set_blur_level(state, 2), Effect{});
  set_bg_kind(state, panel, kSolid);
  set_blur_level(state, 2);
  EXPECT_EQ(state.background->blur, 0.34f);
  set_align(state, BackgroundAlign::BottomRight);
  EXPECT_EQ(state.background->align, BackgroundAlign::BottomRight);

  EXPECT_EQ(swap_output_size(state), Effect{});
  state.output_size = vexil_app::shot_package::OutSize{1920, 1080};
  state.output_size_tab = 3;
  swap_output_size(state);
  EXPECT_EQ(state.output_size, (vexil_app::shot_package::OutSize{1080, 1920}));
  EXPECT_EQ(state.output_size_tab, 0);
  state.output_size = vexil_app::shot_package::OutSize{1000, 1200};
  state.output_size_tab = 2;
  swap_output_size(state);
  EXPECT_EQ(state.output_size_tab, 0);
}

TEST(BackgroundOps, Sliders) {
  EXPECT_FLOAT_EQ(slider_value_at(0, 150, 100, 200), 0.1f);
  EXPECT_FLOAT_EQ(slider_value_at(1, 150, 100, 200), 12);
  EXPECT_FLOAT_EQ(slider_value_at(3, 150, 100, 200), 0.25f);
  EXPECT_FLOAT_EQ(slider_value_at(0, 10, 100, 200), 0);
  EXPECT_FLOAT_EQ(slider_value_at(2, 900, 100, 200), 48);

  AnnotateState state;
  PanelState panel;
  // Without a background only the corners slider acts.
  EXPECT_EQ(drag_slider(state, panel, 0, 150, 100, 200), Effect{});
  EXPECT_EQ(drag_slider(state, panel, 2, 150, 100, 200), (Effect{true, false}));
  EXPECT_EQ(state.shot_corner_radius, 12);
  set_bg_kind(state, panel, kSolid);
  EXPECT_EQ(state.background->canvas_radius, 12);
  state.chosen_bg_preset = "s1";
  EXPECT_EQ(drag_slider(state, panel, 0, 150, 100, 200), (Effect{true, false}));
  EXPECT_EQ(drag_slider(state, panel, 0, 150, 100, 200), Effect{});  // same value: no redraw
  EXPECT_FLOAT_EQ(state.background->padding, 0.1f);
  EXPECT_TRUE(state.chosen_bg_preset);
  EXPECT_EQ(release_drag(state, panel), (Effect{false, true}));
  EXPECT_FALSE(state.chosen_bg_preset);
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST(BackgroundOps, GradientShapeNames) {
  EXPECT_EQ(direction_of(22.5f), 0u);  // Up
  EXPECT_EQ(direction_of(-45), 7u);    // Up Left
  EXPECT_EQ(direction_of(725), 0u);
  EXPECT_EQ(centre_of(0.25f, 0.25f), 0u);  // top left
  EXPECT_EQ(centre_of(0.9f, 0.6f), 5u);
  EXPECT_EQ(size_option_of(0.57f), 0u);
  EXPECT_EQ(size_option_of(5), 3u);

  AnnotateState state;
  PanelState panel;
  EXPECT_EQ(set_gradient_direction(state, 2), Effect{});
  set_bg_kind(state, panel, kGradient);
  set_gradient_direction(state, 2);
  EXPECT_EQ(state.background->custom_gradient->angle, 90);
  EXPECT_FALSE(state.background->gradient_id);
  set_gradient_kind(state, GradientSpread::Radial);
  set_gradient_centre(state, 8);
  set_gradient_kind(state, GradientSpread::Linear);
  EXPECT_EQ(state.background->custom_gradient->angle, 90);
  EXPECT_EQ(state.background->custom_gradient->cx, 1);
}

TEST(BackgroundOps, StopBar) {
  AnnotateState state;
  PanelState panel;
  set_bg_kind(state, panel, kGradient);
  auto& bg = *state.background;
  bg.custom_gradient = vexil_app::shot_package::CustomGradient::from_pair("#000000", "#FFFFFF");
  EXPECT_FLOAT_EQ(stop_bar_value(150, 100, 200), 0.25f);
  // Within 0.045 of a stop: selected, nothing moves.
  press_stop_bar(state, panel, 0.96f);
  EXPECT_EQ(panel.gradient_stop_sel, 1u);
  EXPECT_EQ(bg.custom_gradient->stops.size(), 2u);
  // Further away: a stop is inserted there and selected.
  press_stop_bar(state, panel, 0.5f);
  ASSERT_EQ(bg.custom_gradient->stops.size(), 3u);
  EXPECT_EQ(panel.gradient_stop_sel, 2u);
  EXPECT_EQ(bg.custom_gradient->stops[2], (GradientStop{"#808080", 0.5f}));
  EXPECT_FALSE(bg.gradient_id);
  while (bg.custom_gradient->stops.size() < 6) add_stop(state, panel);
  panel.gradient_stop_sel = 0;
  press_stop_bar(state, panel, 0.3f);  // full: the selected stop moves
  EXPECT_EQ(bg.custom_gradient->stops.size(), 6u);
  EXPECT_FLOAT_EQ(bg.custom_gradient->stops[0].at, 0.3f);
  // One stop: it moves.
  bg.custom_gradient->stops = {{"#123456", 0.1f}};
  press_stop_bar(state, panel, 0.7f);
  EXPECT_FLOAT_EQ(bg.custom_gradient->stops[0].at, 0.7f);
  EXPECT_EQ(bg.color, "#123456");
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST(BackgroundOps, DeleteKeepsTwoStopsAndTheSelectionInRange) {
  AnnotateState state;
  PanelState panel;
  set_bg_kind(state, panel, kGradient);
  state.background->custom_gradient =
      vexil_app::shot_package::CustomGradient::from_pair("#000000", "#FFFFFF");
  add_stop(state, panel);
  EXPECT_EQ(panel.gradient_stop_sel, 2u);
  delete_stop(state, panel, 2);
  EXPECT_EQ(state.background->custom_gradient->stops.size(), 2u);
  EXPECT_EQ(panel.gradient_stop_sel, 1u);
  delete_stop(state, panel, 0);
  EXPECT_EQ(state.background->custom_gradient->stops.size(), 2u);
  set_stop_color(state, panel, "#FF0000");
  EXPECT_EQ(state.background->color2, "#FF0000");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::background
