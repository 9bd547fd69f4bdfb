// Stacked captures: the limits that refuse an append, the gap at 1x and 2x, removing a capture
// with its layers, rotation wrap, handle anchors and the drag commit.
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::captures {
namespace {

Shot solid(uint32_t w, uint32_t h, double points_w = 0) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.rect.width = points_w > 0 ? points_w : w;
  shot.rect.height = points_w > 0 ? h * points_w / w : h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 200);
  return shot;
}

AnnotateState editor(uint32_t w = 400, uint32_t h = 300, double points_w = 0) {
  return new_state(solid(w, h, points_w), {}, OpeningLook{}, false);
}

TEST(StackedCaptures, TheThirteenthIsRefusedAndAddCaptureRefusesBeforeHiding) {
  AnnotateState s = editor(40, 30);
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(append_capture(s, solid(40, 30)).refresh) << i;
  ASSERT_EQ(s.captures.size(), 12u);
  const auto undo_before = s.undo_stack.size();
  const Effects add = add_capture(s);
  EXPECT_FALSE(add.start_append);
  EXPECT_EQ(s.notice, "shot-add-capture-limit");
  EXPECT_EQ(s.notice_n, 12u);
  s.notice.reset();
  append_capture(s, solid(40, 30));
  EXPECT_EQ(s.notice, "shot-add-capture-limit");
  EXPECT_EQ(s.notice_n, 12u);
  EXPECT_EQ(s.captures.size(), 12u);
  EXPECT_EQ(s.undo_stack.size(), undo_before);

  AnnotateState fresh = editor();
  EXPECT_TRUE(add_capture(fresh).start_append);
  fresh.saving = true;
  EXPECT_FALSE(add_capture(fresh).start_append);
}

TEST(StackedCaptures, ACanvasTallerThan16384IsRefusedWithTheUndoStackUnchanged) {
  AnnotateState s = editor(20, 10000);
  const auto undo_before = s.undo_stack.size();
  // 10000 + 16 + 6369 = 16385.
  append_capture(s, solid(20, 6369));
  EXPECT_EQ(s.notice, "shot-add-capture-too-tall");
  EXPECT_EQ(s.undo_stack.size(), undo_before);
  EXPECT_EQ(s.image.height, 10000u);
  append_capture(s, solid(20, 6368));
  EXPECT_FALSE(s.notice);
  EXPECT_EQ(s.image.height, 16384u);
  EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
  EXPECT_EQ(s.selected_capture, 1u);
}

TEST(StackedCaptures, TheGapIs16PointsAtTheShotsPixelScale) {
  AnnotateState one_x = editor(400, 300);
  append_capture(one_x, solid(400, 100));
  EXPECT_FLOAT_EQ(one_x.captures[1].y, 316);
  AnnotateState two_x = editor(800, 600, 400);
  append_capture(two_x, solid(800, 100, 400));
  EXPECT_FLOAT_EQ(two_x.captures[1].y, 632);
  EXPECT_EQ(two_x.image.height, 732u);
}

TEST(StackedCaptures, AOnePixelCaptureIsAFailedShot) {
  AnnotateState s = editor();
  for (const Shot& thin : {solid(1, 50), solid(50, 1)}) {
    s.notice.reset();
    append_capture(s, thin);
    EXPECT_EQ(s.notice, "shot-failed");
    EXPECT_EQ(s.captures.size(), 1u);
  }
}

TEST(StackedCaptures, TrimmingCutsTransparentBordersAndKeepsThePixelScale) {
  // 40 x 30 px shot at 2 px per point, content at x 4..35, y 2..25 on transparent pixels.
  Shot shot = solid(40, 30, 5);
  shot.rect = {100, 50, 20, 15};
  auto px = std::make_shared<std::vector<uint8_t>>(size_t(40) * 30 * 4, 0);
  for (uint32_t y = 2; y < 26; ++y)
    for (uint32_t x = 4; x < 36; ++x)
      (*px)[(y * 40 + x) * 4 + 0] = (*px)[(y * 40 + x) * 4 + 3] = 255;
  shot.pixels = px;
  const Shot cut = trimmed_capture(shot);
  EXPECT_EQ(cut.width, 32u);
  EXPECT_EQ(cut.height, 24u);
  EXPECT_DOUBLE_EQ(cut.rect.width, 16);
  EXPECT_DOUBLE_EQ(cut.rect.height, 12);
  EXPECT_DOUBLE_EQ(cut.rect.x, 0);
  EXPECT_DOUBLE_EQ(cut.rect.y, 0);
  EXPECT_EQ((*cut.pixels)[0], 255);
  // Content smaller than 8 x 8, or under a tenth of the shot, is left with its border.
  for (uint32_t y = 2; y < 26; ++y)
    for (uint32_t x = 4; x < 36; ++x)
      if (x >= 10 || y >= 8) (*px)[(y * 40 + x) * 4 + 0] = (*px)[(y * 40 + x) * 4 + 3] = 0;
  EXPECT_EQ(trimmed_capture(shot).width, 40u);
}

TEST(StackedCaptures, RemovingTakesTheLayersOnTheCaptureAndNeverTheLastCapture) {
  AnnotateState s = editor(100, 100);
  EXPECT_FALSE(remove_capture(s, 0));
  append_capture(s, solid(100, 100));  // canvas 100 x 216, second capture at y 116
  ASSERT_EQ(s.captures.size(), 2u);
  vexil_app::shot_annotate::LayerList layers(2);
  layers[0].layer.center = {0.5f, 50.0f / 216};
  layers[1].layer.center = {0.5f, 160.0f / 216};
  s.doc.replace_layers(layers);
  const auto undo_before = s.undo_stack.size();
  ASSERT_TRUE(remove_capture(s, 1));
  EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
  ASSERT_EQ(s.doc.layers().size(), 1u);
  EXPECT_EQ(s.captures.size(), 1u);
  EXPECT_EQ(s.image.height, 100u);
  EXPECT_FALSE(remove_capture(s, 0));
  EXPECT_FALSE(remove_capture(s, 7));
}

TEST(StackedCaptures, RotationDragsWrapIntoPlusMinus180) {
  AnnotateState s = editor(100, 100);
  append_capture(s, solid(100, 100));
  s.captures[0].rotation = 170;
  // Centre (50, 50) of a 100 x 216 canvas: from straight right to 30 degrees further clockwise.
  const float W = 100, H = 216;
  begin_box_drag(s, kCaptureRotate, std::nullopt, 0, {100 / W, 50 / H});
  const float a = 30 * 3.14159265f / 180;
  s.drag->current = {(50 + 50 * std::cos(a)) / W, (50 + 50 * std::sin(a)) / H};
  EXPECT_NEAR(captures_with_drag(s).captures[0].rotation, -160, 0.01);
  const auto undo_before = s.undo_stack.size();
  EXPECT_TRUE(finish_capture_drag(s));
  EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
  EXPECT_NEAR(s.captures[0].rotation, -160, 0.01);
}

TEST(StackedCaptures, HandleDragsScaleAboutTheOppositeCornerOrTheCentreWhenTurned) {
  Capture c;
  c.width = 200;
  c.height = 100;
  c.x = 10;
  c.y = 20;
  // Handle 3 (bottom-right) from (210, 120) to (310, 170): twice the distance from (10, 20)...
  const float W = 1000, H = 1000;
  Capture big =
      resize_capture(c, BoxHandle::bottom_right, {210 / W, 120 / H}, {410 / W, 220 / H}, W, H);
  EXPECT_NEAR(big.scale, 2, 1e-4);
  EXPECT_FLOAT_EQ(big.x, 10);
  EXPECT_FLOAT_EQ(big.y, 20);
  c.rotation = 10;
  Capture turned =
      resize_capture(c, BoxHandle::bottom_right, {210 / W, 120 / H}, {410 / W, 220 / H}, W, H);
  const float cx = turned.x + turned.scale * 100, cy = turned.y + turned.scale * 50;
  EXPECT_NEAR(cx, 110, 1e-3);
  EXPECT_NEAR(cy, 70, 1e-3);
  // Never below 0.05 nor above 8.
  Capture tiny = resize_capture(c, BoxHandle::top_left, {0.5f, 0.5f}, {0.1101f, 0.0701f}, W, H);
  EXPECT_GE(tiny.scale, 0.05f);
  Capture huge = resize_capture(c, BoxHandle::top_left, {0.0101f, 0.0201f}, {1, 1}, 100000, 100000);
  EXPECT_LE(huge.scale, 8.0f);
}

TEST(StackedCaptures, ADragThatHardlyMovedLeavesNoUndoStep) {
  AnnotateState s = editor(100, 100);
  append_capture(s, solid(100, 100));
  const auto undo_before = s.undo_stack.size();
  begin_box_drag(s, kCaptureMove, std::nullopt, 1, {0.5f, 0.6f});
  s.drag->current = {0.5001f, 0.6f};
  EXPECT_TRUE(finish_capture_drag(s));
  EXPECT_EQ(s.undo_stack.size(), undo_before);
  EXPECT_FALSE(s.drag);
}

// The layers drawn on a capture go where the capture went; the others stay in place on the
// base image, whatever size it takes.
TEST(StackedCaptures, LayersOnADraggedCaptureFollowIt) {
  const struct {
    const char* name;
    DragKind kind;
    std::optional<BoxHandle> handle;
    Point to;  // where the pointer let go, in pixels of the 100 x 216 canvas
    Point on;  // where the layer on the lower capture ends, in pixels
  } cases[] = {
      // Moved 40 right and 10 down.
      {"move", kCaptureMove, std::nullopt, {90, 176}, {70, 176}},
      // Its bottom-right corner (100, 216) pulled to the centre (50, 166): half its size about
      // the top-left corner (0, 116).
      {"scale", kCaptureHandle, BoxHandle::bottom_right, {50, 166}, {15, 141}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotateState s = editor(100, 100);
    append_capture(s, solid(100, 100));
    ASSERT_EQ(s.image.height, 216u);
    vexil_app::shot_annotate::LayerList layers(2);
    layers[0].layer.center = {0.3f, 40.0f / 216};   // on the first capture
    layers[1].layer.center = {0.3f, 166.0f / 216};  // (30, 166) on the second
    s.doc.replace_layers(layers);
    const Point from = c.kind == kCaptureMove ? Point{50, 166} : Point{100, 216};
    begin_box_drag(s, c.kind, c.handle, 1, {from.x / 100, from.y / 216});
    s.drag->current = {c.to.x / 100, c.to.y / 216};
    const auto undo_before = s.undo_stack.size();
    ASSERT_TRUE(finish_capture_drag(s));
    EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
    const float W = float(s.image.width), H = float(s.image.height);
    const auto& now = s.doc.layers();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_NEAR(now[0].layer.center.x * W, 30, 0.5);
    EXPECT_NEAR(now[0].layer.center.y * H, 40, 0.5);
    EXPECT_NEAR(now[1].layer.center.x * W, c.on.x, 0.5);
    EXPECT_NEAR(now[1].layer.center.y * H, c.on.y, 0.5);
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::captures
