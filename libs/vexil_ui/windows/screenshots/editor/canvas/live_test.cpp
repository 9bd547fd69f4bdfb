// What the canvas shows while working: the drag's layer added to the layers composed, the typed
// text in its layer, and the handles of selected layers (none on a text being typed) round the
// box each layer has, a layer just drawn too.
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"

#include <gtest/gtest.h>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

AnnotateState fresh() {
  Shot shot;
  shot.width = 1000;
  shot.height = 500;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(1000) * 500 * 4, 0xF0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.canvas_bounds_slot = {0, 0, 1000, 500};
  s.preview_size = {1000, 500};
  return s;
}

PointerInput at(float x, float y) {
  PointerInput in;
  in.image = {x, y};
  in.window = {x * 1000, y * 500};
  return in;
}

// A stacked capture moved near another's edge snaps to it, and the guide shows where: a line
// across the whole picture; a move that snaps to nothing and other drags show none.
TEST(EditorLive, ASnappedCaptureMoveShowsItsGuide) {
  Shot shot;
  shot.width = shot.height = 100;
  shot.rect.width = shot.rect.height = 100;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(100) * 100 * 4, 0xF0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  captures::append_capture(s, shot);
  ASSERT_EQ(s.captures.size(), 2u);
  const float W = float(s.image.width), H = float(s.image.height);
  s.canvas_bounds_slot = {0, 0, W, H};
  s.preview_size = {s.image.width, s.image.height};
  EXPECT_TRUE(capture_guides(s).empty());
  const Point start{50 / W, (s.captures[1].y + 50) / H};
  captures::begin_box_drag(s, kCaptureMove, std::nullopt, 1, start);
  // 3 px right: the left edges meet again, at x 0.
  s.drag->current = {start.x + 3 / W, start.y};
  const auto guides = capture_guides(s);
  ASSERT_FALSE(guides.empty());
  EXPECT_FLOAT_EQ(guides[0].from.x, guides[0].to.x);
  EXPECT_NEAR(std::abs(guides[0].to.y - guides[0].from.y), H, 0.5f) << "across the picture";
  // 30 px right and far from every edge: no guide.
  s.drag->current = {start.x + 30 / W, start.y + 200 / H};
  EXPECT_TRUE(capture_guides(s).empty());
}

TEST(EditorLive, TheDragsLayerAndTypedTextAreComposed) {
  AnnotateState s = fresh();
  EXPECT_EQ(live_layers(s), s.doc.snapshot());  // nothing live: the document's own list
  tools::select_tool(s, Tool::rectangle, nullptr);
  press(s, at(0.1f, 0.1f));
  move(s, at(0.4f, 0.4f));
  auto live = live_layers(s);
  ASSERT_EQ(live->size(), 1u);
  EXPECT_TRUE(s.doc.layers().empty());

  ShotLayer text;
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(text.mode);
  text.layer.content_mut().text = "Old";
  s.drag.reset();
  s.doc.layers_mut() = {text};
  layers::begin_text_edit(s, 0, false);
  s.text_edit->buffer = "New";
  EXPECT_EQ(live_layers(s)->at(0).layer.content().text, "New");
  EXPECT_EQ(s.doc.layers()[0].layer.content().text, "Old");
}

TEST(EditorLive, TheTypingBoxFollowsTheText) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {text_layer_at(s.style, {0.1f, 0.2f}, 1000, 500)};
  layers::begin_text_edit(s, 0, false);
  s.text_edit->buffer = "Hi";
  const auto first = text_input_box(s);
  ASSERT_TRUE(first);
  s.text_edit->buffer = "Hi there, a longer line of words";
  const auto longer = text_input_box(s);
  ASSERT_TRUE(longer);
  // The box grows to the right from the same corner, around the text drawn.
  EXPECT_GT(longer->width, first->width * 4);
  EXPECT_NEAR(longer->x, first->x, 0.5f);
  EXPECT_NEAR(longer->y, first->y, 0.5f);
  const auto shown =
      vexil_app::shot_annotate::layer_pixel_box(live_layers(s)->at(0).layer, 1000, 500);
  EXPECT_NEAR(longer->width, shown.width, 1.0f);
  EXPECT_NEAR(longer->height, shown.height, 1.0f);
  // A line break makes it taller.
  s.text_edit->buffer += "\nand a second line";
  EXPECT_GT(text_input_box(s)->height, longer->height + 4);
}

TEST(EditorLive, TheTextPlaceholderIsInTheCurrentLanguage) {
  struct Case {
    const char* language;
    const char* placeholder;
  };
  for (const Case c : {Case{"zh-CN", "\u6587\u5b57"}, Case{"en-US", "Text"}}) {
    i18n::manager::init(c.language);
    AnnotateState s = fresh();
    s.doc.layers_mut() = {text_layer_at(s.style, {0.1f, 0.2f}, 1000, 500)};
    EXPECT_EQ(s.doc.layers()[0].layer.content().text, c.placeholder);
    layers::begin_text_edit(s, 0, false);
    s.text_edit->buffer.clear();
    EXPECT_EQ(live_layers(s)->at(0).layer.content().text, c.placeholder);
  }
  i18n::manager::init(std::nullopt);
}

TEST(EditorLive, HandlesOfSelectedLayers) {
  AnnotateState s = fresh();
  ShotLayer box;
  box.mode = OverlayMode::box;
  box.layer = OverlayLayer::for_mode(box.mode);
  ShotLayer text;
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(text.mode);
  text.layer.content_mut().text = "T";
  ShotLayer arrow;
  arrow.mode = OverlayMode::arrow;
  arrow.layer = OverlayLayer::for_mode(arrow.mode);
  arrow.layer.path_kind = vexil_app::overlay::OverlayPathKind::curved;
  arrow.layer.content_mut().points = {{0.3f, 0.3f}, {0.5f, 0.4f}, {0.6f, 0.3f}};
  s.doc.layers_mut() = {box, text, arrow};

  s.selected_layer = 0;
  EXPECT_EQ(selection_marks(s).at(0).handles.size(), 8u);
  s.selected_layer = 1;
  EXPECT_EQ(selection_marks(s).at(0).handles.size(), 4u);
  EXPECT_TRUE(selection_marks(s).at(0).knots.empty());
  s.doc.layers_mut()[1].layer.content_mut().text_tail =
      vexil_app::overlay::OverlayPoint{0.9f, 0.9f};
  EXPECT_EQ(selection_marks(s).at(0).knots.size(), 1u);  // the tail is the fifth
  layers::begin_text_edit(s, 1, false);
  EXPECT_TRUE(selection_marks(s).at(0).handles.empty());
  layers::cancel_text(s);
  s.selected_layer = 2;
  EXPECT_EQ(selection_marks(s).at(0).knots.size(), 5u);  // two ends and three knots
}

// The frame of a layer just drawn is the box the tool gave it, not the box dragged: Shift makes
// the rectangle's 200 x 25 px drag a 200 px square, shown and framed as one.
TEST(EditorLive, ADrawnLayersFrameIsTheBoxItWasDrawnWith) {
  AnnotateState s = fresh();
  tools::select_tool(s, Tool::rectangle, nullptr);
  PointerInput from = at(0.1f, 0.1f), to = at(0.3f, 0.15f);
  from.shift = to.shift = true;
  press(s, from);
  move(s, to);
  const ShotLayer shown = live_layers(s)->back();
  release(s, to);
  ASSERT_EQ(s.doc.layers().size(), 1u);
  EXPECT_EQ(s.doc.layers()[0], shown);
  const auto box = vexil_app::shot_annotate::layer_pixel_box(shown.layer, 1000, 500);
  EXPECT_NEAR(box.width, 200, 0.5f);
  EXPECT_NEAR(box.height, 200, 0.5f);
  const auto marks = selection_marks(s);
  ASSERT_EQ(marks.size(), 1u);
  // At the picture's own size a canvas px is a picture px.
  const Point corners[] = {{box.x, box.y},
                           {box.x + box.width, box.y},
                           {box.x + box.width, box.y + box.height},
                           {box.x, box.y + box.height}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(marks[0].corners[i].x, corners[i].x, 0.5f) << i;
    EXPECT_NEAR(marks[0].corners[i].y, corners[i].y, 0.5f) << i;
  }
  EXPECT_NEAR(marks[0].corners[2].y, 250, 0.5f) << "the square's, not the drag's 75";
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
