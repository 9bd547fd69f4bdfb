// Encoders of save_image: libpng, libwebp (lossless), libjpeg-turbo and the GIF writer. Each
// encodes into memory; save_image then writes the bytes in one piece.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "native/png_encode.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/fs.h"

namespace vexil_app::screenshot {
namespace {

using settings::ShotExportFormat;
using vexil_core::Err;
using vexil_core::Result;

// libwebp's lossless effort, 0 (fastest) to 9: 2 is about twice as fast as the library's default
// on screen content for files about a third larger.
constexpr int WEBP_LOSSLESS_LEVEL = 2;

uint64_t byte_size(uint32_t width, uint32_t height, uint32_t bytes_per_pixel) {
  return uint64_t{width} * height * bytes_per_pixel;
}

// ---- PNG ----------------------------------------------------------------------------------

Result<std::vector<uint8_t>, ScreenshotError> encode_png(std::span<const uint8_t> pixels,
                                                         uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
    return Err{ScreenshotError::encode("PNG image size " + std::to_string(width) + "x" +
                                       std::to_string(height) + " is not supported")};
  }
  if (pixels.size() < byte_size(width, height, 4)) {
    return Err{ScreenshotError::encode("png")};
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<std::size_t>(byte_size(width, height, 4) / 4));
  std::string error;
  if (!vexil_native::png::encode_bgra(pixels.data(), width, height,
                                      vexil_native::png::Alpha::Straight, out, error)) {
    return Err{ScreenshotError::encode(error)};
  }
  return out;
}

// ---- WebP ---------------------------------------------------------------------------------

const char* webp_error_text(WebPEncodingError e) {
  switch (e) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "WebP encoder: out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "WebP encoder: bad image dimension";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
      return "WebP encoder: partition overflow";
    case VP8_ENC_ERROR_BAD_WRITE:
      return "WebP encoder: bad write";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return "WebP encoder: file too big";
    case VP8_ENC_ERROR_USER_ABORT:
      return "WebP encoder: aborted";
    default:
      return "WebP encoder error";
  }
}

Result<std::vector<uint8_t>, ScreenshotError> encode_webp(std::span<const uint8_t> pixels,
                                                          uint32_t width, uint32_t height) {
  if (pixels.size() < byte_size(width, height, 4)) {
    return Err{ScreenshotError::encode("webp")};
  }
  if (width == 0 || height == 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
    return Err{ScreenshotError::encode(webp_error_text(VP8_ENC_ERROR_BAD_DIMENSION))};
  }
  WebPConfig config;
  if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, WEBP_LOSSLESS_LEVEL)) {
    return Err{ScreenshotError::encode("WebP encoder: bad configuration")};
  }
  config.exact = 1;  // keep the colour of fully transparent pixels: lossless means lossless
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) {
    return Err{ScreenshotError::encode("WebP encoder: bad configuration")};
  }
  picture.use_argb = 1;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  if (!WebPPictureImportBGRA(&picture, pixels.data(), static_cast<int>(width * 4))) {
    WebPPictureFree(&picture);
    return Err{ScreenshotError::encode(webp_error_text(VP8_ENC_ERROR_OUT_OF_MEMORY))};
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool ok = WebPEncode(&config, &picture) != 0;
  const WebPEncodingError error = picture.error_code;
  WebPPictureFree(&picture);
  if (!ok) {
    WebPMemoryWriterClear(&writer);
    return Err{ScreenshotError::encode(webp_error_text(error))};
  }
  std::vector<uint8_t> out;
  try {
    out.assign(writer.mem, writer.mem + writer.size);
  } catch (...) {
    WebPMemoryWriterClear(&writer);
    throw;
  }
  WebPMemoryWriterClear(&writer);
  return out;
}

// ---- JPEG ---------------------------------------------------------------------------------

constexpr std::size_t JPEG_CHUNK = 64 * 1024;

// The compressor's state that outlives longjmp: error manager, message and the output.
struct JpegContext {
  jpeg_error_mgr err;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
  jpeg_destination_mgr dest;
  std::vector<uint8_t>* out;
  bool out_of_memory;
  JOCTET chunk[JPEG_CHUNK];
};

JpegContext* jpeg_context(j_common_ptr cinfo) {
  return static_cast<JpegContext*>(cinfo->client_data);
}

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
  JpegContext* ctx = jpeg_context(cinfo);
  if (ctx->out_of_memory) {
    std::snprintf(ctx->text, sizeof ctx->text, "out of memory");
  } else {
    (*cinfo->err->format_message)(cinfo, ctx->text);
  }
  std::longjmp(ctx->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

void jpeg_dest_init(j_compress_ptr cinfo) {
  JpegContext* ctx = jpeg_context(reinterpret_cast<j_common_ptr>(cinfo));
  ctx->dest.next_output_byte = ctx->chunk;
  ctx->dest.free_in_buffer = JPEG_CHUNK;
}

bool jpeg_dest_append(JpegContext* ctx, std::size_t n) {
  try {
    ctx->out->insert(ctx->out->end(), ctx->chunk, ctx->chunk + n);
  } catch (const std::bad_alloc&) {
    ctx->out_of_memory = true;
    return false;
  }
  return true;
}

boolean jpeg_dest_empty(j_compress_ptr cinfo) {
  auto common = reinterpret_cast<j_common_ptr>(cinfo);
  JpegContext* ctx = jpeg_context(common);
  if (!jpeg_dest_append(ctx, JPEG_CHUNK)) jpeg_fail(common);
  jpeg_dest_init(cinfo);
  return TRUE;
}

void jpeg_dest_term(j_compress_ptr cinfo) {
  auto common = reinterpret_cast<j_common_ptr>(cinfo);
  JpegContext* ctx = jpeg_context(common);
  if (!jpeg_dest_append(ctx, JPEG_CHUNK - ctx->dest.free_in_buffer)) jpeg_fail(common);
}

// Only trivially destructible objects live in this frame: libjpeg leaves it with longjmp.
bool jpeg_encode_rgb(JpegContext* ctx, const uint8_t* rgb, uint32_t width, uint32_t height,
                     int quality) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&ctx->err);
  ctx->err.error_exit = jpeg_fail;
  ctx->err.emit_message = jpeg_quiet;
  cinfo.client_data = ctx;
  if (setjmp(ctx->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  cinfo.client_data = ctx;
  ctx->dest.init_destination = jpeg_dest_init;
  ctx->dest.empty_output_buffer = jpeg_dest_empty;
  ctx->dest.term_destination = jpeg_dest_term;
  cinfo.dest = &ctx->dest;
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Baseline JFIF, Y Cb Cr without chroma subsampling, the standard tables of ITU T.81 Annex K
  // with the quantisation scaled by the usual quality rule.
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  for (int c = 0; c < 3; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.optimize_coding = FALSE;
  cinfo.write_JFIF_header = TRUE;
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t{width} * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Flattens straight-alpha BGRA onto white as RGB.
std::vector<uint8_t> flatten_on_white(std::span<const uint8_t> bgra) {
  std::vector<uint8_t> rgb(bgra.size() / 4 * 3);
  std::size_t o = 0;
  for (std::size_t i = 0; i + 4 <= bgra.size(); i += 4, o += 3) {
    const unsigned a = bgra[i + 3];
    const uint8_t src[3] = {bgra[i + 2], bgra[i + 1], bgra[i]};
    for (int c = 0; c < 3; ++c) {
      if (a == 255) {
        rgb[o + c] = src[c];
      } else if (a == 0) {
        rgb[o + c] = 255;
      } else {
        rgb[o + c] = static_cast<uint8_t>((a * src[c] + (255 - a) * 255) / 255);
      }
    }
  }
  return rgb;
}

Result<std::vector<uint8_t>, ScreenshotError> encode_jpeg(std::span<const uint8_t> pixels,
                                                          uint32_t width, uint32_t height,
                                                          uint8_t quality) {
  const std::size_t want =
      static_cast<std::size_t>(std::min<uint64_t>(pixels.size(), byte_size(width, height, 4)));
  const std::vector<uint8_t> rgb = flatten_on_white(pixels.first(want));
  if (rgb.size() < byte_size(width, height, 3)) {
    return Err{ScreenshotError::encode("jpeg")};
  }
  if (width < 1 || width > 65535 || height < 1 || height > 65535) {
    return Err{ScreenshotError::encode("JPEG image size " + std::to_string(width) + "x" +
                                       std::to_string(height) + " is outside 1..65535")};
  }
  const int q = std::clamp<int>(quality, 40, 100);
  std::vector<uint8_t> out;
  auto ctx = std::make_unique<JpegContext>();
  ctx->out = &out;
  if (!jpeg_encode_rgb(ctx.get(), rgb.data(), width, height, q)) {
    return Err{ScreenshotError::encode(ctx->text)};
  }
  return out;
}

}  // namespace

Result<std::vector<uint8_t>, ScreenshotError> encode_image(std::span<const uint8_t> pixels,
                                                           uint32_t width, uint32_t height,
                                                           ShotExportFormat format,
                                                           uint8_t quality) {
  switch (format) {
    case ShotExportFormat::Png:
      return encode_png(pixels, width, height);
    case ShotExportFormat::Webp:
      return encode_webp(pixels, width, height);
    case ShotExportFormat::Jpeg:
      return encode_jpeg(pixels, width, height, quality);
    case ShotExportFormat::Gif: {
      const shot_image_overlay::GifFrame frame{pixels, width, height};
      auto gif = shot_image_overlay::encode_compare_gif_bytes({&frame, 1}, 500);
      if (!gif.ok()) return Err{ScreenshotError::encode(std::move(gif).error())};
      return std::move(gif).value();
    }
  }
  return Err{ScreenshotError::encode("unknown image format")};
}

Result<void, ScreenshotError> save_image(const std::filesystem::path& path,
                                         std::span<const uint8_t> pixels, uint32_t width,
                                         uint32_t height, ShotExportFormat format,
                                         uint8_t quality) {
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> bytes,
                   encode_image(pixels, width, height, format, quality));
  if (auto w = vexil_core::fs::write_file_atomic(path, bytes); !w.ok()) {
    return Err{ScreenshotError::io(w.error())};
  }
  return {};
}

}  // namespace vexil_app::screenshot
