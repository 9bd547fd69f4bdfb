#include "vexil_capture/x11/grab.h"

#include <gtest/gtest.h>

namespace vexil_capture::x11 {
namespace {

TEST(ZpixmapToBgra, StandardLayoutKeepsBytesAndForcesAlpha) {
  PixelFormat fmt;  // depth 24, 32 bits a pixel, LSB first, 0xRRGGBB
  // 3 × 2 pixels; rows of 12 bytes.
  const std::vector<uint8_t> src = {1,  2,  3,  0, 4,  5,  6,  9, 7,  8,  9,  0,
                                    10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 77};
  std::vector<uint8_t> dst(24);
  ASSERT_TRUE(zpixmap_to_bgra(src.data(), src.size(), fmt, 3, 2, dst.data()));
  EXPECT_EQ(dst, (std::vector<uint8_t>{1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255,
                                       10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}));
  EXPECT_FALSE(zpixmap_to_bgra(src.data(), src.size() - 1, fmt, 3, 2, dst.data()));
}

TEST(CopyBgrxOpaque, EveryWidthAroundTheVectorStepWithPackedAndPaddedRows) {
  for (uint32_t pad : {0u, 8u}) {
    for (uint32_t width = 1; width <= 40; ++width) {
      const uint32_t height = 3;
      const uint64_t stride = uint64_t(width) * 4 + pad;
      std::vector<uint8_t> src(stride * height);
      for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 1);
      std::vector<uint8_t> dst(size_t(width) * height * 4 + 4, 0xee);
      copy_bgrx_opaque(src.data(), stride, width, height, dst.data());
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < width * 4; ++i) {
          const uint8_t want = i % 4 == 3 ? 255 : src[y * stride + i];
          ASSERT_EQ(dst[y * width * 4 + i], want)
              << "pad " << pad << ", width " << width << ", row " << y << ", byte " << i;
        }
      }
      EXPECT_EQ(dst.back(), 0xee) << "wrote past the rows, width " << width;
    }
  }
}

TEST(ZpixmapToBgra, OtherLayouts) {
  const struct {
    const char* name;
    PixelFormat fmt;
    std::vector<uint8_t> src;  // one row of two pixels (padded to the scanline pad)
    std::vector<uint8_t> bgra;
  } cases[] = {
      {"32 bits, MSB first",
       {24, 32, 32, false, 0xff0000, 0x00ff00, 0x0000ff},
       {0, 0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40},
       {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255}},
      {"32 bits, red in the low byte",
       {24, 32, 32, true, 0x0000ff, 0x00ff00, 0xff0000},
       {0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0},
       {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255}},
      {"24 bits packed, padded row",
       {24, 24, 32, true, 0xff0000, 0x00ff00, 0x0000ff},
       {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0},
       {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255}},
      {"16 bits 565",
       {16, 16, 32, true, 0xf800, 0x07e0, 0x001f},
       {0xff, 0xff, 0x00, 0xf8},  // white, pure red
       {255, 255, 255, 255, 0, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> dst(8);
    ASSERT_TRUE(zpixmap_to_bgra(c.src.data(), c.src.size(), c.fmt, 2, 1, dst.data()));
    EXPECT_EQ(dst, c.bgra);
  }
  PixelFormat eight{8, 8, 32, true, 0, 0, 0};
  std::vector<uint8_t> src(4), dst(8);
  EXPECT_FALSE(zpixmap_to_bgra(src.data(), src.size(), eight, 2, 1, dst.data()));
}

TEST(ZpixmapStride, RowsArePaddedToTheScanlinePad) {
  PixelFormat f24{24, 24, 32, true, 0xff0000, 0xff00, 0xff};
  EXPECT_EQ(zpixmap_stride(f24, 2), 8u);
  EXPECT_EQ(zpixmap_stride(f24, 4), 12u);
  PixelFormat f32;
  EXPECT_EQ(zpixmap_stride(f32, 1920), 7680u);
}

}  // namespace
}  // namespace vexil_capture::x11
