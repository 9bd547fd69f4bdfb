// The compare GIF over the GIF core of native/ (libimagequant palettes, giflib file), which the
// area-recording GIF writer shares.
#include <cstring>
#include <new>

#include "native/gif_encode.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/fs.h"

namespace vexil_app::shot_image_overlay {
namespace {

using vexil_core::Err;
using vexil_core::Result;
namespace gif = vexil_native::gif;

Result<gif::IndexedFrame, std::string> quantise(const GifFrame& frame) {
  const uint64_t need = uint64_t{frame.width} * 4 * frame.height;
  if (frame.bgra.size() < need) return Err{std::string("gif frame")};
  if (frame.width == 0 || frame.height == 0 || frame.width > 65535 || frame.height > 65535) {
    return gif::quantise_rgba(nullptr, frame.width, frame.height, {});
  }
  // RGBA with the transparency rule of the format: alpha 0 is the transparent entry, every other
  // pixel is opaque.
  std::vector<uint8_t> rgba(static_cast<std::size_t>(need));
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const uint8_t a = frame.bgra[i + 3];
    if (a == 0) {
      std::memset(&rgba[i], 0, 4);
    } else {
      rgba[i] = frame.bgra[i + 2];
      rgba[i + 1] = frame.bgra[i + 1];
      rgba[i + 2] = frame.bgra[i];
      rgba[i + 3] = 255;
    }
  }
  return gif::quantise_rgba(rgba.data(), frame.width, frame.height, gif::QuantiseOptions{});
}

}  // namespace

Result<std::vector<uint8_t>, std::string> encode_compare_gif_bytes(std::span<const GifFrame> frames,
                                                                   uint32_t delay_ms) {
  if (frames.empty()) return Err{std::string("gif needs frames")};
  const int delay_cs =
      static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(delay_ms, 20) / 10, 65535));
  std::vector<gif::IndexedFrame> indexed;
  indexed.reserve(frames.size());
  for (const GifFrame& f : frames) {
    VEXIL_TRY_ASSIGN(gif::IndexedFrame q, quantise(f));
    indexed.push_back(std::move(q));
  }
  VEXIL_TRY_ASSIGN(gif::Writer writer, gif::Writer::to_memory());
  VEXIL_TRY(writer.screen(indexed.front().width, indexed.front().height));
  for (const gif::IndexedFrame& f : indexed) {
    VEXIL_TRY(writer.frame(f, delay_cs, gif::Disposal::background));
  }
  VEXIL_TRY(writer.close());
  return writer.take_bytes();
}

Result<void, std::string> encode_compare_gif(const std::filesystem::path& path,
                                             std::span<const GifFrame> frames, uint32_t delay_ms) {
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> bytes, encode_compare_gif_bytes(frames, delay_ms));
  if (auto w = vexil_core::fs::write_file_atomic(path, bytes); !w.ok()) {
    return Err{w.error().message()};
  }
  return {};
}

}  // namespace vexil_app::shot_image_overlay
