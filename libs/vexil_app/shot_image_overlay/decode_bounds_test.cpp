// Headers that claim more than their file's data can hold, and GIF frames far larger than their
// screen: refused before a pixel buffer or a decoding pass exists.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay {
namespace {

using Bytes = std::vector<uint8_t>;

std::string decode_error(const Bytes& file) {
  auto image = decode_image_bgra(file);
  return image.ok() ? std::string("decoded") : image.error().text;
}

void append(Bytes& b, std::initializer_list<uint8_t> more) {
  for (uint8_t v : more) b.push_back(v);
}
void be16(Bytes& b, uint32_t v) { append(b, {uint8_t(v >> 8), uint8_t(v)}); }
void be32(Bytes& b, uint32_t v) {
  for (int s : {24, 16, 8, 0}) b.push_back(static_cast<uint8_t>(v >> s));
}
void le16(Bytes& b, uint32_t v) { append(b, {uint8_t(v), uint8_t(v >> 8)}); }

Bytes png_header(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  be32(b, w);
  be32(b, h);
  append(b, {8, 6, 0, 0, 0});
  return b;
}

// SOI, then a frame header of type `sof` (0xc0 baseline, 0xc9 arithmetic) for one component.
Bytes jpeg_header(uint8_t sof, uint32_t w, uint32_t h) {
  Bytes b = {0xff, 0xd8, 0xff, sof};
  be16(b, 11);
  b.push_back(8);
  be16(b, h);
  be16(b, w);
  append(b, {1, 1, 0x11, 0});
  return b;
}

Bytes gif_header(uint32_t w, uint32_t h) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  le16(b, w);
  le16(b, h);
  append(b, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // a colour table of two
  return b;
}

Bytes padded(Bytes b, size_t size) {
  b.resize(size, 0);
  return b;
}

TEST(DecodeBounds, ClaimedSizesMustFitTheData) {
  struct Case {
    const char* name;
    Bytes file;
    bool refused;  // for what its data can hold (else: past the check, failing in its codec)
  } cases[] = {
      // The hostile cases: a truncated JPEG of 16000 x 16000 in 5.9 KB, a PNG header of 16384^2.
      {"jpeg 16000^2 in 5.9 KB", padded(jpeg_header(0xc0, 16000, 16000), 5900), true},
      {"png 16384^2 in 1 KB", padded(png_header(16384, 16384), 1024), true},
      {"gif 16000^2 in 4 KB", padded(gif_header(16000, 16000), 4096), true},
      // Within the fill every picture may have, whatever its data.
      {"jpeg 4000^2 in 20 bytes", jpeg_header(0xc0, 4000, 4000), false},
      {"png 4096^2 in 33 bytes", png_header(4096, 4096), false},
      // Enough data for the claim: past the check.
      {"jpeg 16000^2 in 600 KB", padded(jpeg_header(0xc0, 16000, 16000), 600 << 10), false},
      {"png 16384^2 in 40 KB", padded(png_header(16384, 16384), 40 << 10), false},
      // Arithmetic coding packs flat pictures far tighter.
      {"arithmetic jpeg 16000^2 in 5.9 KB", padded(jpeg_header(0xc9, 16000, 16000), 5900), false},
  };
  for (const Case& c : cases) {
    const std::string error = decode_error(c.file);
    EXPECT_EQ(error.rfind("image too large: ", 0) == 0, c.refused) << c.name << ": " << error;
    EXPECT_NE(error, "decoded") << c.name;
  }
  EXPECT_EQ(decode_error(padded(jpeg_header(0xc0, 16000, 16000), 5900)),
            "image too large: 16000 x 16000 pixels in 5900 bytes");
}

// A 1 x 1 screen with a 65535 x 65535 frame: every row of the frame would be decoded.
TEST(DecodeBounds, GifFrameFarLargerThanItsScreenIsRefused) {
  Bytes gif = gif_header(1, 1);
  gif.push_back(0x2c);  // image descriptor
  le16(gif, 0);
  le16(gif, 0);
  le16(gif, 65535);
  le16(gif, 65535);
  gif.push_back(0);
  gif.push_back(2);  // LZW minimum code size, then data up to the file's end
  gif = padded(gif, 64 << 10);
  EXPECT_EQ(decode_error(gif), "image too large: 65535 x 65535 pixels");
}

int gif_append(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A frame taller than its screen: the rows on the screen are drawn; the file is cut right after
// them, which does not matter, since the rows below are never decoded.
TEST(DecodeBounds, GifRowsBelowTheScreenAreNotDecoded) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  GifColorType colors[2] = {{255, 0, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colors);
  EGifPutScreenDesc(gif, 4, 2, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, 4, 4000, false, nullptr);
  std::vector<GifPixelType> line(4);
  size_t after_visible = 0;
  for (int y = 0; y < 4000; ++y) {
    std::fill(line.begin(), line.end(), static_cast<GifPixelType>(y % 2));
    EGifPutLine(gif, line.data(), 4);
    if (y == 1) after_visible = out.size();
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  ASSERT_GT(after_visible, 0u);
  // giflib buffers one block of 255 bytes; cut one block after the visible rows were written.
  ASSERT_GT(out.size(), after_visible + 300);
  out.resize(after_visible + 300);
  auto img = decode_image_bgra(out);
  ASSERT_TRUE(img.ok()) << img.error().text;
  ASSERT_EQ(img->height, 2u);
  EXPECT_EQ(img->pixels[2], 255);      // row 0: red
  EXPECT_EQ(img->pixels[4 * 4], 255);  // row 1: blue
}

}  // namespace
}  // namespace vexil_app::shot_image_overlay
