#include <gtest/gtest.h>

#include <fstream>

#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_delivery/gif.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_app/shot_delivery/timed_shot.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_app/testing/settings_fixtures.h"

namespace vexil_app::shot_delivery {
namespace {

ShotImage solid(uint32_t w, uint32_t h, double rect_w, uint64_t session = 0) {
  ShotImage shot;
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 10;
    px[i + 1] = 20;
    px[i + 2] = 30;
    px[i + 3] = 255;
  }
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, rect_w, h * rect_w / std::max<double>(w, 1)};
  shot.picker_session = session;
  return shot;
}

TEST(ShotDelivery, OneXRule) {
  struct Case {
    uint32_t pixels;
    double points;
    double factor;
    bool scaled;
  } cases[] = {
      {101, 100, 1.01, false}, {102, 100, 1.02, true}, {300, 0, 300, true}, {50, 100, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    EXPECT_NEAR(scale_factor(c.pixels, c.points), c.factor, 1e-12);
    EXPECT_EQ(wants_1x(scale_factor(c.pixels, c.points)), c.scaled);
  }
}

TEST(ShotDelivery, ClipboardPngFollowsRetinaSetting) {
  settings::Settings s;
  s.screenshot.retina_1x = true;
  for (auto [w, expect] : {std::pair{101u, 101u}, std::pair{102u, 100u}}) {
    ShotImage shot = solid(w, 10, 100);
    auto png = encode_shot_for_clipboard(shot, s, {});
    ASSERT_TRUE(png);
    auto img = testing::decode_png(*png);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, expect);
  }
  // A rectangle of width 0 counts as 1 point: 40 pixels become 1.
  ShotImage zero = solid(40, 40, 0);
  auto png = encode_shot_for_clipboard(zero, s, {});
  ASSERT_TRUE(png);
  EXPECT_EQ(testing::decode_png(*png)->width, 1u);
  s.screenshot.retina_1x = false;
  EXPECT_EQ(testing::decode_png(*encode_shot_for_clipboard(zero, s, {}))->width, 40u);
}

TEST(ShotDelivery, PlanOverIntentsAndSettings) {
  for (int auto_copy = 0; auto_copy < 2; ++auto_copy) {
    for (int overlay = 0; overlay < 2; ++overlay) {
      const bool ac = auto_copy, ov = overlay;
      SCOPED_TRACE(::testing::Message() << "auto_copy=" << ac << " overlay=" << ov);
      EXPECT_EQ(delivery_plan(ShotIntent::Copy, ac, ov),
                (DeliveryPlan{.burn = true, .copy = true, .copy_toast = true}));
      EXPECT_EQ(delivery_plan(ShotIntent::Save, ac, ov),
                (DeliveryPlan{.burn = true, .save = true}));
      EXPECT_EQ(delivery_plan(ShotIntent::Annotate, ac, ov),
                (DeliveryPlan{.copy = ac, .annotate = true}));
      EXPECT_EQ(delivery_plan(ShotIntent::Pin, ac, ov),
                (DeliveryPlan{.burn = true, .copy = ac, .pin = true}));
      const DeliveryPlan def{.burn = true, .copy = ac, .copy_toast = ac && !ov, .overlay = ov};
      EXPECT_EQ(delivery_plan(ShotIntent::Default, ac, ov), def);
      // A value no build knows (a newer peer's) is delivered as the settings say.
      EXPECT_EQ(delivery_plan(static_cast<ShotIntent>(5), ac, ov), def);
      EXPECT_EQ(delivery_plan(static_cast<ShotIntent>(255), ac, ov), def);
    }
  }
}

TEST(ShotDelivery, DefaultLook) {
  const ShotImage shot = solid(100, 100, 100);
  // Nothing to apply, twice.
  ShotImage once = save_final_shot(shot, {});
  ShotImage twice = save_final_shot(once, {});
  EXPECT_FALSE(twice.baked);
  EXPECT_EQ(twice.pixels, shot.pixels);

  ShotImage wide = solid(40, 10, 40);
  ShotLook turn;
  turn.transform.rotate = 90;
  ShotImage turned = save_final_shot(wide, turn);
  EXPECT_TRUE(turned.baked);
  EXPECT_EQ(turned.width, 10u);
  EXPECT_EQ(turned.height, 40u);
  EXPECT_EQ(turned.rect.width, wide.rect.height);
  EXPECT_EQ(turned.rect.height, wide.rect.width);
  ASSERT_TRUE(turned.unbaked);
  EXPECT_EQ(turned.unbaked->width, 40u);
  EXPECT_FALSE(turned.path);
  // Baked once: a second pass changes nothing.
  EXPECT_EQ(save_final_shot(turned, turn).pixels, turned.pixels);

  ShotLook soft;
  soft.canvas_radius = 0.3f;
  ShotImage kept = save_final_shot(shot, soft);
  EXPECT_FALSE(kept.baked);
  EXPECT_EQ(kept.pixels, shot.pixels);

  ShotLook round;
  round.canvas_radius = 4;
  ShotImage rounded = save_final_shot(shot, round);
  EXPECT_TRUE(rounded.baked);
  EXPECT_EQ((*rounded.pixels)[3], 0);                          // (0, 0) cleared
  EXPECT_EQ((*rounded.pixels)[(50 * 100 + 50) * 4 + 3], 255);  // the middle stays
  EXPECT_FALSE(rounded.path);

  // A background the shot cannot be composed on: logged, the shot comes back as it came.
  ShotLook backdrop;
  backdrop.bg = shot_package::BackgroundStyle{};
  const ShotImage tall = solid(1, 32769, 4);
  ShotImage plain = save_final_shot(tall, backdrop);
  EXPECT_FALSE(plain.baked);
  EXPECT_FALSE(plain.unbaked);
  EXPECT_EQ(plain.pixels, tall.pixels);
}

TEST(ShotDelivery, RebakeTargetIsOnlyThisCapturesPng) {
  settings::testing::TempDir dir;
  ShotImage shot = solid(4, 4, 4);
  shot.path = dir / "Glimmet-1.png";
  shot.path_from_capture = true;
  EXPECT_EQ(rebake_target(shot, dir.path()), shot.path);
  ShotImage package = shot;
  package.path = dir / "Glimmet-1.glim";
  EXPECT_FALSE(rebake_target(package, dir.path()));
  ShotImage baked = shot;
  baked.baked = true;
  EXPECT_FALSE(rebake_target(baked, dir.path()));
  ShotImage foreign = shot;
  foreign.path_from_capture = false;
  EXPECT_FALSE(rebake_target(foreign, dir.path()));
  ShotImage elsewhere = shot;
  elsewhere.path = dir / "sub" / "Glimmet-1.png";
  EXPECT_FALSE(rebake_target(elsewhere, dir.path()));
}

TEST(ShotDelivery, PickerAnnotationsBelongToTheirSession) {
  overlay::OverlayLayer box = overlay::OverlayLayer::for_mode(overlay::OverlayMode::box);
  box.size = 0.5f;
  box.enabled = true;
  auto pending = std::optional<PickerAnnotations>(PickerAnnotations{
      7, {shot_annotate::ShotLayer{std::nullopt, box, overlay::OverlayMode::box}}});

  const ShotImage other = solid(60, 40, 60, 6);
  EXPECT_EQ(burn_picker_annotations(other, pending).pixels, other.pixels);
  ASSERT_TRUE(pending);  // still waiting for its own shot

  const ShotImage own = solid(60, 40, 60, 7);
  ShotImage burnt = burn_picker_annotations(own, pending);
  EXPECT_NE(*burnt.pixels, *own.pixels);
  EXPECT_FALSE(pending);  // taken once

  // A cancel clears them: the next shot of the session stays plain.
  pending.reset();
  EXPECT_EQ(burn_picker_annotations(own, pending).pixels, own.pixels);
}

TEST(ShotDelivery, GifChecks) {
  settings::testing::TempDir dir;
  auto write = [&](const std::string& name, size_t n) {
    std::ofstream(dir / name, std::ios::binary) << std::string(n, 'G');
    return dir / name;
  };
  EXPECT_EQ(read_gif_file(write("a.gif.png", 10)).error(), "not a gif");
  EXPECT_TRUE(read_gif_file(write("b.GIF", 10)).ok());
  EXPECT_EQ(read_gif_file(write("c.gif", 5)).error(), "gif is empty");
  EXPECT_EQ(read_gif_file(write("d.gif", 6))->size(), 6u);
  EXPECT_FALSE(read_gif_file(dir / "missing.gif").ok());
}

TEST(ShotDelivery, FileUriKeepsEveryByte) {
  EXPECT_EQ(file_uri("/tmp/a b/ü.gif"), "file:///tmp/a%20b/%C3%BC.gif");
  EXPECT_EQ(file_uri(std::string("/tmp/\xff\xfe.gif")), "file:///tmp/%FF%FE.gif");
}

TEST(TimedShot, CountsDownAndFiresOnce) {
  EXPECT_EQ(clamp_timed_delay(0), 1u);
  EXPECT_EQ(clamp_timed_delay(90), 60u);
  TimedShot shot(3, 5);
  std::vector<uint32_t> shown{shot.remaining()};
  EXPECT_EQ(shot.tick(5), TimedShot::Step::Show);
  shown.push_back(shot.remaining());
  EXPECT_EQ(shot.tick(5), TimedShot::Step::Show);
  shown.push_back(shot.remaining());
  EXPECT_EQ(shot.tick(5), TimedShot::Step::Fire);
  EXPECT_EQ(shot.tick(5), TimedShot::Step::Stale);
  EXPECT_EQ(shown, (std::vector<uint32_t>{3, 2, 1}));
  TimedShot replaced(3, 5);
  EXPECT_EQ(replaced.tick(6), TimedShot::Step::Stale);
  EXPECT_EQ(replaced.tick(5), TimedShot::Step::Stale);
}

}  // namespace
}  // namespace vexil_app::shot_delivery
