// The GIF core: libimagequant for the per-frame palettes, giflib for the file.
#include "native/gif_encode.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vexil_native::gif {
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

int keep_going(float, void* user) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 0 : 1;
}

int color_table_size(std::size_t count) {
  int size = 2;
  while (static_cast<std::size_t>(size) < count) size *= 2;
  return size;
}

}  // namespace

Result<IndexedFrame, std::string> quantise_rgba(const uint8_t* rgba, uint32_t width,
                                                uint32_t height, const QuantiseOptions& options) {
  if (width > MAX_GIF_SIDE || height > MAX_GIF_SIDE) {
    return Err{"GIF encoder: frame size " + std::to_string(width) + "x" + std::to_string(height) +
               " exceeds 65535"};
  }
  if (width == 0 || height == 0 || rgba == nullptr) {
    return Err{std::string("GIF encoder: frame has no pixels")};
  }
  std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
  if (!attr) return Err{liq_text(LIQ_OUT_OF_MEMORY)};
  if (liq_error e = liq_set_speed(attr.get(), std::clamp(options.speed, 1, 10)); e != LIQ_OK) {
    return Err{liq_text(e)};
  }
  if (liq_error e = liq_set_max_colors(attr.get(), 256); e != LIQ_OK) return Err{liq_text(e)};
  if (liq_error e = liq_set_quality(attr.get(), std::clamp(options.min_quality, 0, 100),
                                    std::clamp(options.max_quality, 0, 100));
      e != LIQ_OK) {
    return Err{liq_text(e)};
  }
  if (options.stop) {
    liq_attr_set_progress_callback(attr.get(), keep_going,
                                   const_cast<std::atomic<bool>*>(options.stop));
  }
  std::unique_ptr<liq_image, LiqImageFree> image(liq_image_create_rgba(
      attr.get(), rgba, static_cast<int>(width), static_cast<int>(height), 0));
  if (!image) return Err{std::string("GIF quantiser: cannot take the frame")};
  liq_result* raw_result = nullptr;
  if (liq_error e = liq_image_quantize(image.get(), attr.get(), &raw_result); e != LIQ_OK) {
    return Err{liq_text(e)};
  }
  std::unique_ptr<liq_result, LiqResultFree> result(raw_result);
  if (options.stop) {
    liq_result_set_progress_callback(result.get(), keep_going,
                                     const_cast<std::atomic<bool>*>(options.stop));
  }
  if (liq_error e =
          liq_set_dithering_level(result.get(), std::clamp(options.dithering, 0.0f, 1.0f));
      e != LIQ_OK) {
    return Err{liq_text(e)};
  }

  IndexedFrame out;
  out.width = width;
  out.height = height;
  out.indices.resize(static_cast<std::size_t>(width) * height);
  if (liq_error e = liq_write_remapped_image(result.get(), image.get(), out.indices.data(),
                                             out.indices.size());
      e != LIQ_OK) {
    return Err{liq_text(e)};
  }
  const liq_palette* palette = liq_get_palette(result.get());
  out.colors.reserve(palette->count);
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    out.colors.push_back(Rgb{c.r, c.g, c.b});
    if (c.a < 128 && out.transparent < 0) out.transparent = static_cast<int>(i);
  }
  return out;
}

struct Writer::Impl {
  GifFileType* gif = nullptr;
  std::vector<uint8_t> bytes;
  bool out_of_memory = false;

  ~Impl() {
    if (gif) {
      int ignored = 0;
      EGifCloseFile(gif, &ignored);
    }
  }
};

namespace {
int write_to_memory(GifFileType* gif, const GifByteType* data, int len) {
  auto* impl = static_cast<Writer::Impl*>(gif->UserData);
  try {
    impl->bytes.insert(impl->bytes.end(), data, data + len);
  } catch (const std::bad_alloc&) {
    impl->out_of_memory = true;
    return 0;
  }
  return len;
}
}  // namespace

Writer::Writer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;
Writer::~Writer() = default;

Result<Writer, std::string> Writer::to_memory() {
  auto impl = std::make_unique<Impl>();
  int error = 0;
  impl->gif = EGifOpen(impl.get(), write_to_memory, &error);
  if (!impl->gif) return Err{gif_text(error)};
  return Writer(std::move(impl));
}

Result<Writer, std::string> Writer::to_file(const char* path) {
  auto impl = std::make_unique<Impl>();
  // Opened here rather than by giflib, which makes its files 0600: a GIF gets the mode the
  // user's umask gives every other file we write (WebP, MP4, PNG).
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Err{gif_text(E_GIF_ERR_OPEN_FAILED)};
  int error = 0;
  impl->gif = EGifOpenFileHandle(fd, &error);
  if (!impl->gif) {
    ::close(fd);  // giflib keeps the handle only once it opened
    return Err{gif_text(error)};
  }
  return Writer(std::move(impl));
}

Result<void, std::string> Writer::screen(uint32_t width, uint32_t height) {
  GifFileType* gif = impl_->gif;
  if (!gif) return Err{gif_text(E_GIF_ERR_NOT_WRITEABLE)};
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr) ==
      GIF_ERROR) {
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
  return {};
}

Result<void, std::string> Writer::frame(const IndexedFrame& f, int delay_cs, Disposal disposal) {
  GifFileType* gif = impl_->gif;
  if (!gif) return Err{gif_text(E_GIF_ERR_NOT_WRITEABLE)};
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = disposal == Disposal::keep ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
  gcb.UserInputFlag = false;
  gcb.DelayTime = std::clamp(delay_cs, 0, 65535);
  gcb.TransparentColor = f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent;
  GifByteType ext[4];
  const size_t ext_len = EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) == GIF_ERROR) {
    return Err{gif_text(gif->Error)};
  }
  const int table = color_table_size(f.colors.size());
  std::vector<GifColorType> colors(static_cast<std::size_t>(table), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < f.colors.size(); ++i) {
    colors[i] = GifColorType{f.colors[i].r, f.colors[i].g, f.colors[i].b};
  }
  ColorMapObject* map = GifMakeMapObject(table, colors.data());
  if (!map) return Err{gif_text(E_GIF_ERR_NOT_ENOUGH_MEM)};
  const int put =
      EGifPutImageDesc(gif, static_cast<int>(f.x), static_cast<int>(f.y), static_cast<int>(f.width),
                       static_cast<int>(f.height), false, map);
  GifFreeMapObject(map);
  if (put == GIF_ERROR) return Err{gif_text(gif->Error)};
  for (uint32_t y = 0; y < f.height; ++y) {
    auto* row = const_cast<GifPixelType*>(&f.indices[static_cast<std::size_t>(y) * f.width]);
    if (EGifPutLine(gif, row, static_cast<int>(f.width)) == GIF_ERROR) {
      return Err{gif_text(gif->Error)};
    }
  }
  if (impl_->out_of_memory) return Err{gif_text(E_GIF_ERR_NOT_ENOUGH_MEM)};
  return {};
}

Result<void, std::string> Writer::close() {
  GifFileType* gif = impl_->gif;
  impl_->gif = nullptr;
  if (!gif) return {};
  int error = 0;
  const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;
  if (impl_->out_of_memory) return Err{gif_text(E_GIF_ERR_NOT_ENOUGH_MEM)};
  if (!closed) return Err{gif_text(error)};
  return {};
}

std::vector<uint8_t> Writer::take_bytes() { return std::move(impl_->bytes); }

}  // namespace vexil_native::gif
