// What the canvas shows while working: the drag's layer added to the layers composed, the typed
// text in its layer, and the handles of selected layers (none on a text being typed).
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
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

TEST(EditorLive, TheDragsLayerAndTypedTextAreComposed) {
  AnnotateState s = fresh();
  EXPECT_EQ(live_layers(s), s.doc.snapshot());  // nothing live: the document's own list
  tools::select_tool(s, AnnotateTool::rectangle, nullptr);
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

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
