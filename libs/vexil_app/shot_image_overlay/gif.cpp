// The GIF writer: libimagequant for the per-frame palettes, giflib for the file.
#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/fs.h"

namespace vexil_app::shot_image_overlay {
namespace {

using vexil_core::Err;
using vexil_core::Result;

constexpr uint32_t MAX_GIF_SIDE = 65535;

struct LiqAttrFree {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct LiqImageFree {
  void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct LiqResultFree {
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

std::string liq_text(liq_error e) {
  switch (e) {
    case LIQ_QUALITY_TOO_LOW:
      return "GIF quantiser: quality too low";
    case LIQ_VALUE_OUT_OF_RANGE:
      return "GIF quantiser: value out of range";
    case LIQ_OUT_OF_MEMORY:
      return "GIF quantiser: out of memory";
    case LIQ_ABORTED:
      return "GIF quantiser: aborted";
    case LIQ_BITMAP_NOT_AVAILABLE:
      return "GIF quantiser: bitmap not available";
    case LIQ_BUFFER_TOO_SMALL:
      return "GIF quantiser: buffer too small";
    case LIQ_INVALID_POINTER:
      return "GIF quantiser: invalid pointer";
    case LIQ_UNSUPPORTED:
      return "GIF quantiser: unsupported";
    default:
      return "GIF quantiser failed";
  }
}

std::string gif_text(int code) {
  const char* s = GifErrorString(code);
  return std::string("GIF encoder: ") + (s ? s : "unknown error");
}

// One frame reduced to its palette: indices row by row, and the colour table.
struct IndexedFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<GifColorType> colors;
  int transparent = NO_TRANSPARENT_COLOR;
};

Result<IndexedFrame, std::string> quantise(const GifFrame& frame) {
  const uint64_t need = uint64_t{frame.width} * 4 * frame.height;
  if (frame.bgra.size() < need) return Err{std::string("gif frame")};
  if (frame.width > MAX_GIF_SIDE || frame.height > MAX_GIF_SIDE) {
    return Err{"GIF encoder: frame size " + std::to_string(frame.width) + "x" +
               std::to_string(frame.height) + " exceeds 65535"};
  }
  if (frame.width == 0 || frame.height == 0) {
    return Err{std::string("GIF encoder: frame has no pixels")};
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

  std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
  if (!attr) return Err{liq_text(LIQ_OUT_OF_MEMORY)};
  if (liq_error e = liq_set_speed(attr.get(), 1); e != LIQ_OK) return Err{liq_text(e)};
  if (liq_error e = liq_set_max_colors(attr.get(), 256); e != LIQ_OK) return Err{liq_text(e)};
  std::unique_ptr<liq_image, LiqImageFree> image(liq_image_create_rgba(
      attr.get(), rgba.data(), static_cast<int>(frame.width), static_cast<int>(frame.height), 0));
  if (!image) return Err{std::string("GIF quantiser: cannot take the frame")};
  liq_result* raw_result = nullptr;
  if (liq_error e = liq_image_quantize(image.get(), attr.get(), &raw_result); e != LIQ_OK) {
    return Err{liq_text(e)};
  }
  std::unique_ptr<liq_result, LiqResultFree> result(raw_result);

  IndexedFrame out;
  out.width = frame.width;
  out.height = frame.height;
  out.indices.resize(static_cast<std::size_t>(frame.width) * frame.height);
  if (liq_error e = liq_write_remapped_image(result.get(), image.get(), out.indices.data(),
                                             out.indices.size());
      e != LIQ_OK) {
    return Err{liq_text(e)};
  }
  const liq_palette* palette = liq_get_palette(result.get());
  out.colors.reserve(palette->count);
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    out.colors.push_back(GifColorType{c.r, c.g, c.b});
    if (c.a < 128 && out.transparent == NO_TRANSPARENT_COLOR) out.transparent = static_cast<int>(i);
  }
  return out;
}

struct GifOut {
  std::vector<uint8_t> bytes;
  bool out_of_memory = false;
};

int write_to_memory(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<GifOut*>(gif->UserData);
  try {
    out->bytes.insert(out->bytes.end(), data, data + len);
  } catch (const std::bad_alloc&) {
    out->out_of_memory = true;
    return 0;
  }
  return len;
}

int color_table_size(std::size_t count) {
  int size = 2;
  while (static_cast<std::size_t>(size) < count) size *= 2;
  return size;
}

// Writes the frames with giflib; `gif` is closed by the caller.
Result<void, std::string> put_frames(GifFileType* gif, std::span<const IndexedFrame> frames,
                                     int delay_cs) {
  EGifSetGifVersion(gif, true);
  const IndexedFrame& first = frames.front();
  if (EGifPutScreenDesc(gif, static_cast<int>(first.width), static_cast<int>(first.height), 8, 0,
                        nullptr) == GIF_ERROR) {
    return Err{gif_text(gif->Error)};
  }
  // Loop forever: the application extension of the NETSCAPE2.0 kind with a loop count of 0.
  static const GifByteType app_id[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof app_id, app_id) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    return Err{gif_text(gif->Error)};
  }

  for (const IndexedFrame& f : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = f.transparent;
    GifByteType ext[4];
    const size_t ext_len = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) ==
        GIF_ERROR) {
      return Err{gif_text(gif->Error)};
    }

    const int table = color_table_size(f.colors.size());
    std::vector<GifColorType> colors(static_cast<std::size_t>(table), GifColorType{0, 0, 0});
    std::copy(f.colors.begin(), f.colors.end(), colors.begin());
    ColorMapObject* map = GifMakeMapObject(table, colors.data());
    if (!map) return Err{gif_text(E_GIF_ERR_NOT_ENOUGH_MEM)};
    const int put = EGifPutImageDesc(gif, 0, 0, static_cast<int>(f.width),
                                     static_cast<int>(f.height), false, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return Err{gif_text(gif->Error)};
    for (uint32_t y = 0; y < f.height; ++y) {
      auto* row = const_cast<GifPixelType*>(&f.indices[static_cast<std::size_t>(y) * f.width]);
      if (EGifPutLine(gif, row, static_cast<int>(f.width)) == GIF_ERROR) {
        return Err{gif_text(gif->Error)};
      }
    }
  }
  return {};
}

}  // namespace

Result<std::vector<uint8_t>, std::string> encode_compare_gif_bytes(std::span<const GifFrame> frames,
                                                                   uint32_t delay_ms) {
  if (frames.empty()) return Err{std::string("gif needs frames")};
  const int delay_cs =
      static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(delay_ms, 20) / 10, 65535));
  std::vector<IndexedFrame> indexed;
  indexed.reserve(frames.size());
  for (const GifFrame& f : frames) {
    VEXIL_TRY_ASSIGN(IndexedFrame q, quantise(f));
    indexed.push_back(std::move(q));
  }

  GifOut out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to_memory, &error);
  if (!gif) return Err{gif_text(error)};
  auto put = put_frames(gif, indexed, delay_cs);
  int close_error = 0;
  const bool closed = EGifCloseFile(gif, &close_error) != GIF_ERROR;
  if (out.out_of_memory) return Err{gif_text(E_GIF_ERR_NOT_ENOUGH_MEM)};
  if (!put.ok()) return Err{std::move(put).error()};
  if (!closed) return Err{gif_text(close_error)};
  return std::move(out.bytes);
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
