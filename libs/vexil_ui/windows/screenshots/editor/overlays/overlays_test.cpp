// Image overlays: ids, placement and fit, the limits and refusals (hostile files included), locked
// overlays, swapping with the capture underneath, the drag threshold, the opacity slider and the
// flash comparison's generations.
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil_core/testing/testdata.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"

namespace vexil_ui::windows::screenshots::editor::overlays {
namespace {

Pixels pixels(uint32_t w, uint32_t h) {
  return std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 90);
}

AnnotateState editor(uint32_t w = 1000, uint32_t h = 800) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  shot.pixels = pixels(w, h);
  return new_state(shot, {}, OpeningLook{}, false);
}

std::string fixture(const char* name) {
  return vexil_core::testing::testdata_dir().string() + "/overlay_images/" + name;
}

TEST(ImageOverlays, IdsFollowTheLargestPresent) {
  AnnotateState s = editor();
  add_overlay(s, pixels(2, 2), 2, 2, "a");
  EXPECT_EQ(s.overlays[0].id, 1u);
  s.overlays[0].id = 5;
  ImageOverlay one = s.overlays[0];
  one.id = 1;
  s.overlays.insert(s.overlays.begin(), one);
  add_overlay(s, pixels(2, 2), 2, 2, "b");
  EXPECT_EQ(s.overlays.back().id, 6u);
}

TEST(ImageOverlays, PlacementFitsWithoutEnlarging) {
  struct Case {
    uint32_t w, h;
    float scale, x, y;
  };
  for (const Case c : {Case{200, 100, 1, 400, 350}, Case{4000, 1000, 0.25f, 0, 275},
                       Case{1, 1, 1, 499.5f, 399.5f}}) {
    AnnotateState s = editor();
    add_overlay(s, pixels(c.w, c.h), c.w, c.h, "p");
    ASSERT_EQ(s.overlays.size(), 1u);
    EXPECT_FLOAT_EQ(s.overlays[0].scale, c.scale) << c.w;
    EXPECT_FLOAT_EQ(s.overlays[0].x, c.x) << c.w;
    EXPECT_FLOAT_EQ(s.overlays[0].y, c.y) << c.w;
    EXPECT_FLOAT_EQ(s.overlays[0].opacity, 0.5f);
    EXPECT_EQ(s.selected_overlay, 0u);
    EXPECT_EQ(s.props_tab, 1);
  }
}

TEST(ImageOverlays, SizeAndCountLimits) {
  AnnotateState s = editor();
  const auto undo0 = s.undo_stack.size();
  add_overlay(s, pixels(8193, 1), 8193, 1, "wide");
  EXPECT_EQ(s.notice, "shot-overlay-too-big");
  add_overlay(s, pixels(1, 1), 0, 1, "none");
  EXPECT_EQ(s.notice, "shot-overlay-bad-image");
  EXPECT_TRUE(s.overlays.empty());
  EXPECT_EQ(s.undo_stack.size(), undo0);
  add_overlay(s, pixels(8192, 1), 8192, 1, "ok");
  EXPECT_EQ(s.overlays.size(), 1u);
  for (int i = 0; i < 7; ++i) add_overlay(s, pixels(1, 1), 1, 1, "n");
  ASSERT_EQ(s.overlays.size(), 8u);
  s.notice.reset();
  add_overlay(s, pixels(1, 1), 1, 1, "ninth");
  EXPECT_EQ(s.notice, "shot-overlay-limit");
  EXPECT_EQ(s.notice_n, 8u);
  EXPECT_FALSE(may_add_overlay(s));
  EXPECT_EQ(s.overlays.size(), 8u);
}

TEST(ImageOverlays, APastedPictureIsHandledEvenWhenRefused) {
  const std::vector<std::vector<uint8_t>> entries = {
      std::vector<uint8_t>{'h', 'i'}, [] {
        auto bytes = vexil_app::shot_image_overlay::read_image_file(fixture("small.png"));
        return std::vector<uint8_t>(bytes->begin(), bytes->end());
      }()};
  EXPECT_TRUE(any_picture_header(entries));
  auto decoded = decode_first_picture(entries);
  ASSERT_TRUE(decoded);
  ASSERT_TRUE(decoded->refusal.empty());
  AnnotateState s = editor();
  for (int i = 0; i < 8; ++i) add_overlay(s, pixels(1, 1), 1, 1, "n");
  add_overlay(s, std::make_shared<const std::vector<uint8_t>>(std::move(decoded->image.pixels)),
              decoded->image.width, decoded->image.height, "clip");
  EXPECT_EQ(s.notice, "shot-overlay-limit");
  EXPECT_FALSE(any_picture_header(std::vector<std::vector<uint8_t>>{{'n', 'o'}}));
}

TEST(ImageOverlays, HostileFilesAreRefusedBeforeAnyPixelBuffer) {
  struct Case {
    const char* file;
    const char* refusal;
  };
  for (const Case c : {Case{"cut_in_half.png", "shot-overlay-bad-image"},
                       Case{"photo.png", "shot-overlay-bad-image"},
                       Case{"claims_100000.png", "shot-overlay-too-big"},
                       Case{"wide_9000_cut.png", "shot-overlay-too-big"},
                       Case{"missing.png", "shot-overlay-bad-image"}}) {
    const DecodedPicture d = decode_overlay_file(fixture(c.file));
    EXPECT_EQ(d.refusal, c.refusal) << c.file;
    EXPECT_TRUE(d.image.pixels.empty()) << c.file;
  }
  // Content, not the name, decides: a JPEG called x.png opens.
  const DecodedPicture jpeg = decode_overlay_file(fixture("x.png"));
  EXPECT_TRUE(jpeg.refusal.empty());
  EXPECT_EQ(jpeg.image.width, 40u);
  EXPECT_EQ(jpeg.image.height, 30u);
  EXPECT_EQ(overlay_name_for_path("/tmp/photo.final.png"), "photo.final");
  EXPECT_EQ(overlay_name_for_path("/tmp/"), "overlay");
}

TEST(ImageOverlays, LockedOverlaysConsumeArrowsAndIgnoreCenterAndFit) {
  AnnotateState s = editor();
  add_overlay(s, pixels(100, 100), 100, 100, "a");
  s.overlays[0].locked = true;
  s.overlays[0].x = 3;
  const auto undo0 = s.undo_stack.size();
  const Nudge n = nudge_overlay(s, "left", false);
  EXPECT_TRUE(n.handled);
  EXPECT_FALSE(center_overlay(s).redraw);
  EXPECT_FALSE(fit_overlay(s).redraw);
  EXPECT_FLOAT_EQ(s.overlays[0].x, 3);
  EXPECT_EQ(s.undo_stack.size(), undo0);
  s.overlays[0].locked = false;
  EXPECT_TRUE(nudge_overlay(s, "right", true).handled);
  EXPECT_FLOAT_EQ(s.overlays[0].x, 13);
  EXPECT_FALSE(nudge_overlay(s, "pageup", false).handled);
  s.selected_overlay.reset();
  EXPECT_FALSE(nudge_overlay(s, "up", false).handled);
}

TEST(ImageOverlays, FitUsesTheLowerScaleBound) {
  struct Case {
    uint32_t bw, bh, w, h;
    float scale, x, y;
  };
  for (const Case c :
       {Case{1600, 1200, 4000, 3000, 0.4f, 0, 0}, Case{1600, 1200, 100, 100, 1, 750, 550},
        Case{100, 100, 8000, 10, 0.05f, -150, 49.75f}}) {
    AnnotateState s = editor(c.bw, c.bh);
    add_overlay(s, pixels(c.w, c.h), c.w, c.h, "f");
    s.overlays[0].scale = 3;
    fit_overlay(s);
    EXPECT_FLOAT_EQ(s.overlays[0].scale, c.scale);
    EXPECT_FLOAT_EQ(s.overlays[0].x, c.x);
    EXPECT_FLOAT_EQ(s.overlays[0].y, c.y);
  }
  AnnotateState s = editor(1600, 1200);
  add_overlay(s, pixels(100, 100), 100, 100, "c");
  s.overlays[0].scale = 0.01f;
  center_overlay(s);
  EXPECT_FLOAT_EQ(s.overlays[0].x, (1600 - 5) / 2.0f);
  EXPECT_FLOAT_EQ(s.overlays[0].scale, 0.01f);
}

TEST(ImageOverlays, SwapTakesTheLaterOfTwoCoveringCapturesEdgesIncluded) {
  AnnotateState s = editor(200, 100);
  Capture second = s.captures[0];
  second.id = 2;
  second.x = 100;  // covers x 100..300; the first covers 0..200
  second.image = pixels(200, 100);
  s.captures.push_back(second);
  add_overlay(s, pixels(20, 10), 20, 10, "o");
  s.overlays[0].x = 90;  // centre x 100: on the first's inside and the second's edge
  s.overlays[0].y = 45;
  const auto picture = s.overlays[0].image;
  swap_overlay_with_base(s);
  EXPECT_EQ(s.captures[1].image, picture);
  EXPECT_EQ(s.captures[1].width, 20u);
  EXPECT_EQ(s.overlays[0].width, 200u);
}

TEST(ImageOverlays, DragsUnderTheThresholdLeaveNoUndoStep) {
  AnnotateState s = editor();
  add_overlay(s, pixels(100, 100), 100, 100, "d");
  const auto undo0 = s.undo_stack.size();
  captures::begin_box_drag(s, kOverlayMove, std::nullopt, 0, {0.5f, 0.5f});
  s.drag->current = {0.5f + 0.04f / 1000, 0.5f};
  EXPECT_TRUE(finish_overlay_drag(s));
  EXPECT_EQ(s.undo_stack.size(), undo0);
  captures::begin_box_drag(s, kOverlayMove, std::nullopt, 0, {0.5f, 0.5f});
  s.drag->current = {0.6f, 0.5f};
  EXPECT_NEAR(overlays_with_drag(s)[0].x, s.overlays[0].x + 100, 1e-3);
  EXPECT_TRUE(finish_overlay_drag(s));
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  // Rotation past half a turn wraps.
  s.overlays[0].rotation = 170;
  captures::begin_box_drag(s, kOverlayRotate, std::nullopt, 0,
                           {(s.overlays[0].x + 100) / 1000, (s.overlays[0].y + 50) / 800});
  s.drag->current = {(s.overlays[0].x + 50) / 1000, (s.overlays[0].y + 100) / 800};
  EXPECT_NEAR(overlays_with_drag(s)[0].rotation, -100, 0.01);
}

TEST(ImageOverlays, OpacityIsLiveUntilTheReleaseWherever) {
  AnnotateState s = editor();
  add_overlay(s, pixels(10, 10), 10, 10, "o");
  const auto undo0 = s.undo_stack.size();
  drag_overlay_opacity(s, 175, 100, 100);
  EXPECT_FLOAT_EQ(*s.overlay_opacity_live, 0.75f);
  EXPECT_FLOAT_EQ(s.overlays[0].opacity, 0.5f);
  EXPECT_FLOAT_EQ(overlays_with_drag(s)[0].opacity, 0.75f);
  EXPECT_EQ(s.undo_stack.size(), undo0);
  drag_overlay_opacity(s, 500, 100, 100);
  release_overlay_opacity(s);
  EXPECT_FLOAT_EQ(s.overlays[0].opacity, 1.0f);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  EXPECT_FLOAT_EQ(opacity_at(100, 100, 100), 0);
  EXPECT_FLOAT_EQ(opacity_at(150, 100, 1), 0);
}

TEST(FlashComparison, IntervalsAndGenerations) {
  AnnotateState s = editor();
  add_overlay(s, pixels(10, 10), 10, 10, "o");
  for (auto [ms, want] : {std::pair{350u, 350u}, {100u, 200u}, {5000u, 1000u}}) {
    s.overlay_play_ms = ms;
    EXPECT_EQ(flash_interval(s), want);
  }
  set_overlay_interval(s, 350);
  EXPECT_TRUE(set_overlay_compare(s, OverlayCompare::Flash).start_flash);
  const uint64_t first = s.overlay_play_generation;
  EXPECT_TRUE(flash_tick(s, first));
  EXPECT_FALSE(s.overlay_play_phase);
  EXPECT_TRUE(flash_tick(s, first));
  EXPECT_TRUE(s.overlay_play_phase);
  // A new interval while playing: the old timer ends without a flip; the GIF delay follows.
  EXPECT_TRUE(set_overlay_interval(s, 750).start_flash);
  EXPECT_EQ(s.export_gif_delay_ms, 750u);
  EXPECT_FALSE(flash_tick(s, first));
  EXPECT_TRUE(s.overlay_play_phase);
  EXPECT_TRUE(flash_tick(s, s.overlay_play_generation));
  EXPECT_FALSE(overlays_shown(s));
  // Removing the last overlay while flashing: stacked and stopped, shown again.
  const uint64_t playing = s.overlay_play_generation;
  remove_overlay(s, 0);
  EXPECT_EQ(s.overlay_compare, OverlayCompare::Stacked);
  EXPECT_FALSE(s.overlays_playing);
  EXPECT_TRUE(overlays_shown(s));
  EXPECT_FALSE(flash_tick(s, playing));
  // The stacked chip while stacked changes nothing.
  EXPECT_FALSE(set_overlay_compare(s, OverlayCompare::Stacked).redraw);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::overlays
