// The codecs of the picture decoder, in process: PNG, JPEG, GIF (first frame), WebP (first frame
// of an animation), TIFF and HEIF. Each refuses a size over the limit before its pixel buffer
// exists; buffers come from bgra::allocate, so a refused allocation is an error.
#include <gif_lib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/shot_image_overlay/decode_internal.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay::decoding {

using vexil_core::Err;
using vexil_core::Result;

namespace {

// RGBA (libtiff's packed ABGR words read as bytes) to BGRA, undoing the premultiplication
// libtiff applies to pictures with alpha.
void rgba_premultiplied_to_bgra(std::span<uint8_t> px) {
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    std::swap(px[i], px[i + 2]);
    const uint32_t a = px[i + 3];
    if (a == 255 || a == 0) continue;
    for (size_t c = 0; c < 3; ++c)
      px[i + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (px[i + c] * 255u + a / 2) / a));
  }
}

Decoded allocate(uint32_t width, uint32_t height) {
  auto px = bgra::allocate(width, height);
  if (!px.ok()) return Err{picture_error(PictureFault::OutOfMemory, px.error().message())};
  return bgra::Image{std::move(*px), width, height};
}

// PNG through libpng's row interface: every colour type and depth, tRNS and interlacing.
struct PngSource {
  Bytes bytes;
  size_t at = 0;
  std::string error;
};

void png_read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (src->bytes.size() - src->at < n) png_error(png, "PNG data ends early");
  std::memcpy(out, src->bytes.data() + src->at, n);
  src->at += n;
}

void png_fail(png_structp png, png_const_charp msg) {
  static_cast<PngSource*>(png_get_error_ptr(png))->error = msg ? msg : "PNG error";
  png_longjmp(png, 1);
}
void png_warn(png_structp, png_const_charp) {}

// Runs `step` with libpng's error jump set; false when libpng reported an error. The steps keep
// only trivially destructible locals, so the jump skips no destructor.
template <class Step>
bool png_guarded(png_structp png, Step&& step) {
  if (setjmp(png_jmpbuf(png))) return false;
  step();
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

Decoded decode_png(Bytes bytes) {
  PngSource src{bytes, 0, {}};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, png_fail, png_warn);
  if (!reader.png) return damaged("PNG: cannot create a reader");
  png_structp png = reader.png;
  reader.info = png_create_info_struct(png);
  if (!reader.info) return damaged("PNG: cannot create a reader");
  png_infop info = reader.info;
  auto failed = [&] {
    return damaged("PNG: " + (src.error.empty() ? std::string("cannot read") : src.error));
  };
  uint32_t w = 0, h = 0;
  if (!png_guarded(png, [&] {
        png_set_read_fn(png, &src, png_read_bytes);
        png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
        png_set_chunk_malloc_max(png, 64u << 20);
        png_read_info(png, info);
        w = png_get_image_width(png, info);
        h = png_get_image_height(png, info);
      }))
    return failed();
  if (auto bad = check_size({w, h})) return Err{*bad};
  if (!png_guarded(png, [&] {
        const int type = png_get_color_type(png, info);
        png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
        png_set_scale_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
          png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t{w} * 4) png_error(png, "unexpected row layout");
      }))
    return failed();
  auto out = allocate(w, h);
  if (!out.ok()) return out;
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = out->pixels.data() + size_t{y} * w * 4;
  if (!png_guarded(png, [&] { png_read_image(png, rows.data()); })) return failed();
  return out;
}

Decoded decode_jpeg(Bytes bytes) {
  if (jpeg_scans(bytes, kMaxJpegScans) > kMaxJpegScans)
    return damaged("JPEG: more than " + std::to_string(kMaxJpegScans) + " scans");
  tjhandle tj = tjInitDecompress();
  if (!tj) return damaged("JPEG: cannot create a decoder");
  std::unique_ptr<void, int (*)(tjhandle)> guard(tj, tjDestroy);
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                          &subsamp, &colorspace) != 0)
    return damaged(std::string("JPEG: ") + tjGetErrorStr2(tj));
  // A stream of tables only (or one cut before its frame header) reads as 0 x 0.
  if (w <= 0 || h <= 0) return damaged("JPEG: no frame in the data");
  if (auto bad = check_size({static_cast<uint64_t>(w), static_cast<uint64_t>(h)})) return Err{*bad};
  auto out = allocate(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (!out.ok()) return out;
  if (tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), out->pixels.data(),
                    w, 0, h, TJPF_BGRA, 0) != 0 &&
      tjGetErrorCode(tj) == TJERR_FATAL)
    return damaged(std::string("JPEG: ") + tjGetErrorStr2(tj));
  return out;
}

namespace {

struct GifSource {
  Bytes bytes;
  size_t at = 0;
};

int gif_read_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

std::string gif_error(int code) {
  const char* s = GifErrorString(code);
  return std::string("GIF: ") + (s ? s : "cannot read");
}

}  // namespace

// The first frame on the logical screen, read record by record; the transparent index of the
// frame's graphic control gives alpha 0, the rest of the screen stays transparent.
Decoded decode_gif(Bytes bytes) {
  GifSource src{bytes, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&src, gif_read_bytes, &code);
  if (!gif) return damaged(gif_error(code));
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> guard(gif, [](GifFileType* g) {
    int ignored = 0;
    DGifCloseFile(g, &ignored);
  });
  const uint32_t sw = static_cast<uint32_t>(gif->SWidth);
  const uint32_t sh = static_cast<uint32_t>(gif->SHeight);
  if (auto bad = check_size({sw, sh})) return Err{*bad};
  int transparent = -1;
  while (true) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return damaged(gif_error(gif->Error));
    if (record == TERMINATE_RECORD_TYPE) return damaged("GIF: no image");
    if (record == EXTENSION_RECORD_TYPE) {
      int ext_code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &ext_code, &ext) == GIF_ERROR)
        return damaged(gif_error(gif->Error));
      if (ext_code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return damaged(gif_error(gif->Error));
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return damaged(gif_error(gif->Error));
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) return damaged("GIF: no colour table");
    const int fw = std::max(desc.Width, 0);
    const int fh = std::max(desc.Height, 0);
    // Every row of a frame costs decoding, even the rows off the screen: a frame far larger than
    // its screen is refused like a picture of that size.
    if (auto bad = check_size({static_cast<uint64_t>(fw), static_cast<uint64_t>(fh)}))
      return Err{*bad};
    auto out = allocate(sw, sh);
    if (!out.ok()) return out;
    std::vector<GifPixelType> line(static_cast<size_t>(fw));
    // Rows of an interlaced frame arrive in four passes.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(fh));
    if (desc.Interlace) {
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < fh; y += step) order.push_back(y);
    } else {
      for (int y = 0; y < fh; ++y) order.push_back(y);
    }
    // Rows after the last one that lands on the screen are not decoded at all.
    while (!order.empty() &&
           (int64_t{desc.Top} + order.back() < 0 || int64_t{desc.Top} + order.back() >= sh))
      order.pop_back();
    for (int row : order) {
      if (fw > 0 && DGifGetLine(gif, line.data(), fw) == GIF_ERROR)
        return damaged(gif_error(gif->Error));
      const int64_t y = int64_t{desc.Top} + row;
      if (y < 0 || y >= sh) continue;
      uint8_t* dst = out->pixels.data() + static_cast<size_t>(y) * sw * 4;
      for (int x = 0; x < fw; ++x) {
        const int64_t sx = int64_t{desc.Left} + x;
        if (sx < 0 || sx >= sw) continue;
        const int index = line[static_cast<size_t>(x)];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* p = dst + sx * 4;
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
        p[3] = 255;
      }
    }
    return out;
  }
}

Decoded decode_webp(Bytes bytes) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK)
    return damaged("WebP: cannot read the header (status " + std::to_string(status) + ")");
  if (auto bad = check_size({static_cast<uint64_t>(std::max(features.width, 0)),
                             static_cast<uint64_t>(std::max(features.height, 0))}))
    return Err{*bad};
  const auto w = static_cast<uint32_t>(features.width);
  const auto h = static_cast<uint32_t>(features.height);
  auto out = allocate(w, h);
  if (!out.ok()) return out;
  if (!features.has_animation) {
    if (!WebPDecodeBGRAInto(bytes.data(), bytes.size(), out->pixels.data(), out->pixels.size(),
                            static_cast<int>(w * 4)))
      return damaged("WebP: cannot decode");
    return out;
  }
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return damaged("WebP: library mismatch");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> anim(
      WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
  if (!anim) return damaged("WebP: cannot read the animation");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(anim.get(), &info) || info.canvas_width != w ||
      info.canvas_height != h)
    return damaged("WebP: cannot read the animation");
  uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(anim.get(), &frame, &timestamp) || !frame)
    return damaged("WebP: cannot decode the first frame");
  std::memcpy(out->pixels.data(), frame, out->pixels.size());
  return out;
}

namespace {

struct TiffSource {
  Bytes bytes;
  uint64_t at = 0;
  std::string error;
};

tmsize_t tiff_read(thandle_t h, void* out, tmsize_t n) {
  auto* src = static_cast<TiffSource*>(h);
  if (n <= 0 || src->at >= src->bytes.size()) return 0;
  const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* src = static_cast<TiffSource*>(h);
  uint64_t base = whence == SEEK_CUR ? src->at : whence == SEEK_END ? src->bytes.size() : 0;
  src->at = base + off;
  return src->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* src = static_cast<TiffSource*>(user);
  if (!src->error.empty()) return 1;
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  src->error = std::string(module ? module : "TIFF") + ": " + buf;
  return 1;
}
int tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

Decoded decode_tiff(Bytes bytes) {
  TiffSource src{bytes, 0, {}};
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) return damaged("TIFF: cannot create a reader");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_error, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_warning, &src);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(1) << 30);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
      TIFFClientOpenExt("memory", "rm", &src, tiff_read, tiff_write, tiff_seek, tiff_close,
                        tiff_size, tiff_map, tiff_unmap, options.get()),
      TIFFClose);
  auto fail = [&](const char* what) {
    return damaged("TIFF: " + (src.error.empty() ? std::string(what) : src.error));
  };
  if (!tif) return fail("cannot open");
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
    return fail("no image size");
  if (auto bad = check_size({w, h})) return Err{*bad};
  char why[1024] = "";
  if (!TIFFRGBAImageOK(tif.get(), why)) return damaged("TIFF: " + std::string(why));
  auto out = allocate(w, h);
  if (!out.ok()) return out;
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, reinterpret_cast<uint32_t*>(out->pixels.data()),
                                 ORIENTATION_TOPLEFT, 0))
    return fail("cannot decode");
  rgba_premultiplied_to_bgra(out->pixels);
  return out;
}

namespace {

// HEIF (the desktop's own HEIC pictures among them) through libheif, in process. The container
// is parsed first and its size checked before any pixel is decoded.
struct HeifDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  void operator()(heif_image* i) const { heif_image_release(i); }
};
template <class T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

struct HeifPrimary {
  HeifPtr<heif_context> context;
  HeifPtr<heif_image_handle> handle;
};

Result<HeifPrimary, PictureError> heif_primary(Bytes bytes) {
  HeifPrimary out;
  out.context.reset(heif_context_alloc());
  if (!out.context) return Err{picture_error(PictureFault::OutOfMemory, "out of memory")};
  heif_error e = heif_context_read_from_memory_without_copy(out.context.get(), bytes.data(),
                                                            bytes.size(), nullptr);
  if (e.code != heif_error_Ok) return damaged(std::string("HEIF: ") + e.message);
  heif_image_handle* handle = nullptr;
  e = heif_context_get_primary_image_handle(out.context.get(), &handle);
  if (e.code != heif_error_Ok) return damaged(std::string("HEIF: ") + e.message);
  out.handle.reset(handle);
  return out;
}

}  // namespace

std::optional<Size> heif_size(Bytes bytes) {
  auto primary = heif_primary(bytes);
  if (!primary.ok()) return std::nullopt;
  return Size{
      static_cast<uint64_t>(std::max(heif_image_handle_get_width(primary->handle.get()), 0)),
      static_cast<uint64_t>(std::max(heif_image_handle_get_height(primary->handle.get()), 0))};
}

Decoded decode_heif(Bytes bytes) {
  auto primary = heif_primary(bytes);
  if (!primary.ok()) return Err{primary.error()};
  const Size size{
      static_cast<uint64_t>(std::max(heif_image_handle_get_width(primary->handle.get()), 0)),
      static_cast<uint64_t>(std::max(heif_image_handle_get_height(primary->handle.get()), 0))};
  if (auto bad = check_size(size)) return Err{*bad};
  heif_image* raw = nullptr;
  const heif_error e = heif_decode_image(primary->handle.get(), &raw, heif_colorspace_RGB,
                                         heif_chroma_interleaved_RGBA, nullptr);
  if (e.code != heif_error_Ok) return damaged(std::string("HEIF: ") + e.message);
  HeifPtr<heif_image> image(raw);
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane || w <= 0 || h <= 0 || stride < w * 4) return damaged("HEIF: no pixels");
  auto out = allocate(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (!out.ok()) return out;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* dst = out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
    }
  }
  return out;
}

std::optional<Size> webp_size(Bytes bytes) {  // sides of at most 2^24
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return {};
  return Size{static_cast<uint64_t>(std::max(features.width, 0)),
              static_cast<uint64_t>(std::max(features.height, 0))};
}

}  // namespace vexil_app::shot_image_overlay::decoding
