// The crop rectangle and the slice band under the pointer: the resize rules (Shift keeps the
// proportion, sides never under 0.02, moves stop at the edges), the handle under the pointer
// following it in a turned view, and the band's press, edges and limits.
#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"
#include "vexil_ui/windows/screenshots/editor/keys.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {
namespace crop_drag_test {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

// A 1000 x 500 shot in a 1000 x 500 canvas at the window's origin.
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

// A pointer at canvas px (the canvas is at the window's origin).
canvas::PointerInput at_view(const AnnotateState& s, float x, float y, bool shift = false) {
  canvas::PointerInput in;
  in.window = {x, y};
  in.image = canvas::view_to_image(s, in.window);
  in.shift = shift;
  return in;
}

void drag_view(AnnotateState& s, Point from, Point to, bool shift = false) {
  press(s, at_view(s, from.x, from.y, shift));
  move(s, at_view(s, (from.x + to.x) / 2, (from.y + to.y) / 2, shift));
  move(s, at_view(s, to.x, to.y, shift));
  release(s, at_view(s, to.x, to.y, shift));
}

// A small outline box at `center` (image fractions), selected.
void add_selected_box(AnnotateState& s, Point center, float size) {
  ShotLayer box;
  box.mode = OverlayMode::outline;
  box.layer = OverlayLayer::for_mode(box.mode);
  box.layer.center = {center.x, center.y};
  box.layer.size = size;
  s.doc.layers_mut().push_back(box);
  s.selected_layer = s.doc.layers().size() - 1;
}

void expect_rect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.width, want.width, 1e-4f);
  EXPECT_NEAR(got.height, want.height, 1e-4f);
}

TEST(EditorCrop, ResizeRules) {
  struct Case {
    const char* what;
    Rect at_press;
    BoxHandle handle;
    float du, dv;
    bool keep_ratio;
    Rect want;
  };
  const Case cases[] = {
      {"bottom-right corner grows freely",
       {0.2f, 0.2f, 0.4f, 0.2f},
       BoxHandle::bottom_right,
       0.1f,
       0.3f,
       false,
       {0.2f, 0.2f, 0.5f, 0.5f}},
      {"Shift on the bottom-right corner keeps 2:1",
       {0.2f, 0.2f, 0.4f, 0.2f},
       BoxHandle::bottom_right,
       0.1f,
       0.3f,
       true,
       {0.2f, 0.2f, 0.8f, 0.4f}},
      {"Shift on the top-left corner keeps 2:1 against the bottom-right",
       {0.4f, 0.4f, 0.4f, 0.2f},
       BoxHandle::top_left,
       -0.2f,
       -0.05f,
       true,
       {0.2f, 0.3f, 0.6f, 0.3f}},
      {"Shift on the top side keeps it centred across",
       {0.3f, 0.3f, 0.4f, 0.4f},
       BoxHandle::top,
       0.0f,
       -0.1f,
       true,
       {0.25f, 0.2f, 0.5f, 0.5f}},
      {"Shift on the right side keeps it centred down",
       {0.3f, 0.3f, 0.4f, 0.4f},
       BoxHandle::right,
       0.1f,
       0.0f,
       true,
       {0.3f, 0.25f, 0.5f, 0.5f}},
      {"a corner dragged past its opposite stops at 0.02",
       {0.2f, 0.2f, 0.4f, 0.4f},
       BoxHandle::top_left,
       0.6f,
       0.6f,
       false,
       {0.58f, 0.58f, 0.02f, 0.02f}},
      {"a side dragged past its opposite stops at 0.02",
       {0.2f, 0.2f, 0.4f, 0.4f},
       BoxHandle::right,
       -0.9f,
       0.0f,
       false,
       {0.2f, 0.2f, 0.02f, 0.4f}},
      {"a corner dragged off the image stops at its edges",
       {0.2f, 0.2f, 0.4f, 0.4f},
       BoxHandle::bottom_right,
       0.9f,
       0.9f,
       false,
       {0.2f, 0.2f, 0.8f, 0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect got = resize_crop(c.at_press, c.handle, c.du, c.dv, c.keep_ratio);
    expect_rect(got, c.want);
    EXPECT_GE(got.width, kMinCropSide - 1e-6f);
    EXPECT_GE(got.height, kMinCropSide - 1e-6f);
    EXPECT_LE(got.x + got.width, 1 + 1e-5f);
    EXPECT_LE(got.y + got.height, 1 + 1e-5f);
  }
  // A move past the edge stops there and keeps the size.
  expect_rect(move_crop({0.2f, 0.2f, 0.4f, 0.4f}, 0.9f, -0.5f), {0.6f, 0.0f, 0.4f, 0.4f});
}

TEST(EditorCrop, PressesStartNewRectanglesHandlesAndMoves) {
  AnnotateState s = fresh();
  s.tool = Tool::crop;
  // The first press makes the whole image the rectangle; inside it, it moves (and cannot).
  press(s, at_view(s, 500, 250));
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kCropMove);
  release(s, at_view(s, 600, 250));
  expect_rect(*s.pending_crop, {0, 0, 1, 1});

  // A press on the bottom-right corner's handle (within 14 px) resizes, with Shift in
  // proportion.
  drag_view(s, {992, 492}, {592, 392}, true);
  expect_rect(*s.pending_crop, {0, 0, 0.8f, 0.8f});
  EXPECT_FALSE(s.drag);
  EXPECT_TRUE(s.undo_stack.empty());  // marking a crop takes no undo step

  // Outside the rectangle a new one is drawn; a tiny one means the whole image again.
  drag_view(s, {850, 450}, {950, 480});
  expect_rect(*s.pending_crop, {0.85f, 0.9f, 0.1f, 0.06f});
  drag_view(s, {100, 50}, {110, 55});  // 0.01 x 0.01
  expect_rect(*s.pending_crop, {0, 0, 1, 1});
  // A new rectangle begun beyond the image's edge is kept to the image.
  s.pending_crop = Rect{0.5f, 0.5f, 0.1f, 0.1f};
  drag_view(s, {-30, -20}, {300, 200});
  expect_rect(*s.pending_crop, {0, 0, 0.3f, 0.4f});
}

TEST(EditorCrop, TheGrabbedHandleFollowsThePointerInATurnedView) {
  for (const uint16_t turn : {uint16_t(0), uint16_t(90), uint16_t(180), uint16_t(270)}) {
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "turn " << turn << " flip " << flip);
      AnnotateState s = fresh();
      s.transform.rotate = turn;
      s.transform.flip_h = flip;
      s.tool = Tool::crop;
      s.pending_crop = Rect{0.3f, 0.3f, 0.4f, 0.4f};
      const Rect before = *crop_rect_in_view(s);
      // The on-screen top-left corner, dragged 20 px left and 10 up: the rectangle's top-left
      // on screen is where the pointer let go, and the opposite corner stayed.
      drag_view(s, {before.x, before.y}, {before.x - 20, before.y - 10});
      const Rect after = *crop_rect_in_view(s);
      EXPECT_NEAR(after.x, before.x - 20, 0.5f);
      EXPECT_NEAR(after.y, before.y - 10, 0.5f);
      EXPECT_NEAR(after.x + after.width, before.x + before.width, 0.5f);
      EXPECT_NEAR(after.y + after.height, before.y + before.height, 0.5f);
    }
  }
}

TEST(EditorCrop, ATiltedPictureCropsByTheHandlesItShows) {
  AnnotateState s = fresh();
  // The card seen turned away, inside a stage: its corners are not the frame's.
  s.preview_quad = std::array<Point, 4>{Point{0.15f, 0.2f}, Point{0.7f, 0.3f}, Point{0.72f, 0.7f},
                                        Point{0.1f, 0.85f}};
  s.tool = Tool::crop;
  s.pending_crop = Rect{0, 0, 1, 1};
  const Rect before = *crop_rect_in_view(s);
  // The frame's right edge handle lies off the card; pulled 150 px in, the rectangle narrows.
  const Point right{before.x + before.width, before.y + before.height / 2};
  drag_view(s, right, {right.x - 150, right.y});
  ASSERT_TRUE(s.pending_crop);
  EXPECT_LT(s.pending_crop->width, 0.9f);
  EXPECT_NEAR(s.pending_crop->x, 0, 1e-4f);
  // Its top-left corner, also off the card, pulled down and right.
  const Rect now = *crop_rect_in_view(s);
  drag_view(s, {now.x, now.y}, {now.x + 40, now.y + 40});
  EXPECT_GT(s.pending_crop->x, 0.01f);
  EXPECT_GT(s.pending_crop->y, 0.01f);
  // A press far off the picture starts nothing.
  const Rect kept = *s.pending_crop;
  drag_view(s, {5, 5}, {60, 60});
  expect_rect(*s.pending_crop, kept);
}

TEST(EditorSlice, BandsAreMarkedMovedAndNeverUnderOnePercent) {
  AnnotateState s = fresh();
  add_selected_box(s, {0.9f, 0.9f}, 0.05f);

  // An Alt press on empty canvas drops the selection and marks rows from 0.2 to 0.5.
  canvas::PointerInput alt = at_view(s, 300, 100);
  alt.alt = true;
  press(s, alt);
  EXPECT_FALSE(s.selected_layer);
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kNewSlice);
  move(s, at_view(s, 300, 250));
  ASSERT_TRUE(slice_band_in_view(s));  // the band shows while it is drawn
  release(s, at_view(s, 300, 250));
  ASSERT_TRUE(s.slice_band);
  EXPECT_NEAR(s.slice_band->top, 0.2f, 1e-5f);
  EXPECT_NEAR(s.slice_band->bottom, 0.5f, 1e-5f);
  EXPECT_TRUE(s.undo_stack.empty());

  // Inside, it moves, keeping its height and stopping at the bottom.
  drag_view(s, {500, 200}, {500, 480});
  EXPECT_NEAR(s.slice_band->top, 0.7f, 1e-5f);
  EXPECT_NEAR(s.slice_band->bottom, 1.0f, 1e-5f);
  // Its top edge, grabbed 10 px above the band, goes down but stays 0.01 above the bottom.
  drag_view(s, {500, 340}, {500, 499});
  EXPECT_NEAR(s.slice_band->top, 0.99f, 1e-5f);
  EXPECT_NEAR(s.slice_band->bottom, 1.0f, 1e-5f);
  // Its bottom edge cannot pass the top either.
  s.slice_band = SliceBand{0.4f, 0.6f};
  drag_view(s, {500, 300}, {500, 50});
  EXPECT_NEAR(s.slice_band->top, 0.4f, 1e-5f);
  EXPECT_NEAR(s.slice_band->bottom, 0.41f, 1e-5f);

  // A press far from it drops it (a marquee starts); a band under 0.01 high is not kept.
  drag_view(s, {500, 50}, {500, 53});
  EXPECT_FALSE(s.slice_band);
  s.slice_band = SliceBand{0.4f, 0.6f};
  alt = at_view(s, 500, 50);
  alt.alt = true;
  press(s, alt);
  release(s, at_view(s, 500, 53));
  EXPECT_FALSE(s.slice_band);
  // A press on a layer drops the band too.
  s.slice_band = SliceBand{0.1f, 0.2f};
  press(s, at_view(s, 900, 450));
  EXPECT_FALSE(s.slice_band);
  EXPECT_EQ(s.drag->kind, kLayerMove);
}

TEST(EditorSlice, CtrlClickOnEmptyCanvasKeepsTheBandAndSelection) {
  AnnotateState s = fresh();
  s.slice_band = SliceBand{0.1f, 0.2f};
  add_selected_box(s, {0.05f, 0.05f}, 0.02f);
  canvas::PointerInput in = at_view(s, 500, 400);
  in.ctrl = true;
  press(s, in);
  release(s, in);
  EXPECT_FALSE(s.drag);
  EXPECT_EQ(s.selected_layer, std::optional<std::size_t>(0));
  ASSERT_TRUE(s.slice_band);
  EXPECT_EQ(*s.slice_band, (SliceBand{0.1f, 0.2f}));
}

TEST(EditorCrop, ToolChangesStartOrDropTheRectangleAndDropTheBand) {
  AnnotateState s = fresh();
  s.slice_band = SliceBand{0.1f, 0.2f};
  tools::select_tool(s, Tool::crop, nullptr);
  ASSERT_TRUE(s.pending_crop);
  expect_rect(*s.pending_crop, {0, 0, 1, 1});
  EXPECT_FALSE(s.slice_band);
  s.pending_crop = Rect{0.1f, 0.1f, 0.5f, 0.5f};
  // Again: back to select, the rectangle dropped.
  tools::select_tool(s, Tool::crop, nullptr);
  EXPECT_EQ(s.tool, Tool::select);
  EXPECT_FALSE(s.pending_crop);
  s.pending_crop = Rect{0.1f, 0.1f, 0.5f, 0.5f};
  tools::select_tool(s, Tool::rectangle, nullptr);
  EXPECT_FALSE(s.pending_crop);
}

TEST(EditorCrop, EscapeEnterAndDeleteActOnTheRectangleAndTheBand) {
  AnnotateState s = fresh();
  const auto key = [&](const char* name) {
    KeyInput in;
    in.name = name;
    return key_action(s, in).action;
  };
  s.slice_band = SliceBand{0.1f, 0.2f};
  EXPECT_EQ(key("return"), KeyAction::CommitSlice);
  EXPECT_EQ(key("delete"), KeyAction::CommitSlice);
  EXPECT_EQ(key("escape"), KeyAction::CancelSlice);
  crop::cancel_slice(s);
  EXPECT_FALSE(s.slice_band);
  EXPECT_EQ(key("escape"), KeyAction::ClearSelection);
  // With a layer selected Delete removes it, band or not.
  s.doc.layers_mut().push_back(
      {std::nullopt, OverlayLayer::for_mode(OverlayMode::box), OverlayMode::box});
  s.selected_layer = 0;
  s.slice_band = SliceBand{0.1f, 0.2f};
  EXPECT_EQ(key("delete"), KeyAction::Delete);

  tools::select_tool(s, Tool::crop, nullptr);
  EXPECT_EQ(key("return"), KeyAction::CommitCrop);
  EXPECT_EQ(key("escape"), KeyAction::CancelCrop);
  crop::cancel_crop(s);
  EXPECT_FALSE(s.pending_crop);
  EXPECT_EQ(s.tool, Tool::select);
}

}  // namespace crop_drag_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
