// The editor's finished picture with its background, composed through the still renderer on
// Mesa's software renderer: the canvas around the card and the output size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vexil_ui/windows/screenshots/editor/output/output.h"

namespace vexil_ui::windows::screenshots::editor::output {
namespace {

using vexil_app::shot_package::BackgroundFill;

class OutputBackgroundGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
};

AnnotateState shot_state(uint32_t w, uint32_t h) {
  AnnotateState state;
  auto px = std::make_shared<std::vector<uint8_t>>(size_t{w} * h * 4);
  for (size_t i = 0; i < px->size(); i += 4)
    (*px)[i] = 0, (*px)[i + 1] = 200, (*px)[i + 2] = 0, (*px)[i + 3] = 255;
  state.image.pixels = px;
  state.image.width = w;
  state.image.height = h;
  return state;
}

const uint8_t* at(const vexil_app::bgra::Image& image, uint32_t x, uint32_t y) {
  return image.pixels.data() + (size_t{y} * image.width + x) * 4;
}

TEST_F(OutputBackgroundGl, TheFinishedPictureIsTheComposedCanvas) {
  AnnotateState state = shot_state(200, 100);
  EXPECT_FALSE(needs_flatten(state));
  state.background = vexil_app::shot_package::BackgroundStyle{};
  state.background->fill = BackgroundFill::Solid;
  state.background->color = "#204060";
  state.background->padding = 0.25f;
  state.background->shadow = 0;
  state.background->radius = 0;
  // A background alone makes the copy on close copy the composed picture.
  EXPECT_TRUE(needs_flatten(state));
  auto picture = compose_output(output_job(state));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 400u);
  EXPECT_EQ(picture->height, 200u);
  // The corner from the background, the centre from the shot.
  EXPECT_EQ(at(*picture, 2, 2)[0], 0x60);
  EXPECT_EQ(at(*picture, 2, 2)[2], 0x20);
  EXPECT_EQ(at(*picture, 200, 100)[1], 200);

  // A fixed output width: the canvas follows it and keeps its proportions.
  state.output_size = vexil_app::shot_package::OutSize{800, 0};
  picture = compose_output(output_job(state));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 800u);
  EXPECT_EQ(picture->height, 400u);
  const auto png = render_output_png(output_job(state));
  ASSERT_TRUE(png);
  EXPECT_GT(png->size(), 8u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
