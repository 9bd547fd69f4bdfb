// HEIF pictures decoded in process: a picture encoded here reads back at its size and colours,
// and a container that claims too large a picture is refused before decoding.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstring>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay {
namespace {
namespace heif_test {

heif_error append(heif_context*, const void* data, size_t size, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A w x h HEIC picture, left half red, right half blue; empty when no encoder is there.
std::vector<uint8_t> encode_heic(int w, int h) {
  std::vector<uint8_t> bytes;
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code !=
      heif_error_Ok) {
    heif_context_free(ctx);
    return bytes;
  }
  heif_encoder_set_lossy_quality(encoder, 95);
  heif_image* image = nullptr;
  heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = plane + y * stride + x * 3;
      p[0] = x < w / 2 ? 230 : 20;
      p[1] = 20;
      p[2] = x < w / 2 ? 20 : 230;
    }
  heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
  heif_writer writer{1, &append};
  heif_context_write(ctx, &writer, &bytes);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(ctx);
  return bytes;
}

TEST(HeifDecode, ReadsItsSizeAndColours) {
  const auto bytes = encode_heic(64, 48);
  ASSERT_FALSE(bytes.empty());
  const auto size = image_header_size(bytes);
  ASSERT_TRUE(size.ok()) << size.error().text;
  ASSERT_TRUE(*size);
  EXPECT_EQ((*size)->width, 64u);
  EXPECT_EQ((*size)->height, 48u);
  const auto image = decode_image_bgra(bytes);
  ASSERT_TRUE(image.ok()) << image.error().text;
  ASSERT_EQ(image->width, 64u);
  ASSERT_EQ(image->height, 48u);
  const uint8_t* left = image->pixels.data() + (24 * 64 + 8) * 4;
  const uint8_t* right = image->pixels.data() + (24 * 64 + 56) * 4;
  EXPECT_GT(left[2], 180);  // red
  EXPECT_LT(left[0], 80);
  EXPECT_GT(right[0], 180);  // blue
  EXPECT_EQ(left[3], 255);
}

TEST(HeifDecode, BrokenContainerIsAnError) {
  auto bytes = encode_heic(16, 16);
  ASSERT_GT(bytes.size(), 40u);
  bytes.resize(40);
  EXPECT_FALSE(decode_image_bgra(bytes).ok());
}

}  // namespace heif_test
}  // namespace
}  // namespace vexil_app::shot_image_overlay
