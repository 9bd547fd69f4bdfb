#include "vexil_app/shot_watermark/shot_watermark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexil_app::shot_watermark {
namespace {

// The bytes a reader of the watermark collects: the low bit of each pixel's first byte, eight
// at a time, most significant first.
std::vector<uint8_t> read_bits(const std::vector<uint8_t>& px, size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  for (size_t k = 0; k < bytes * 8; ++k)
    out[k / 8] = static_cast<uint8_t>((out[k / 8] << 1) | (px[k * 4] & 1));
  return out;
}

TEST(EmbedLsbWatermark, PayloadInTheFirstEightyPixels) {
  // 10 x 8 = 80 pixels, all bytes 0x55 (low bit 1): exactly room for "VXWM", 1, 0, 3, "abc".
  std::vector<uint8_t> px(80 * 4, 0x55);
  embed_lsb_watermark(px, 10, 8, "  abc \n");
  const std::vector<uint8_t> want = {'V', 'X', 'W', 'M', 1, 0, 3, 'a', 'b', 'c'};
  EXPECT_EQ(read_bits(px, 10), want);
  for (size_t i = 0; i < px.size(); ++i) {
    if (i % 4 == 0)
      EXPECT_EQ(px[i] & 0xFE, 0x54) << i;  // only the low bit of the blue byte changes
    else
      EXPECT_EQ(px[i], 0x55) << i;
  }
}

TEST(EmbedLsbWatermark, TooSmallEmptyOrShortLeavesTheImage) {
  std::vector<uint8_t> px(79 * 4, 0x55);
  const auto before = px;
  embed_lsb_watermark(px, 79, 1, "abc");  // 79 pixels for an 80-bit payload
  embed_lsb_watermark(px, 79, 1, " \t\u3000");
  embed_lsb_watermark(px, 0, 1, "a");
  EXPECT_EQ(px, before);
  std::vector<uint8_t> short_buf(100 * 4 - 1, 0x55);
  embed_lsb_watermark(short_buf, 10, 10, "abc");
  EXPECT_EQ(short_buf, std::vector<uint8_t>(100 * 4 - 1, 0x55));
}

TEST(EmbedLsbWatermark, LongTextIsCutAtACharacterBoundary) {
  // 65534 ASCII bytes and then a 3-byte character: the cut at 65535 would split it, so the text
  // keeps 65534 bytes.
  std::string text(65534, 'x');
  text += "\u20AC";
  text += "tail";
  const uint32_t w = 1024, h = 520;  // 532480 pixels >= 8 x (65534 + 7)
  std::vector<uint8_t> px(size_t{w} * h * 4, 0);
  embed_lsb_watermark(px, w, h, text);
  auto head = read_bits(px, 7);
  EXPECT_EQ(head[5], 0xFF);
  EXPECT_EQ(head[6], 0xFE);  // 65534
  auto all = read_bits(px, 7 + 65534 + 1);
  EXPECT_EQ(all[7 + 65533], 'x');
  EXPECT_EQ(all[7 + 65534], 0);  // nothing written past the payload

  // Plain ASCII longer than 65535 bytes keeps exactly 65535.
  std::vector<uint8_t> px2(size_t{w} * h * 4, 0);
  embed_lsb_watermark(px2, w, h, std::string(70000, 'y'));
  auto head2 = read_bits(px2, 7);
  EXPECT_EQ(head2[5], 0xFF);
  EXPECT_EQ(head2[6], 0xFF);
}

}  // namespace
}  // namespace vexil_app::shot_watermark
