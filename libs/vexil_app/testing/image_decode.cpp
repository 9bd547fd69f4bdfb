#include "vexil_app/testing/image_decode.h"

#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::testing {

namespace {

// Only pictures whose data can hold what they claim are decoded, as the program itself checks
// them: a 200-byte file claiming 65535 x 65535 pixels would otherwise take the decoders seconds
// and gigabytes. GIF frames are held to their own data: an LZW code (at least 9 bits) stands for
// at most 4096 pixels.
bool gif_frames_fit(std::span<const uint8_t> b) {
  if (b.size() < 13) return true;  // giflib refuses it
  const auto le16 = [&](size_t at) { return uint64_t{b[at]} | uint64_t{b[at + 1]} << 8; };
  size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  while (at < b.size()) {
    const uint8_t kind = b[at];
    if (kind == 0x21) {
      at += 2;
      while (at < b.size() && b[at] != 0) at += 1 + size_t{b[at]};
      ++at;
      continue;
    }
    if (kind != 0x2c || at + 10 > b.size()) return true;  // the trailer, or giflib decides
    const uint64_t pixels = le16(at + 5) * le16(at + 7);
    const uint8_t flags = b[at + 9];
    at += 10;
    if (flags & 0x80) at += 3u << ((flags & 7) + 1);
    ++at;  // the LZW code size
    uint64_t data = 0;
    while (at < b.size() && b[at] != 0) {
      data += b[at];
      at += 1 + size_t{b[at]};
    }
    ++at;
    if (pixels > (data + 1) * 4096) return false;
  }
  return true;
}

bool holds_its_claim(std::span<const uint8_t> bytes) {
  return shot_image_overlay::check_image_bytes(bytes).ok();
}

std::atomic<uint64_t> g_library_decodes{0};

// Counts a decode handed to the codec library.
void library_decode() { g_library_decodes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

uint64_t library_decodes() { return g_library_decodes.load(std::memory_order_relaxed); }

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<DecodedImage> decode_png(std::span<const uint8_t> bytes) {
  if (!holds_its_claim(bytes)) return std::nullopt;
  library_decode();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_BGRA;
  DecodedImage out;
  out.width = image.width;
  out.height = image.height;
  out.bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bgra.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

std::optional<DecodedImage> decode_webp(std::span<const uint8_t> bytes) {
  if (!holds_its_claim(bytes)) return std::nullopt;
  library_decode();
  int w = 0, h = 0;
  uint8_t* data = WebPDecodeBGRA(bytes.data(), bytes.size(), &w, &h);
  if (!data) return std::nullopt;
  DecodedImage out{std::vector<uint8_t>(data, data + std::size_t(w) * h * 4), uint32_t(w),
                   uint32_t(h)};
  WebPFree(data);
  return out;
}

namespace {

struct JpegReadError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_read_fail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegReadError*>(cinfo->err)->jump, 1);
}

bool jpeg_read(JpegReadError* err, std::span<const uint8_t> bytes, DecodedJpeg* out) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = jpeg_read_fail;
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  for (int t = 0; t < 2; ++t) {
    if (JQUANT_TBL* q = cinfo.quant_tbl_ptrs[t]) {
      for (int i = 0; i < 64; ++i)
        (t == 0 ? out->luma_quant : out->chroma_quant)[i] = q->quantval[i];
    }
    if (JHUFF_TBL* d = cinfo.dc_huff_tbl_ptrs[t])
      std::memcpy(out->dc_bits[t].data(), d->bits + 1, 16);
    if (JHUFF_TBL* a = cinfo.ac_huff_tbl_ptrs[t])
      std::memcpy(out->ac_bits[t].data(), a->bits + 1, 16);
  }
  out->components = cinfo.num_components;
  for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
    out->h_samp[c] = cinfo.comp_info[c].h_samp_factor;
    out->v_samp[c] = cinfo.comp_info[c].v_samp_factor;
  }
  out->jfif = cinfo.saw_JFIF_marker;
  out->progressive = cinfo.progressive_mode;
  out->ycbcr = cinfo.jpeg_color_space == JCS_YCbCr;
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  out->image.width = cinfo.output_width;
  out->image.height = cinfo.output_height;
  out->image.bgra.resize(std::size_t(cinfo.output_width) * cinfo.output_height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out->image.bgra[std::size_t(cinfo.output_scanline) * cinfo.output_width * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

struct GifSource {
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;
};

int gif_read(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(len, src->bytes.size() - src->pos);
  std::memcpy(buf, src->bytes.data() + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}

}  // namespace

std::optional<DecodedJpeg> decode_jpeg(std::span<const uint8_t> bytes) {
  if (!holds_its_claim(bytes)) return std::nullopt;
  library_decode();
  DecodedJpeg out;
  JpegReadError err{};
  if (!jpeg_read(&err, bytes, &out)) return std::nullopt;
  return out;
}

std::optional<DecodedGif> decode_gif(std::span<const uint8_t> bytes) {
  if (!holds_its_claim(bytes) || !gif_frames_fit(bytes)) return std::nullopt;
  library_decode();
  GifSource src{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, gif_read, &error);
  if (!gif) return std::nullopt;
  if (DGifSlurp(gif) == GIF_ERROR) {
    DGifCloseFile(gif, &error);
    return std::nullopt;
  }
  DecodedGif out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.global_color_map = gif->SColorMap != nullptr;
  out.version = std::string(reinterpret_cast<const char*>(bytes.data()) + 3, 3);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    for (int e = 0; e + 1 < img.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = img.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
        const ExtensionBlock& d = img.ExtensionBlocks[e + 1];
        if (d.ByteCount >= 3 && d.Bytes[0] == 1) out.loop_count = d.Bytes[1] | (d.Bytes[2] << 8);
      }
    }
    GifFrameInfo f;
    GraphicsControlBlock gcb{};
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.delay_cs = gcb.DelayTime;
      f.transparent = gcb.TransparentColor;
    }
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    f.local_color_map = img.ImageDesc.ColorMap != nullptr;
    f.left = img.ImageDesc.Left;
    f.top = img.ImageDesc.Top;
    f.image.width = img.ImageDesc.Width;
    f.image.height = img.ImageDesc.Height;
    const std::size_t n = std::size_t(f.image.width) * f.image.height;
    f.image.bgra.resize(n * 4);
    for (std::size_t p = 0; p < n; ++p) {
      const int idx = img.RasterBits[p];
      const GifColorType c = map && idx < map->ColorCount ? map->Colors[idx] : GifColorType{};
      f.image.bgra[p * 4] = c.Blue;
      f.image.bgra[p * 4 + 1] = c.Green;
      f.image.bgra[p * 4 + 2] = c.Red;
      f.image.bgra[p * 4 + 3] = idx == f.transparent ? 0 : 255;
    }
    out.frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace vexil_app::testing
