// The drawing shown over the selection: built only when there is something to draw, burnt again
// only when the layers change, and during a drag the one preview layer drawn over the base, with
// the pixels of a full burn.
#include "vexil_ui/windows/screenshots/area_picker/annotate/image.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {
namespace {
namespace annotate_image_test {

constexpr float kW = 800, kH = 600;

PickerState drawing_state() {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * size_t(kH) * 4);
  for (size_t i = 0; i < pixels->size(); i += 4) {
    (*pixels)[i] = uint8_t(i / 4 % 251);
    (*pixels)[i + 1] = uint8_t(i / 4 / size_t(kW) % 241);
    (*pixels)[i + 2] = 90;
    (*pixels)[i + 3] = 255;
  }
  PickerState s;
  s.still = Still{pixels, uint32_t(kW), uint32_t(kH), 1};
  s.anchor = PointF{100, 100};
  s.cursor = PointF{700, 500};
  s.settled = true;
  s.annotation_on = true;
  return s;
}

// What a full burn of the committed layers and the gesture's preview gives.
std::vector<uint8_t> burnt_whole(const PickerState& s) {
  auto crop = crop_selection(s, kW, kH);
  auto layers = s.annotate.doc.layers();
  if (auto preview = drag_preview_layer(s.annotate)) layers.push_back(*preview);
  return *burn_annotations(crop->bgra, crop->width, crop->height, layers);
}

TEST(AnnotateImage, NothingToShowWithoutLayersOrGesture) {
  PickerState s = drawing_state();
  AnnotateImage image;
  EXPECT_FALSE(image.refresh(s, kW, kH));
  EXPECT_EQ(image.base_burns(), 0u);
}

TEST(AnnotateImage, ADragDrawsOnlyItsPreviewAndMatchesAFullBurn) {
  PickerState s = drawing_state();
  s.annotate.tool = Tool::rectangle;
  press_left(s, {150, 150}, kW, kH);
  move_annotation(s, {300, 250});
  move_annotation(s, {400, 300});
  release_left(s, {400, 300}, false, kW, kH);
  ASSERT_EQ(s.annotate.doc.layers().size(), 1u);

  AnnotateImage image;
  ASSERT_TRUE(image.refresh(s, kW, kH));
  EXPECT_EQ(image.pixels(), burnt_whole(s));
  const uint64_t burns = image.base_burns(), copies = image.full_copies();

  // An arrow dragged across the rectangle, shrinking back so that old preview pixels must go.
  s.annotate.tool = Tool::arrow;
  press_left(s, {200, 400}, kW, kH);
  const PointF path[] = {{600, 150}, {650, 450}, {350, 300}, {260, 380}};
  for (const PointF& at : path) {
    move_annotation(s, at);
    ASSERT_TRUE(image.refresh(s, kW, kH));
    EXPECT_EQ(image.pixels(), burnt_whole(s)) << at.x << "," << at.y;
  }
  EXPECT_EQ(image.base_burns(), burns);
  EXPECT_EQ(image.full_copies(), copies);
  EXPECT_EQ(image.layers_drawn(), 4u);
  // Painting again without a move draws nothing.
  ASSERT_TRUE(image.refresh(s, kW, kH));
  EXPECT_EQ(image.layers_drawn(), 4u);

  // The release commits the arrow: the base is burnt again with both layers.
  release_left(s, {260, 380}, false, kW, kH);
  ASSERT_TRUE(image.refresh(s, kW, kH));
  EXPECT_EQ(image.base_burns(), burns + 1);
  EXPECT_EQ(image.pixels(), burnt_whole(s));
}

TEST(AnnotateImage, MovingTheBottomOfThreeLayersChangesTheImage) {
  PickerState s = drawing_state();
  s.annotate.tool = Tool::rectangle;
  for (float y : {150.f, 250.f, 350.f}) {
    press_left(s, {150, y}, kW, kH);
    move_annotation(s, {250, y + 50});
    release_left(s, {250, y + 50}, false, kW, kH);
  }
  ASSERT_EQ(s.annotate.doc.layers().size(), 3u);
  AnnotateImage image;
  ASSERT_TRUE(image.refresh(s, kW, kH));
  const std::vector<uint8_t> before = image.pixels();
  // The bottom layer moved: same count, same last layer.
  s.annotate.doc.checkpoint();
  auto& bottom = s.annotate.doc.layers_mut()[0].layer;
  bottom.center.x += 0.2f;
  ++s.annotate.revision;
  ASSERT_TRUE(image.refresh(s, kW, kH));
  EXPECT_NE(image.pixels(), before);
  EXPECT_EQ(image.pixels(), burnt_whole(s));
}

}  // namespace annotate_image_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
