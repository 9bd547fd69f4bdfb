// Feeds arbitrary bytes to the PNG, JPEG, WebP and GIF decoders that read shot files back. A
// small image that decodes is encoded again by the screenshot encoder, in the lossless formats,
// and must decode to the same pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/testing/image_decode.h"

namespace {

using vexil_app::settings::ShotExportFormat;
using vexil_app::testing::DecodedImage;

void check_lossless(const DecodedImage& image) {
  if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > 4096) return;
  if (image.bgra.size() != uint64_t{image.width} * image.height * 4) __builtin_trap();
  auto png = vexil_app::screenshot::encode_image(image.bgra, image.width, image.height,
                                                 ShotExportFormat::Png, 90);
  if (!png.ok()) __builtin_trap();
  auto back = vexil_app::testing::decode_png(*png);
  if (!back || back->width != image.width || back->height != image.height) __builtin_trap();
  // Pixels with alpha 0 may lose their colour; every other pixel comes back exactly.
  for (size_t i = 0; i < image.bgra.size(); i += 4) {
    if (image.bgra[i + 3] == 0 && back->bgra[i + 3] == 0) continue;
    for (size_t k = 0; k < 4; ++k)
      if (image.bgra[i + k] != back->bgra[i + k]) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (auto png = vexil_app::testing::decode_png(bytes)) check_lossless(*png);
  if (auto webp = vexil_app::testing::decode_webp(bytes)) check_lossless(*webp);
  (void)vexil_app::testing::decode_jpeg(bytes);
  if (auto gif = vexil_app::testing::decode_gif(bytes))
    for (const auto& frame : gif->frames) check_lossless(frame.image);
  return 0;
}
