#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/testing/image_decode.h"

namespace vexil_app::screenshot {
namespace {
namespace image_test {

namespace fs = std::filesystem;
using settings::ShotExportFormat;
using testing::decode_gif;
using testing::decode_jpeg;
using testing::decode_png;
using testing::decode_webp;
using testing::read_file;

// Pixels that exercise every channel: gradients, a hard edge, translucent and fully transparent
// pixels that still carry colour.
std::vector<uint8_t> test_pixels(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p(std::size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(std::size_t(y) * w + x) * 4];
      q[0] = uint8_t(x * 7 + y);
      q[1] = uint8_t(y * 13);
      q[2] = x < w / 2 ? 250 : uint8_t(x ^ y);
      q[3] = (x + y) % 5 == 0 ? 0 : uint8_t(255 - (x * y) % 200);
    }
  }
  return p;
}

std::vector<uint8_t> solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> bgra) {
  std::vector<uint8_t> p(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) std::copy(bgra.begin(), bgra.end(), &p[i]);
  return p;
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil-shot-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

using SaveImage = TempDir;

TEST_F(SaveImage, PngAndWebpRoundTripExactly) {
  const uint32_t w = 37, h = 23;
  const auto pixels = test_pixels(w, h);
  ASSERT_TRUE(save_image(dir_ / "a.png", pixels, w, h, ShotExportFormat::Png, 90).ok());
  auto png = decode_png(read_file(dir_ / "a.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, w);
  EXPECT_EQ(png->height, h);
  EXPECT_EQ(png->bgra, pixels);

  ASSERT_TRUE(save_image(dir_ / "a.webp", pixels, w, h, ShotExportFormat::Webp, 90).ok());
  const auto webp_bytes = read_file(dir_ / "a.webp");
  ASSERT_GE(webp_bytes.size(), 16u);
  EXPECT_EQ(std::string(webp_bytes.begin() + 12, webp_bytes.begin() + 16), "VP8L");  // lossless
  auto webp = decode_webp(webp_bytes);
  ASSERT_TRUE(webp);
  EXPECT_EQ(webp->width, w);
  EXPECT_EQ(webp->height, h);
  EXPECT_EQ(webp->bgra, pixels);
}

TEST_F(SaveImage, FormatDecidesTheEncodingNotTheExtension) {
  const auto pixels = test_pixels(8, 8);
  for (const char* name : {"x.jpg", "noext", "x.PNG"}) {
    ASSERT_TRUE(save_image(dir_ / name, pixels, 8, 8, ShotExportFormat::Png, 90).ok()) << name;
    const auto bytes = read_file(dir_ / name);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << name;
    EXPECT_EQ(decode_png(bytes)->bgra, pixels) << name;
  }
  // An existing file is replaced, and nothing else is left in the folder.
  ASSERT_TRUE(
      save_image(dir_ / "x.jpg", solid(2, 2, {1, 2, 3, 255}), 2, 2, ShotExportFormat::Png, 90)
          .ok());
  EXPECT_EQ(decode_png(read_file(dir_ / "x.jpg"))->width, 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

// Annex K tables of ITU T.81 in natural order.
constexpr std::array<uint16_t, 64> LUMA = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint16_t, 64> CHROMA = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

std::array<uint16_t, 64> scaled(const std::array<uint16_t, 64>& base, int q) {
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  std::array<uint16_t, 64> out{};
  for (int i = 0; i < 64; ++i) out[i] = uint16_t(std::clamp((base[i] * scale + 50) / 100, 1, 255));
  return out;
}

TEST_F(SaveImage, JpegQuantisationSamplingAndTablesFollowTheQuality) {
  const auto pixels = test_pixels(40, 24);
  // quality passed → quality the tables are scaled with
  const std::pair<int, int> cases[] = {{90, 90}, {10, 40},   {40, 40},
                                       {75, 75}, {100, 100}, {255, 100}};
  for (const auto& [quality, effective] : cases) {
    const fs::path p = dir_ / (std::to_string(quality) + "q.jpg");
    ASSERT_TRUE(save_image(p, pixels, 40, 24, ShotExportFormat::Jpeg, uint8_t(quality)).ok());
    auto jpeg = decode_jpeg(read_file(p));
    ASSERT_TRUE(jpeg) << quality;
    EXPECT_EQ(jpeg->luma_quant, scaled(LUMA, effective)) << quality;
    EXPECT_EQ(jpeg->chroma_quant, scaled(CHROMA, effective)) << quality;
    EXPECT_TRUE(jpeg->jfif);
    EXPECT_FALSE(jpeg->progressive);
    EXPECT_TRUE(jpeg->ycbcr);
    ASSERT_EQ(jpeg->components, 3);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(jpeg->h_samp[c], 1) << "component " << c;
      EXPECT_EQ(jpeg->v_samp[c], 1) << "component " << c;
    }
    // The standard Huffman tables of Annex K.3, not optimised ones.
    EXPECT_EQ(jpeg->dc_bits[0], (std::array<uint8_t, 16>{0, 1, 5, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(jpeg->dc_bits[1], (std::array<uint8_t, 16>{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(jpeg->ac_bits[0],
              (std::array<uint8_t, 16>{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}));
  }
}

TEST_F(SaveImage, JpegFlattensOntoWhite) {
  struct Case {
    std::array<uint8_t, 4> bgra;
    std::array<int, 3> rgb;
  } cases[] = {
      {{10, 20, 30, 0}, {255, 255, 255}},   // fully transparent: white
      {{0, 0, 255, 128}, {255, 127, 127}},  // half-transparent red
      {{40, 80, 120, 255}, {120, 80, 40}},  // opaque: unchanged
      {{0, 0, 0, 1}, {254, 254, 254}},      // (1 × 0 + 254 × 255) div 255
  };
  for (const auto& c : cases) {
    const fs::path p = dir_ / "flat.jpg";
    ASSERT_TRUE(save_image(p, solid(16, 16, c.bgra), 16, 16, ShotExportFormat::Jpeg, 100).ok());
    auto jpeg = decode_jpeg(read_file(p));
    ASSERT_TRUE(jpeg);
    const uint8_t* px = &jpeg->image.bgra[(8 * 16 + 8) * 4];
    EXPECT_NEAR(px[2], c.rgb[0], 1) << int(c.bgra[3]);
    EXPECT_NEAR(px[1], c.rgb[1], 1) << int(c.bgra[3]);
    EXPECT_NEAR(px[0], c.rgb[2], 1) << int(c.bgra[3]);
  }
}

TEST_F(SaveImage, GifIsOneLoopingFrameOfHalfASecond) {
  // Few colours, so the palette holds them all and the frame reads back exactly.
  auto pixels = solid(20, 10, {255, 0, 0, 255});
  for (uint32_t x = 0; x < 10; ++x) {
    uint8_t* q = &pixels[(5 * 20 + x) * 4];
    q[0] = 0, q[1] = 200, q[2] = 30;
  }
  ASSERT_TRUE(save_image(dir_ / "a.gif", pixels, 20, 10, ShotExportFormat::Gif, 90).ok());
  auto gif = decode_gif(read_file(dir_ / "a.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->version, "89a");
  EXPECT_EQ(gif->width, 20u);
  EXPECT_EQ(gif->height, 10u);
  ASSERT_EQ(gif->frames.size(), 1u);
  EXPECT_EQ(gif->frames[0].delay_cs, 50);
  EXPECT_EQ(gif->loop_count, 0);
  EXPECT_EQ(gif->frames[0].image.bgra, pixels);
}

TEST_F(SaveImage, Errors) {
  struct Case {
    ShotExportFormat format;
    uint32_t w, h;
    std::size_t bytes;
    std::string message;
  } cases[] = {
      {ShotExportFormat::Webp, 4, 4, 4 * 4 * 4 - 1, "encode failed: webp"},
      {ShotExportFormat::Jpeg, 4, 4, 4 * 4 * 4 - 1, "encode failed: jpeg"},
      {ShotExportFormat::Jpeg, 65536, 1, 65536 * 4,
       "encode failed: JPEG image size 65536x1 is outside 1..65535"},
      {ShotExportFormat::Gif, 4, 4, 4 * 4 * 4 - 4, "encode failed: gif frame"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> pixels(c.bytes, 0x80);
    auto r = save_image(dir_ / "e", pixels, c.w, c.h, c.format, 90);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().kind(), ScreenshotError::Kind::Encode);
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_FALSE(fs::exists(dir_ / "e"));
  }
  // Too large for libjpeg though within the format's range: the encoder's own text.
  std::vector<uint8_t> wide(65501 * 4, 0x80);
  auto r = save_image(dir_ / "e.jpg", wide, 65501, 1, ShotExportFormat::Jpeg, 90);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ScreenshotError::Kind::Encode);
  EXPECT_NE(r.error().text().find("65500"), std::string::npos) << r.error().text();

  auto io = save_image(dir_ / "missing" / "a.png", solid(2, 2, {0, 0, 0, 255}), 2, 2,
                       ShotExportFormat::Png, 90);
  ASSERT_FALSE(io.ok());
  EXPECT_EQ(io.error().kind(), ScreenshotError::Kind::Io);
  EXPECT_EQ(io.error().io_error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(io.error().message().rfind("I/O error: ", 0), 0u);
}

TEST(ScreenshotError, Texts) {
  EXPECT_EQ(ScreenshotError(vexil_capture::CaptureError::encoder("x")).message(),
            "capture failed: encoder error: x");
  EXPECT_EQ(ScreenshotError::encode("webp").message(), "encode failed: webp");
  EXPECT_EQ(ScreenshotError::cancelled().message(), "cancelled");
  EXPECT_EQ(ScreenshotError::accessibility_required().message(),
            "scrolling capture needs Accessibility permission");
  EXPECT_EQ(ScreenshotError::io(std::make_error_code(std::errc::permission_denied)).message(),
            "I/O error: Permission denied");
}

// ---- scaling -----------------------------------------------------------------------------

// An image whose every pixel differs: channel c of pixel (x, y) = 10 × (y × w + x) + c.
std::vector<uint8_t> numbered(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
    for (int c = 0; c < 4; ++c) p[i * 4 + c] = uint8_t(10 * i + c);
  }
  return p;
}

TEST(DownscaleTo1x, BlockAverages) {
  // 3 × 3 by 2: 1.5 rounds to 2; (0, 0) averages the top-left 2 × 2, (1, 1) is source (2, 2) alone.
  const auto src = numbered(3, 3);
  const BgraImage out = downscale_to_1x(src, 3, 3, 2.0);
  ASSERT_EQ(out.width, 2u);
  ASSERT_EQ(out.height, 2u);
  const auto px = [&](uint32_t x, uint32_t y, int c) {
    return int(out.pixels[(y * 2 + x) * 4 + c]);
  };
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(px(0, 0, c), (0 + 10 + 30 + 40) / 4 + c);
    EXPECT_EQ(px(1, 0, c), (20 + 50) / 2 + c);
    EXPECT_EQ(px(0, 1, c), (60 + 70) / 2 + c);
    EXPECT_EQ(px(1, 1, c), 80 + c);
  }
  // Integer averages truncate: (1 + 2) / 2 = 1.
  std::vector<uint8_t> two = {1, 1, 1, 1, 2, 2, 2, 2};
  EXPECT_EQ(downscale_to_1x(two, 2, 1, 2.0).pixels, (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST(DownscaleTo1x, FactorsAndSizes) {
  struct Case {
    uint32_t w, h;
    double factor;
    uint32_t nw, nh;
  } cases[] = {
      {10, 10, 1.01, 10, 10},    // not above 1.01: unchanged
      {100, 100, 1.02, 98, 98},  // scales
      {1, 1, 3.0, 1, 1},         // never below 1
      {2880, 1800, 2.0, 1440, 900},
      {5, 4, 1.0, 5, 4},
      {5, 4, 0.5, 5, 4},
      {5, 4, std::nan(""), 5, 4},
      {5, 4, 1e300, 1, 1},
  };
  for (const auto& c : cases) {
    const auto src = numbered(c.w, c.h);
    const BgraImage out = downscale_to_1x(src, c.w, c.h, c.factor);
    EXPECT_EQ(out.width, c.nw) << c.factor;
    EXPECT_EQ(out.height, c.nh) << c.factor;
    EXPECT_EQ(out.pixels.size(), std::size_t(c.nw) * c.nh * 4) << c.factor;
    if (c.nw == c.w && c.nh == c.h) {
      EXPECT_EQ(out.pixels, src) << c.factor;
    }
  }
  // A buffer shorter than its size is returned as it is, never read past its end.
  std::vector<uint8_t> short_buf(15, 7);
  EXPECT_EQ(downscale_to_1x(short_buf, 2, 2, 2.0).pixels, short_buf);
}

TEST(ScaleBgra, TriangleFilterWeights) {
  // 4 × 1 → 2 × 1: taps (0.75, 0.75, 0.25) / 1.75 and (0.25, 0.75, 0.75) / 1.75.
  std::vector<uint8_t> src;
  for (int v : {0, 70, 140, 210}) {
    src.push_back(uint8_t(v));
    src.push_back(9);
    src.push_back(255);
    src.push_back(255);
  }
  const BgraImage out = scale_bgra(src, 4, 1, 0.5f);
  ASSERT_EQ(out.width, 2u);
  ASSERT_EQ(out.height, 1u);
  EXPECT_EQ(out.pixels, (std::vector<uint8_t>{50, 9, 255, 255, 160, 9, 255, 255}));

  // The vertical pass works the same way: a 1 × 4 column.
  const BgraImage col = scale_bgra(src, 1, 4, 0.5f);
  ASSERT_EQ(col.width, 1u);
  ASSERT_EQ(col.height, 2u);
  EXPECT_EQ(col.pixels, (std::vector<uint8_t>{50, 9, 255, 255, 160, 9, 255, 255}));

  // A flat image stays flat.
  const auto flat = solid(50, 30, {12, 34, 56, 78});
  const BgraImage small = scale_bgra(flat, 50, 30, 0.3f);
  EXPECT_EQ(small.pixels, solid(15, 9, {12, 34, 56, 78}));
}

TEST(ScaleBgra, FactorClampsAndUnchangedCopies) {
  struct Case {
    uint32_t w, h;
    float factor;
    uint32_t nw, nh;
  } cases[] = {
      {100, 60, 0.01f, 5, 3},       // raised to 0.05
      {100, 60, 0.9995f, 100, 60},  // from 0.999 on: unchanged
      {100, 60, 2.0f, 100, 60},     // lowered to 1
      {100, 60, 0.5f, 50, 30},
      {3, 3, 0.9f, 3, 3},    // rounds back to the same size: unchanged
      {10, 1, 0.05f, 1, 1},  // at least 1
      {100, 60, std::nanf(""), 100, 60},
  };
  for (const auto& c : cases) {
    const auto src = numbered(c.w, c.h);
    const BgraImage out = scale_bgra(src, c.w, c.h, c.factor);
    EXPECT_EQ(out.width, c.nw) << c.factor;
    EXPECT_EQ(out.height, c.nh) << c.factor;
    EXPECT_EQ(out.pixels.size(), std::size_t(c.nw) * c.nh * 4) << c.factor;
    if (c.nw == c.w && c.nh == c.h) {
      EXPECT_EQ(out.pixels, src) << c.factor;
    }
  }
  std::vector<uint8_t> short_buf(15, 7);
  const BgraImage same = scale_bgra(short_buf, 4, 4, 0.5f);
  EXPECT_EQ(same.pixels, short_buf);
  EXPECT_EQ(same.width, 4u);
  EXPECT_EQ(same.height, 4u);
}

}  // namespace image_test
}  // namespace
}  // namespace vexil_app::screenshot
