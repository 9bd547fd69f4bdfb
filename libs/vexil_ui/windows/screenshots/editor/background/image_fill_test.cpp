// The picture fill: colours sampled from a picture, the choice applied to the record, the
// thumbnail's size, and the background colours from swatches.
#include "vexil_ui/windows/screenshots/editor/background/image_fill.h"

#include <gtest/gtest.h>

#include <fstream>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_ui::windows::screenshots::editor::background {
namespace {

using vexil_app::shot_package::BackgroundFill;

// A 4 x 4 BGRA picture whose pixel (x, y) has red 16 x, green 16 y, blue 0xAB and alpha 0x40.
std::vector<uint8_t> ramp() {
  std::vector<uint8_t> px(4 * 4 * 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      uint8_t* p = &px[(y * 4 + x) * 4];
      p[0] = 0xAB, p[1] = uint8_t(16 * y), p[2] = uint8_t(16 * x), p[3] = 0x40;
    }
  return px;
}

TEST(BackgroundImageFill, SamplesAQuarterAndThreeQuartersInAlphaIgnored) {
  const auto px = ramp();
  EXPECT_EQ(sample_colours(px, 4, 4), (PictureColours{"#1010AB", "#3030AB"}));
  // 1 x 1: both samples are the one pixel.
  EXPECT_EQ(sample_colours(std::span(px).first(4), 1, 1), (PictureColours{"#0000AB", "#0000AB"}));
  // Empty pictures and buffers shorter than their size sample nothing.
  EXPECT_FALSE(sample_colours(px, 0, 4));
  EXPECT_FALSE(sample_colours(std::span(px).first(60), 4, 4));
}

TEST(BackgroundImageFill, FileDecodedOrNot) {
  vexil_core::testing::TempDir dir("bg-image");
  const auto png = vexil_app::shot_package::encode_png(ramp(), 4, 4);
  ASSERT_TRUE(png);
  {
    std::ofstream out(dir / "ramp.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.value().data()),
              std::streamsize(png.value().size()));
    std::ofstream text(dir / "notes.txt");
    text << "not a picture\n";
  }
  EXPECT_EQ(sample_picture_file(dir / "ramp.png"), (PictureColours{"#1010AB", "#3030AB"}));
  EXPECT_FALSE(sample_picture_file(dir / "notes.txt"));
  EXPECT_FALSE(sample_picture_file(dir / "missing.png"));
}

TEST(BackgroundImageFill, ChoiceAppliedToTheRecord) {
  AnnotateState state;
  // No background: nothing, not even a redraw.
  EXPECT_EQ(apply_bg_image(state, {"/tmp/a.png", PictureColours{"#111111", "#222222"}}), Effect{});
  EXPECT_FALSE(state.background);

  state.background = new_background();
  state.background->fill = BackgroundFill::Solid;
  state.chosen_bg_preset = "p1";
  // A file that did not decode: the fill and path change, the colours stay.
  EXPECT_EQ(apply_bg_image(state, {"/tmp/notes.txt", std::nullopt}), (Effect{true, true}));
  EXPECT_EQ(state.background->fill, BackgroundFill::Image);
  EXPECT_EQ(state.background->wallpaper, "/tmp/notes.txt");
  EXPECT_EQ(state.background->color, "#1C1C1E");
  EXPECT_EQ(state.background->color2, "#3A2A6A");
  EXPECT_FALSE(state.chosen_bg_preset);
  EXPECT_TRUE(state.preview_dirty);

  apply_bg_image(state, {"/tmp/ramp.png", PictureColours{"#1010AB", "#3030AB"}});
  EXPECT_EQ(state.background->color, "#1010AB");
  EXPECT_EQ(state.background->color2, "#3030AB");

  // A path that is not UTF-8 is refused with a notice; nothing is stored.
  state.notice.reset();
  const Effect bad = apply_bg_image(
      state, {std::string("/tmp/bad\xFF.png"), PictureColours{"#000000", "#000000"}});
  EXPECT_FALSE(bad.remember);
  EXPECT_EQ(state.notice, "shot-overlay-bad-image");
  EXPECT_EQ(state.background->wallpaper, "/tmp/ramp.png");
  EXPECT_EQ(state.background->color, "#1010AB");

  // Removing keeps the image fill.
  EXPECT_EQ(remove_bg_image(state), (Effect{true, true}));
  EXPECT_FALSE(state.background->wallpaper);
  EXPECT_EQ(state.background->fill, BackgroundFill::Image);
  EXPECT_TRUE(state.undo_stack.empty());
  AnnotateState none;
  EXPECT_EQ(remove_bg_image(none), Effect{});
}

TEST(BackgroundImageFill, ThumbnailSizes) {
  const std::pair<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> cases[] = {
      {{4000, 1000}, {192, 48}}, {{100, 50}, {100, 50}}, {{1000, 4000}, {24, 96}},
      {{0, 0}, {1, 1}},          {{1, 10000}, {1, 96}},  {{10000, 1}, {192, 1}},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(thumbnail_size(in.first, in.second), out) << in.first << " x " << in.second;
}

TEST(BackgroundImageFill, BackgroundColoursFromSwatches) {
  AnnotateState state;
  EXPECT_EQ(set_bg_color(state, 0, "#EF4444"), Effect{});
  state.background = new_background();
  state.background->gradient_id = 3;
  // The same colour in other letters changes nothing and keeps the mesh preset.
  EXPECT_EQ(set_bg_color(state, 0, "#1c1c1e"), Effect{});
  EXPECT_EQ(state.background->gradient_id, 3);
  EXPECT_EQ(set_bg_color(state, 1, "#EF4444"), (Effect{true, true}));
  EXPECT_EQ(state.background->color2, "#EF4444");
  EXPECT_EQ(state.background->color, "#1C1C1E");
  EXPECT_FALSE(state.background->gradient_id);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::background
