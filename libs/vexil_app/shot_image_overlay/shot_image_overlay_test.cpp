#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/testing/image_decode.h"

namespace vexil_app::shot_image_overlay {
namespace {
namespace shot_image_overlay_test {

namespace fs = std::filesystem;
using testing::decode_gif;
using testing::read_file;

std::vector<uint8_t> solid(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::vector<uint8_t> p(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

class CompareGif : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil-gif-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(CompareGif, TwoFramesInOrderWithTheirOwnPalettesLoopingForever) {
  const auto before = solid(30, 20, 255, 255, 255, 255);
  auto after = before;
  for (uint32_t y = 5; y < 15; ++y) {
    for (uint32_t x = 5; x < 25; ++x) {
      uint8_t* p = &after[(y * 30 + x) * 4];
      p[0] = 0, p[1] = 0, p[2] = 200;
    }
  }
  const GifFrame frames[] = {{before, 30, 20}, {after, 30, 20}};
  ASSERT_TRUE(encode_compare_gif(dir_ / "cmp.gif", frames, 500).ok());
  auto gif = decode_gif(read_file(dir_ / "cmp.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->version, "89a");
  EXPECT_EQ(gif->width, 30u);
  EXPECT_EQ(gif->height, 20u);
  EXPECT_FALSE(gif->global_color_map);
  EXPECT_EQ(gif->loop_count, 0);
  ASSERT_EQ(gif->frames.size(), 2u);
  for (const auto& f : gif->frames) {
    EXPECT_TRUE(f.local_color_map);
    EXPECT_EQ(f.delay_cs, 50);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.transparent, -1);
  }
  EXPECT_EQ(gif->frames[0].image.bgra, before);
  EXPECT_EQ(gif->frames[1].image.bgra, after);
}

TEST_F(CompareGif, DelayInHundredths) {
  const auto px = solid(2, 2, 1, 2, 3, 255);
  const GifFrame frame{px, 2, 2};
  const std::pair<uint32_t, int> cases[] = {{0, 2},          {19, 2},         {20, 2},
                                            {29, 2},         {30, 3},         {1000, 100},
                                            {655349, 65534}, {655360, 65535}, {4000000000u, 65535}};
  for (const auto& [delay_ms, cs] : cases) {
    auto bytes = encode_compare_gif_bytes({&frame, 1}, delay_ms);
    ASSERT_TRUE(bytes.ok()) << delay_ms;
    auto gif = decode_gif(*bytes);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames.at(0).delay_cs, cs) << delay_ms;
  }
}

TEST_F(CompareGif, OnlyFullyTransparentPixelsAreTransparent) {
  std::vector<uint8_t> px = solid(4, 1, 0, 0, 0, 0);  // transparent black
  px[4] = 10, px[5] = 20, px[6] = 30, px[7] = 1;      // nearly transparent: opaque
  px[8] = 90, px[9] = 80, px[10] = 70, px[11] = 255;
  px[12] = 50, px[13] = 60, px[14] = 70, px[15] = 0;  // transparent with a colour
  const GifFrame frame{px, 4, 1};
  auto gif = decode_gif(*encode_compare_gif_bytes({&frame, 1}, 100));
  ASSERT_TRUE(gif);
  const auto& f = gif->frames.at(0);
  ASSERT_GE(f.transparent, 0);
  const auto& out = f.image.bgra;
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 8),
            (std::vector<uint8_t>{10, 20, 30, 255}));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.begin() + 12),
            (std::vector<uint8_t>{90, 80, 70, 255}));
  EXPECT_EQ(out[15], 0);
}

TEST_F(CompareGif, ManyColoursAreReducedToOnePaletteOfAtMost256) {
  std::vector<uint8_t> px(64 * 64 * 4);
  for (std::size_t i = 0; i < 64 * 64; ++i) {
    px[i * 4] = uint8_t(i), px[i * 4 + 1] = uint8_t(i >> 4), px[i * 4 + 2] = uint8_t(i * 3);
    px[i * 4 + 3] = 255;
  }
  const GifFrame frame{px, 64, 64};
  auto gif = decode_gif(*encode_compare_gif_bytes({&frame, 1}, 100));
  ASSERT_TRUE(gif);
  const auto& out = gif->frames.at(0).image.bgra;
  ASSERT_EQ(out.size(), px.size());
  // Close to the source on average (dithered palette), never transparent.
  double err = 0;
  for (std::size_t i = 0; i < px.size(); ++i) {
    if (i % 4 == 3) {
      ASSERT_EQ(out[i], 255);
    } else {
      err += std::abs(int(out[i]) - int(px[i]));
    }
  }
  EXPECT_LT(err / (64 * 64 * 3), 12.0);
}

TEST_F(CompareGif, ErrorsWriteNothing) {
  const fs::path p = dir_ / "x.gif";
  EXPECT_EQ(encode_compare_gif(p, {}, 500).error(), "gif needs frames");

  const auto good = solid(3, 3, 1, 2, 3, 255);
  const std::vector<uint8_t> short_px(3 * 3 * 4 - 4, 0);
  const GifFrame frames[] = {{good, 3, 3}, {short_px, 3, 3}};
  EXPECT_EQ(encode_compare_gif(p, frames, 500).error(), "gif frame");
  EXPECT_FALSE(fs::exists(p));

  const std::vector<uint8_t> wide(65536 * 4, 255);
  const GifFrame too_wide{wide, 65536, 1};
  auto r = encode_compare_gif(p, {&too_wide, 1}, 500);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("65535"), std::string::npos) << r.error();
  EXPECT_FALSE(fs::exists(p));

  const GifFrame empty{{}, 0, 4};
  EXPECT_FALSE(encode_compare_gif(p, {&empty, 1}, 500).ok());
  EXPECT_FALSE(fs::exists(p));

  // A folder that does not exist: the file system's text.
  const GifFrame ok{good, 3, 3};
  auto w = encode_compare_gif(dir_ / "missing" / "x.gif", {&ok, 1}, 500);
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

// The tests' own decoders take only what the data can hold: a GIF whose frame claims 65535 x
// 65535 pixels in a few hundred bytes, or a PNG whose header does, is refused before any codec
// library sees it (the fuzzer's 200-byte GIF took seconds there).
TEST(TestDecoders, ClaimsTheDataCannotHoldAreRefused) {
  std::vector<uint8_t> px(24 * 16 * 4, 0x80);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  const auto gif =
      screenshot::encode_image(px, 24, 16, settings::ShotExportFormat::Gif, 90).value();
  std::vector<uint8_t> bytes(gif.begin(), gif.end());
  ASSERT_TRUE(decode_gif(bytes).has_value());
  const std::vector<uint8_t> frame = {0x2c, 0, 0, 0, 0, 24, 0, 16, 0};
  auto at = std::search(bytes.begin(), bytes.end(), frame.begin(), frame.end());
  ASSERT_NE(at, bytes.end());
  at[5] = at[6] = at[7] = at[8] = 0xff;
  uint64_t before = testing::library_decodes();
  EXPECT_FALSE(decode_gif(bytes).has_value());
  EXPECT_EQ(testing::library_decodes(), before) << "the GIF reached giflib";

  const auto png =
      screenshot::encode_image(px, 24, 16, settings::ShotExportFormat::Png, 90).value();
  std::vector<uint8_t> huge(png.begin(), png.end());
  before = testing::library_decodes();
  ASSERT_TRUE(testing::decode_png(huge).has_value());
  ASSERT_EQ(testing::library_decodes(), before + 1);  // the counter sees what is decoded
  huge[16] = huge[17] = huge[20] = huge[21] = 0;  // IHDR: 65535 x 65535 (its CRC is not checked)
  huge[18] = huge[19] = huge[22] = huge[23] = 0xff;
  before = testing::library_decodes();
  EXPECT_FALSE(testing::decode_png(huge).has_value());
  EXPECT_EQ(testing::library_decodes(), before) << "the PNG reached libpng";
}

}  // namespace shot_image_overlay_test
}  // namespace
}  // namespace vexil_app::shot_image_overlay
