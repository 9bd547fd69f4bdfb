// The picture with a stage around the shot, without the renderer: the point mapping through the
// card and the tilted card's corners, layers drawn into the card and nowhere else, and what the
// background bake is keyed by.
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

namespace vexil_ui::windows::screenshots::editor::picture {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;
using vexil_app::shot_transform::ShotTransform;

AnnotateState staged(uint32_t w, uint32_t h) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.canvas_bounds_slot = {0, 0, 1000, 1000};
  // The picture: a 1000 x 500 canvas with the shot in its middle half.
  s.preview_size = {1000, 500};
  s.preview_card = Rect{0.25f, 0.25f, 0.5f, 0.5f};
  return s;
}

ShotLayer box_layer(float cx, float cy, float size) {
  ShotLayer l;
  l.mode = OverlayMode::box;
  l.layer = OverlayLayer::for_mode(OverlayMode::box);
  l.layer.center = {cx, cy};
  l.layer.size = size;
  l.layer.aspect = 1;
  l.layer.rotate = 0;
  l.layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  return l;
}

void expect_near(Point a, Point b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

TEST(StageMapping, TheShotLiesInTheCardAndPointsRoundTrip) {
  AnnotateState s = staged(400, 200);
  // The picture is 1000 x 500 at (0, 250); the card spans x 250..750, y 375..625.
  expect_near(canvas::image_to_view(s, {0, 0}), {250, 375});
  expect_near(canvas::image_to_view(s, {1, 1}), {750, 625});
  expect_near(canvas::view_to_image(s, {500, 500}), {0.5f, 0.5f});
  // Outside the card: beyond the shot's own fractions, not clamped.
  expect_near(canvas::view_to_image(s, {0, 250}), {-0.5f, -0.5f});
  s.zoom = 1.6f;
  s.pan = {30, -12};
  for (uint16_t turn : {0, 90, 180, 270})
    for (bool flips : {false, true}) {
      s.transform = ShotTransform{turn, flips, !flips};
      for (Point p : {Point{0, 0}, Point{1, 1}, Point{0.2f, 0.7f}, Point{0.9f, 0.05f}})
        expect_near(canvas::view_to_image(s, canvas::image_to_view(s, p)), p);
    }
}

TEST(StageMapping, ATiltedCardMapsThroughItsCorners) {
  AnnotateState s = staged(400, 200);
  s.preview_card.reset();
  s.preview_quad = std::array<Point, 4>{Point{0.2f, 0.1f}, Point{0.9f, 0.2f}, Point{0.8f, 0.9f},
                                        Point{0.1f, 0.8f}};
  // Corners land on the quad's corners (picture at (0, 250), 1000 x 500).
  expect_near(canvas::image_to_view(s, {1, 0}), {900, 350});
  expect_near(canvas::image_to_view(s, {0, 1}), {100, 650});
  for (Point p : {Point{0.5f, 0.5f}, Point{0.1f, 0.9f}, Point{0.75f, 0.25f}})
    expect_near(canvas::view_to_image(s, canvas::image_to_view(s, p)), p, 2e-3f);
}

TEST(StageMapping, ALayerInsideTheCardIsHitWhereItIsShown) {
  AnnotateState s = staged(400, 200);
  s.doc.replace_layers({box_layer(0.5f, 0.5f, 0.2f)});
  // The box's centre on screen is the card's centre; a press there hits it, one on the
  // background beside the card does not.
  const Point centre = canvas::image_to_view(s, {0.5f, 0.5f});
  expect_near(centre, {500, 500});
  EXPECT_EQ(canvas::hit_test_at(s, canvas::view_to_image(s, centre)).kind, canvas::HitKind::Layer);
  EXPECT_EQ(canvas::hit_test_at(s, canvas::view_to_image(s, {100, 300})).kind,
            canvas::HitKind::Nothing);
}

// A 40 x 20 grey picture with the card at (10, 5), 20 x 10.
Pixels grey_picture() {
  return std::make_shared<const std::vector<uint8_t>>(size_t(40) * 20 * 4, uint8_t{90});
}

const uint8_t* px(const Pixels& p, uint32_t x, uint32_t y) { return p->data() + (y * 40 + x) * 4; }

TEST(StageLayers, LayersAreDrawnIntoTheCardOnly) {
  const Pixels base = grey_picture();
  const CardBox card{10, 5, 20, 10, 0, std::nullopt};
  // A filled box as wide as the shot and twice as tall: it would spill above and below the card.
  ShotLayer fill = box_layer(0.5f, 0.5f, 1.0f);
  fill.layer.color = vexil_app::overlay::OverlayColor{0xFF0000};
  fill.layer.round = 0;
  fill.layer.opacity = 1;
  const std::vector<ShotLayer> layers{fill};
  const Pixels out = layers_on_card(base, {40, 20}, card, layers, ShotTransform{}, 200, 100);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), base->size());
  // Inside the card: red; outside: the grey base untouched.
  EXPECT_EQ(px(out, 20, 10)[2], 0xFF);
  EXPECT_EQ(px(out, 20, 10)[1], 0);
  for (auto [x, y] : {std::pair{9u, 10u}, {30u, 10u}, {20u, 4u}, {20u, 15u}, {0u, 0u}})
    EXPECT_EQ(px(out, x, y)[2], 90) << x << "," << y;
  // No layers: the base itself, shared.
  EXPECT_EQ(layers_on_card(base, {40, 20}, card, {}, ShotTransform{}, 200, 100), base);
  // A short buffer is refused.
  EXPECT_FALSE(layers_on_card(std::make_shared<const std::vector<uint8_t>>(16, 0), {40, 20}, card,
                              layers, ShotTransform{}, 200, 100));
}

TEST(StageLayers, ATurnedShotGetsItsLayersTurnedOntoTheCard) {
  const Pixels base = grey_picture();
  // The shot 100 x 200 turned by 90 shows 200 x 100: a card of 20 x 10.
  const CardBox card{10, 5, 20, 10, 0, std::nullopt};
  // A small box at the shot's top-left corner; turned 90 clockwise it shows at the top-right.
  ShotLayer fill = box_layer(0.1f, 0.1f, 0.3f);
  fill.layer.color = vexil_app::overlay::OverlayColor{0x00FF00};
  fill.layer.round = 0;
  fill.layer.opacity = 1;
  const std::vector<ShotLayer> layers{fill};
  const Pixels out =
      layers_on_card(base, {40, 20}, card, layers, ShotTransform{90, false, false}, 100, 200);
  ASSERT_TRUE(out);
  EXPECT_EQ(px(out, 28, 6)[1], 0xFF);
  EXPECT_EQ(px(out, 11, 6)[1], 90);
}

TEST(StageLayers, AShotOverhangingItsCardKeepsItsLayersInPlace) {
  // The composition cut an empty border: the whole shot spans the picture, its card the middle.
  const Pixels base = grey_picture();
  CardBox card{10, 5, 20, 10, 0, std::nullopt};
  card.shot = Rect{0, 0, 40, 20};
  ShotLayer middle = box_layer(0.5f, 0.5f, 0.1f);
  middle.layer.color = vexil_app::overlay::OverlayColor{0x0000FF};
  middle.layer.round = 0;
  middle.layer.opacity = 1;
  const std::vector<ShotLayer> layers{middle};
  const Pixels out = layers_on_card(base, {40, 20}, card, layers, ShotTransform{}, 400, 200);
  ASSERT_TRUE(out);
  // The box sits at the picture's centre (the whole shot's), not at the card's left: laid out
  // on the card it would start at the card's edge.
  EXPECT_EQ(px(out, 20, 10)[0], 0xFF);
  EXPECT_EQ(px(out, 11, 10)[0], 90);
  EXPECT_EQ(px(out, 28, 10)[0], 90);
  // The point mapping follows the whole shot, not the card.
  EXPECT_EQ(card_fractions(card, {40, 20}), (Rect{0, 0, 1, 1}));
}

TEST(StageCacheKey, LayersNeverChangeTheKeyTheLookAndTheShotDo) {
  AnnotateState s = staged(400, 200);
  s.background = vexil_app::shot_package::BackgroundStyle{};
  const auto key_of = [](const AnnotateState& state) {
    const StageJob job = stage_job(state);
    return StageKey{job.picture.pixels,
                    {job.picture.width, job.picture.height},
                    {400, 200},
                    job.picture.transform,
                    job.picture.watermark,
                    *job.background,
                    job.out_size};
  };
  const StageKey first = key_of(s);
  s.doc.replace_layers({box_layer(0.5f, 0.5f, 0.2f)});
  EXPECT_EQ(key_of(s), first);
  s.selected_layer = 0;
  s.zoom = 2;
  EXPECT_EQ(key_of(s), first);

  AnnotateState other = s;
  other.background->color = "#123456";
  EXPECT_NE(key_of(other), first);
  other = s;
  other.background->padding += 0.05f;
  EXPECT_NE(key_of(other), first);
  other = s;
  other.transform.flip_h = true;
  EXPECT_NE(key_of(other), first);
  other = s;
  other.output_size = vexil_app::shot_package::OutSize{1920, 1080};
  EXPECT_NE(key_of(other), first);
  other = s;
  other.watermark = vexil_app::shot_watermark::ShotWatermark{};
  EXPECT_NE(key_of(other), first);
  // New pixels of the same size (a crop undone, captures recomposed) are another shot.
  other = s;
  other.image.pixels = std::make_shared<const std::vector<uint8_t>>(*s.image.pixels);
  EXPECT_NE(key_of(other), first);

  StageCache cache;
  auto bake = std::make_shared<StageBake>();
  bake->key = first;
  cache.keep(bake);
  EXPECT_EQ(cache.find(first), bake);
  EXPECT_EQ(cache.find(key_of(other)), nullptr);
  EXPECT_EQ(cache.bakes(), 1u);
}

// With the crop tool the tilted shot is composed flat, so the crop box lies on the picture it
// cuts; every other tool keeps the tilt.
TEST(StageJob, TheCropToolShowsTheTiltedShotFlat) {
  AnnotateState s = staged(400, 200);
  s.shot3d = vexil_app::shot_3d::Shot3d{};
  EXPECT_TRUE(stage_job(s).three_d.has_value());
  s.tool = Tool::crop;
  EXPECT_TRUE(shows_flat_for_crop(s));
  EXPECT_FALSE(stage_job(s).three_d.has_value());
  s.tool = Tool::arrow;
  EXPECT_TRUE(stage_job(s).three_d.has_value());
  s.shot3d.reset();
  s.tool = Tool::crop;
  EXPECT_FALSE(shows_flat_for_crop(s));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::picture
