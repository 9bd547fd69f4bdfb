// The editor's picture on its stage through the still renderer (Mesa's software renderer): the
// background around the card, layers inside it, the bake made once per look and shot, and the
// editor window (offscreen) showing the gradient around the shot while a click on a layer still
// selects it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstdlib>

#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor::picture {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;
using vexil_app::shot_package::BackgroundFill;
using vexil_app::shot_package::BackgroundStyle;

class StageGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
};

// A green shot.
Shot green_shot(uint32_t w, uint32_t h) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4)
    px[i] = 0, px[i + 1] = 200, px[i + 2] = 0, px[i + 3] = 255;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  return shot;
}

ShotLayer red_box(float cx, float cy, float size) {
  ShotLayer l;
  l.mode = OverlayMode::box;
  l.layer = OverlayLayer::for_mode(OverlayMode::box);
  l.layer.center = {cx, cy};
  l.layer.size = size;
  l.layer.aspect = 1;
  l.layer.rotate = 0;
  l.layer.round = 0;
  l.layer.opacity = 1;
  l.layer.color = vexil_app::overlay::OverlayColor{0xFF0000};
  l.layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  return l;
}

BackgroundStyle solid(const char* colour) {
  BackgroundStyle style;
  style.fill = BackgroundFill::Solid;
  style.color = colour;
  style.padding = 0.25f;
  return style;
}

const uint8_t* at(const PictureResult& r, uint32_t x, uint32_t y) {
  return r.picture->data() + (size_t{y} * r.picture_size.width + x) * 4;
}

TEST_F(StageGl, TheBackgroundIsBakedOnceAndTheLayersDrawnIntoTheCard) {
  AnnotateState s = new_state(green_shot(200, 100), {}, OpeningLook{}, false);
  s.background = solid("#204060");
  StageCache cache;
  StageResult first = compose_stage(stage_job(s), cache);
  ASSERT_TRUE(first.picture.picture);
  ASSERT_TRUE(first.card);
  EXPECT_EQ(first.picture.picture_size, (Size{400, 200}));
  EXPECT_EQ(*first.card, (CardBox{100, 50, 200, 100, 0, std::nullopt}));
  // The corner from the background, the centre from the shot.
  EXPECT_EQ(at(first.picture, 2, 2)[0], 0x60);
  EXPECT_EQ(at(first.picture, 2, 2)[2], 0x20);
  EXPECT_EQ(at(first.picture, 200, 100)[1], 200);
  EXPECT_EQ(cache.bakes(), 1u);

  // A layer: drawn in the card where the shot has it, the background not baked again.
  s.doc.replace_layers({red_box(0.5f, 0.5f, 0.2f)});
  StageResult layered = compose_stage(stage_job(s), cache);
  ASSERT_TRUE(layered.picture.picture);
  EXPECT_EQ(cache.bakes(), 1u);
  EXPECT_EQ(at(layered.picture, 200, 100)[2], 0xFF);
  EXPECT_EQ(at(layered.picture, 200, 100)[1], 0);
  EXPECT_EQ(at(layered.picture, 120, 100)[1], 200);
  EXPECT_EQ(at(layered.picture, 2, 2)[0], 0x60);

  // Another look bakes again; without background the picture is the shot and has no card.
  s.background->color = "#602040";
  StageResult recoloured = compose_stage(stage_job(s), cache);
  EXPECT_EQ(cache.bakes(), 2u);
  EXPECT_EQ(at(recoloured.picture, 2, 2)[2], 0x60);
  s.background.reset();
  StageResult bare = compose_stage(stage_job(s), cache);
  EXPECT_FALSE(bare.card);
  EXPECT_FALSE(bare.quad);
  EXPECT_EQ(bare.picture.picture_size, (Size{200, 100}));
  // Turned off, the bake is dropped: turned on again, it is baked anew.
  s.background = solid("#602040");
  (void)compose_stage(stage_job(s), cache);
  EXPECT_EQ(cache.bakes(), 3u);
}

TEST_F(StageGl, ATiltedShotComesWithItsCorners) {
  AnnotateState s = new_state(green_shot(200, 100), {}, OpeningLook{}, false);
  s.shot3d = vexil_app::shot_3d::Shot3d{};
  s.shot3d->yaw_deg = 20;
  s.shot3d->pitch_deg = 10;
  StageCache cache;
  StageResult r = compose_stage(stage_job(s), cache);
  ASSERT_TRUE(r.picture.picture);
  ASSERT_TRUE(r.quad);
  EXPECT_GT(r.picture.picture_size.width, 200u);
  for (const Point& c : *r.quad) {
    EXPECT_GT(c.x, 0.0f);
    EXPECT_LT(c.x, 1.0f);
  }
}

TEST_F(StageGl, TheEditorShowsTheGradientAndALayerInsideTheStageIsSelected) {
  testing::qt_app();
  testing::ScopedAppState app;
  AnnotateState s = new_state(green_shot(400, 200), {}, OpeningLook{}, false);
  s.background = BackgroundStyle{};
  s.background->fill = BackgroundFill::Gradient;
  s.background->color = "#FF4D6D";
  s.background->color2 = "#1D2B6B";
  s.background->gradient_id = 0;
  s.background->padding = 0.2f;
  s.background->radius = 12;
  s.background->shadow = 0.4f;
  s.doc.replace_layers({red_box(0.5f, 0.5f, 0.2f)});
  QPointer<ShotAnnotateView> view = new ShotAnnotateView(&*app, std::move(s));
  view->resize(1000, 600);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  view->refresh_picture();
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return view->picture_composed() && view->record().preview_card.has_value(); }));
  QTest::qWait(50);
  const AnnotateState& rec = view->record();
  EXPECT_GT(rec.preview_size.width, 400u);

  const QImage shown = view->canvas()->grab().toImage();
  const auto colour_at = [&](Point image) {
    const Point v = canvas::image_to_view(rec, image);
    return shown.pixelColor(int(v.x), int(v.y));
  };
  // Beside the shot: the gradient, neither the shot's green nor the window's own colour.
  const QColor outside = colour_at({-0.15f, 0.5f});
  EXPECT_FALSE(outside.green() > 150 && outside.red() < 60) << outside.name().toStdString();
  const QColor window = shown.pixelColor(2, 2);
  EXPECT_NE(outside.rgb(), window.rgb());
  // The shot and its layer where the mapping puts them.
  EXPECT_GT(colour_at({0.1f, 0.5f}).green(), 150);
  EXPECT_GT(colour_at({0.5f, 0.5f}).red(), 200);

  // A click on the layer selects it; one on the shot beside the layer drops the selection.
  const Point centre = canvas::image_to_view(rec, {0.5f, 0.5f});
  QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(int(centre.x), int(centre.y)));
  ASSERT_TRUE(view->record().selected_layer.has_value());
  EXPECT_EQ(*view->record().selected_layer, 0u);
  QTest::qWait(500);  // not a double click
  const Point beside = canvas::image_to_view(rec, {0.1f, 0.5f});
  QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(int(beside.x), int(beside.y)));
  EXPECT_FALSE(view->record().selected_layer.has_value());
  delete view.data();
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::picture
