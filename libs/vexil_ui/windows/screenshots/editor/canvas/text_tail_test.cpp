// Pulling a text bubble's tail: from an edge handle of the selected text layer (select or text
// tool) to where the pointer lets go, with one undo step; a short pull changes nothing, and a
// tail put back inside the box is removed. Also the mosaic eraser's drag.
#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"

#include <gtest/gtest.h>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {
namespace text_tail_test {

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

PointerInput at_view(const AnnotateState& s, Point p) {
  PointerInput in;
  in.window = p;
  in.image = view_to_image(s, p);
  return in;
}

void drag_view(AnnotateState& s, Point from, Point to) {
  press(s, at_view(s, from));
  move(s, at_view(s, {(from.x + to.x) / 2, (from.y + to.y) / 2}));
  move(s, at_view(s, to));
  release(s, at_view(s, to));
}

// A text layer at (0.3, 0.3), selected.
AnnotateState with_text() {
  AnnotateState s = fresh();
  s.doc.layers_mut().push_back(text_layer_at(s.style, {0.3f, 0.3f}, 1000, 500));
  s.selected_layer = 0;
  return s;
}

TEST(EditorTextTail, AnEdgeHandlePullsTheTailWithOneUndo) {
  for (const Tool tool : {Tool::select, Tool::text}) {
    SCOPED_TRACE(vexil_app::draw_tools::spec(tool).name);
    AnnotateState s = with_text();
    s.tool = tool;
    const auto handles = text_box_handles(s, 0);
    ASSERT_TRUE(handles);
    const Point bottom = (*handles)[2];
    // A pull of 3 px leaves the layer alone and takes no undo step.
    drag_view(s, bottom, {bottom.x, bottom.y + 1.5f});
    EXPECT_FALSE(s.doc.layers()[0].layer.content().text_tail);
    EXPECT_TRUE(s.undo_stack.empty());
    ASSERT_EQ(s.doc.layers().size(), 1u);  // the text tool made no new layer

    // Pulled well below the box: the tail's tip is where the pointer let go.
    drag_view(s, bottom, {bottom.x + 40, bottom.y + 120});
    const auto& tail = s.doc.layers()[0].layer.content().text_tail;
    ASSERT_TRUE(tail);
    const Point tip = view_to_image(s, {bottom.x + 40, bottom.y + 120});
    EXPECT_NEAR(tail->x, tip.x, 1e-4f);
    EXPECT_NEAR(tail->y, tip.y, 1e-4f);
    EXPECT_EQ(s.undo_stack.size(), 1u);
    EXPECT_EQ(s.selected_layer, 0u);

    // The tip grabbed and put back inside the box: the tail goes, with one more undo step.
    const Point tip_view = image_to_view(s, {tail->x, tail->y});
    const auto box_mid =
        Point{((*handles)[1].x + (*handles)[3].x) / 2, ((*handles)[0].y + (*handles)[2].y) / 2};
    drag_view(s, tip_view, box_mid);
    EXPECT_FALSE(s.doc.layers()[0].layer.content().text_tail);
    EXPECT_EQ(s.undo_stack.size(), 2u);
    undo(s);
    EXPECT_TRUE(s.doc.layers()[0].layer.content().text_tail);
  }
}

TEST(EditorTextTail, APressOnTheTextItselfMovesIt) {
  AnnotateState s = with_text();
  const auto k = *text_box_handles(s, 0);
  const Point centre{(k[1].x + k[3].x) / 2, (k[0].y + k[2].y) / 2};
  ASSERT_LT(k[2].y - k[0].y, 2 * kTextHandleReach);  // small enough to be all handle reach
  press(s, at_view(s, centre));
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kLayerMove);
  release(s, at_view(s, centre));
  // On the edge itself the handle wins.
  press(s, at_view(s, {k[2].x, k[2].y - 1}));
  EXPECT_EQ(s.drag->kind, kTextTail);
}

TEST(EditorTextTail, TheTipFollowsThePointerWhilePulledAndIsKeptOnTheEditingBounds) {
  AnnotateState s = with_text();
  const Point right = (*text_box_handles(s, 0))[1];
  press(s, at_view(s, right));
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kTextTail);
  move(s, at_view(s, {right.x + 200, right.y + 100}));
  const auto marks = selection_marks(s);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].handles.size(), 4u);
  ASSERT_EQ(marks[0].knots.size(), 1u);  // the tail's tip, at the pointer
  EXPECT_NEAR(marks[0].knots[0].x, right.x + 200, 0.5f);
  EXPECT_NEAR(marks[0].knots[0].y, right.y + 100, 0.5f);
  // Far beyond the picture the tip stays within -1.5..2.5.
  set_text_tail(s, 0, {9.0f, -7.0f});
  const auto& tail = s.doc.layers()[0].layer.content().text_tail;
  ASSERT_TRUE(tail);
  EXPECT_FLOAT_EQ(tail->x, 2.5f);
  EXPECT_FLOAT_EQ(tail->y, -1.5f);
}

ShotLayer mosaic(float x0, float y0, float x1, float y1) {
  ShotLayer l;
  l.mode = OverlayMode::mosaic;
  l.layer = OverlayLayer::for_mode(OverlayMode::mosaic);
  vexil_app::shot_annotate::apply_drag_geometry(l.layer, OverlayMode::mosaic, {x0, y0}, {x1, y1},
                                                1000, 500);
  return l;
}

TEST(EditorMosaicErase, ADragCutsItsRectangleOutOfMosaicAreas) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {mosaic(0.2f, 0.2f, 0.8f, 0.6f), mosaic(0.1f, 0.8f, 0.3f, 0.9f)};
  s.selected_layer = 1;
  s.tool = Tool::mosaic;
  s.mosaic_erase = true;

  // Away from every mosaic: nothing changes, no undo step.
  drag_view(s, {850, 20}, {950, 60});
  EXPECT_EQ(s.doc.layers().size(), 2u);
  EXPECT_TRUE(s.undo_stack.empty());

  // A strip down the middle of the first: its left and right parts stay, one undo step, and
  // no mosaic is drawn meanwhile.
  press(s, at_view(s, {450, 50}));
  move(s, at_view(s, {550, 450}));
  EXPECT_EQ(live_layers(s)->size(), 2u);
  ASSERT_TRUE(mosaic_erase_box(s));
  EXPECT_NEAR(mosaic_erase_box(s)->width, 100, 1);
  release(s, at_view(s, {550, 450}));
  ASSERT_EQ(s.doc.layers().size(), 3u);
  for (const auto& l : s.doc.layers()) EXPECT_EQ(l.mode, OverlayMode::mosaic);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_FALSE(s.selected_layer);
  // A flat sweep along the second one clears a bar of it.
  drag_view(s, {50, 425}, {200, 427});
  EXPECT_EQ(s.undo_stack.size(), 2u);
  undo(s);
  undo(s);
  EXPECT_EQ(s.doc.layers().size(), 2u);

  // Without the eraser the same drag draws a mosaic.
  s.mosaic_erase = false;
  drag_view(s, {450, 50}, {550, 450});
  EXPECT_EQ(s.doc.layers().size(), 3u);
  EXPECT_EQ(s.doc.layers().back().mode, OverlayMode::mosaic);
}

// Off any text line the eraser clears the bar a mosaic swipe of the same stroke would cover:
// four stroke widths high, at least 8 px.
TEST(EditorMosaicErase, AFlatSweepClearsTheBarTheStrokeSets) {
  AnnotateState s = fresh();
  s.tool = Tool::mosaic;
  struct Case {
    float stroke;
    float bar_px;  // image px
  };
  std::vector<float> scale;  // view px per image px, from each case
  for (const Case c : {Case{1, 8}, Case{5, 20}, Case{12, 48}}) {
    SCOPED_TRACE(c.stroke);
    s.style.stroke_px = c.stroke;
    s.mosaic_erase = true;
    press(s, at_view(s, {300, 250}));
    move(s, at_view(s, {600, 252}));
    ASSERT_TRUE(mosaic_erase_box(s));
    const float erased = mosaic_erase_box(s)->height;
    release(s, at_view(s, {600, 252}));
    s.mosaic_erase = false;
    press(s, at_view(s, {300, 250}));
    move(s, at_view(s, {600, 252}));
    ASSERT_TRUE(live_layers(s) && !live_layers(s)->empty());
    const auto drawn =
        vexil_app::shot_annotate::layer_pixel_box(live_layers(s)->back().layer, 1000, 500);
    release(s, at_view(s, {600, 252}));
    EXPECT_NEAR(drawn.height, c.bar_px, 1);
    scale.push_back(erased / c.bar_px);
  }
  EXPECT_NEAR(scale[1], scale[0], 0.05f * scale[0]);
  EXPECT_NEAR(scale[2], scale[0], 0.05f * scale[0]);
}

}  // namespace text_tail_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
