// The frame's layout and labels: the zoom chip, the layer list and its menu, the checkerboard,
// the copy feedback, the text editor's font size, arrow heads, the bar's buttons and the window's
// place.
#include "vexil_ui/windows/screenshots/editor/frame.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor {
namespace {

using namespace std::chrono_literals;

AnnotateState editor() {
  Shot shot;
  shot.width = 20;
  shot.height = 10;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(800, 0);
  return new_state(shot, {}, OpeningLook{}, false);
}

TEST(EditorFrame, ZoomChip) {
  struct {
    float zoom;
    Point pan;
    bool fit;
    const char* percent;
    bool accent;
  } cases[] = {{1.0005f, {0, 0}, true, "", false},
               {1, {0.6f, 0}, true, "", true},
               {1.25f, {0, 0}, false, "125%", true},
               {1.5f, {0, 0}, false, "150%", true},
               {0.5f, {0, -0.4f}, false, "50%", true}};
  for (const auto& c : cases) {
    const ZoomChip chip = zoom_chip(c.zoom, c.pan);
    EXPECT_EQ(chip.fit, c.fit) << c.zoom;
    EXPECT_EQ(chip.percent, c.percent) << c.zoom;
    EXPECT_EQ(chip.accent, c.accent) << c.zoom;
  }
}

TEST(EditorFrame, LayerListOverlaysFirstTopDown) {
  AnnotateState s = editor();
  EXPECT_FALSE(layer_panel_shown(s));
  s.captures.push_back(s.captures[0]);
  s.overlays.resize(3);
  ASSERT_TRUE(layer_panel_shown(s));
  using K = LayerEntry::Kind;
  EXPECT_EQ(
      layer_entries(s),
      (std::vector<LayerEntry>{
          {K::Overlay, 2}, {K::Overlay, 1}, {K::Overlay, 0}, {K::Capture, 1}, {K::Capture, 0}}));
  EXPECT_TRUE(overlay_add_enabled(s));
  s.overlays.resize(8);
  EXPECT_FALSE(overlay_add_enabled(s));
  // The last capture cannot be deleted; overlays always can.
  s.captures.resize(1);
  EXPECT_FALSE(layer_menu_delete_enabled(s, K::Capture));
  EXPECT_TRUE(layer_menu_delete_enabled(s, K::Overlay));
}

TEST(EditorFrame, LayerMenuStaysInItsRoom) {
  EXPECT_EQ(layer_menu_position({1000, 900}, {1432, 800}), (Point{420, 720}));
  EXPECT_EQ(layer_menu_position({2, 3}, {1432, 800}), (Point{8, 40}));
  // A window smaller than the fixed bounds keeps the menu inside it.
  EXPECT_EQ(layer_menu_position({1000, 900}, {500, 500}), (Point{344, 452}));
}

TEST(EditorFrame, Checkerboard) {
  const Checkerboard big = checkerboard(800, 600);
  EXPECT_EQ(big.square, 16);
  EXPECT_EQ(big.rows, 38);
  EXPECT_EQ(big.columns, 50);
  EXPECT_EQ(checkerboard(100, 50).square, 8);
  AnnotateState s = editor();
  EXPECT_FALSE(shows_checkerboard(s));
  s.shot_corner_radius = 0.5f;
  EXPECT_TRUE(shows_checkerboard(s));
}

TEST(EditorFrame, StatusPresetsAndCopyFeedback) {
  AnnotateState s = editor();
  EXPECT_EQ(status_key(s), "shot-annotate-working");  // no working copy yet
  s.working_pixels = std::make_shared<const std::vector<uint8_t>>(4, 0);
  EXPECT_FALSE(status_key(s));
  s.notice = "shot-overlay-limit";
  EXPECT_EQ(status_key(s), "shot-overlay-limit");
  s.notice.reset();
  // While the Save or Export chooser is open nothing is processed yet; once the command runs,
  // the line says so.
  s.saving = true;
  EXPECT_FALSE(status_key(s));
  s.busy = Busy{};
  EXPECT_EQ(status_key(s), "shot-annotate-working");
  s.saving = false;
  s.busy.reset();

  // Text being typed that wraps past the picture's bottom is cut off there: the line says so while
  // the edit runs.
  vexil_app::shot_annotate::ShotLayer text;
  text.mode = vexil_app::overlay::OverlayMode::text;
  text.layer = vexil_app::overlay::OverlayLayer::for_mode(vexil_app::overlay::OverlayMode::text);
  Shot page;
  page.width = 400;
  page.height = 200;
  page.pixels = std::make_shared<const std::vector<uint8_t>>(400 * 200 * 4, 0);
  AnnotateState typing = new_state(page, {}, OpeningLook{}, false);
  typing.working_pixels = s.working_pixels;
  typing.doc.replace_layers({text});
  typing.text_edit = TextEdit{};
  const struct {
    float top;  // fraction of the picture's height
    const char* typed;
    bool past;
  } cases[] = {{0.1f, "a", false},
               {0.85f, "a", false},
               {0.85f, "words that wrap line after line after line down past the picture", true},
               {0.97f, "a", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& layer = typing.doc.layers_mut()[0].layer;
    layer.center = {0.1f, 0.5f};
    const auto box = vexil_app::shot_annotate::layer_pixel_box(layer, 400, 200);
    layer.center.y += (c.top * 200 - box.y) / 200;  // its top edge at `top`
    layer.center.x += (8 - box.x) / 400;            // its left edge 8 px in
    typing.text_edit->buffer = c.typed;
    EXPECT_EQ(text_runs_past_bottom(typing), c.past);
    EXPECT_EQ(status_key(typing),
              c.past ? std::optional<std::string>("shot-annotate-text-past-edge") : std::nullopt);
  }
  typing.text_edit.reset();
  EXPECT_FALSE(status_key(typing));  // the edit ended

  EXPECT_EQ(presets_label(s).text, "shot-bg-preset-none");
  s.transform.flip_h = true;
  EXPECT_EQ(presets_label(s).text, "shot-bg-presets");
  // A chosen preset shows its name, never its id.
  s.chosen_bg_preset = "s1a27b01f67b";
  EXPECT_EQ(presets_label(s).text, "shot-bg-presets");
  EXPECT_TRUE(presets_label(s).is_key);
  s.chosen_bg_preset_name = "Ocean";
  EXPECT_EQ(presets_label(s).text, "Ocean");
  EXPECT_FALSE(presets_label(s).is_key);
}

TEST(EditorFrame, BarButtons) {
  AnnotateState s = editor();
  BarButtons b = bar_buttons(s);
  EXPECT_TRUE(b.pin);
  EXPECT_FALSE(b.undo);
  s.saving = true;
  push_undo(s);
  b = bar_buttons(s);
  EXPECT_FALSE(b.pin);
  EXPECT_FALSE(b.ocr);
  EXPECT_TRUE(b.undo);
  EXPECT_FALSE(b.redo);
}

TEST(EditorFrame, WindowPlace) {
  const Rect area{0, 0, 1920, 1080};
  EXPECT_EQ(editor_window_rect(area, 0), (Rect{244, 140, 1432, 800}));
  EXPECT_EQ(editor_window_rect(area, 2), (Rect{308, 204, 1432, 800}));
  // The cascade starts over before a window would leave the area at the bottom.
  EXPECT_EQ(editor_window_rect(area, 4), (Rect{372, 268, 1432, 800}));
  EXPECT_EQ(editor_window_rect(area, 5), (Rect{244, 140, 1432, 800}));
  for (std::size_t open = 0; open < 12; ++open) {
    const Rect above_bar = editor_window_rect({0, 0, 1920, 981}, open);
    EXPECT_LE(above_bar.y + above_bar.height, 981) << open;
  }
  // A small screen shrinks the window, never below 720 x 480.
  EXPECT_EQ(editor_window_rect({0, 0, 1024, 600}, 0), (Rect{0, 0, 1024, 600}));
  EXPECT_EQ(editor_window_rect({0, 0, 640, 400}, 0).width, 720);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
