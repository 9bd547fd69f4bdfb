// Decoding pictures users bring in: every format back to 8-bit BGRA, and headers that claim more
// pixels than the limit refused before decoding starts.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay {
namespace {
namespace decode_test {

using settings::ShotExportFormat;
using Bytes = std::vector<uint8_t>;

// A picture with distinct colours and alphas: pixel i is (i*7, i*13, i*29, alpha).
Bytes pattern(uint32_t w, uint32_t h, bool opaque) {
  Bytes px(size_t{w} * h * 4);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    px[i * 4 + 0] = static_cast<uint8_t>(i * 7);
    px[i * 4 + 1] = static_cast<uint8_t>(i * 13 + 5);
    px[i * 4 + 2] = static_cast<uint8_t>(i * 29 + 11);
    px[i * 4 + 3] = opaque ? 255 : static_cast<uint8_t>(255 - i % 200);
  }
  return px;
}

bgra::Image decoded(const Bytes& file) {
  auto image = decode_image_bgra(file);
  EXPECT_TRUE(image.ok()) << image.error().text;
  return image.ok() ? std::move(*image) : bgra::Image{};
}

std::string decode_error(const Bytes& file) {
  auto image = decode_image_bgra(file);
  return image.ok() ? std::string("decoded") : image.error().text;
}

// ---- pictures written with libpng ----

void png_append(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

struct PngSpec {
  uint32_t w, h;
  int bit_depth, color_type;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<uint8_t> trns;
};

// `rows` holds the raw samples of each row (16-bit samples big-endian).
Bytes write_png(const PngSpec& spec, const std::vector<Bytes>& rows) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, spec.w, spec.h, spec.bit_depth, spec.color_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.trns.empty())
    png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const Bytes& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(DecodeImage, PngPaletteWithTransparency) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const std::vector<uint8_t> trns = {0, 128};  // entry 2 stays opaque
  const auto file =
      write_png({3, 2, 8, PNG_COLOR_TYPE_PALETTE, false, palette, trns}, {{0, 1, 2}, {2, 1, 0}});
  const auto img = decoded(file);
  ASSERT_EQ(img.width, 3u);
  ASSERT_EQ(img.height, 2u);
  const Bytes want = {0,   0, 255, 0,   0, 255, 0, 128, 255, 0, 0,   255,
                      255, 0, 0,   255, 0, 255, 0, 128, 0,   0, 255, 0};
  EXPECT_EQ(img.pixels, want);
}

TEST(DecodeImage, PngSixteenBitGreyAndInterlaced) {
  Bytes grey16;
  for (uint16_t v : {0, 257, 0x8080, 0xffff, 1000}) {
    grey16.push_back(static_cast<uint8_t>(v >> 8));
    grey16.push_back(static_cast<uint8_t>(v & 0xff));
  }
  const auto img = decoded(write_png({5, 1, 16, PNG_COLOR_TYPE_GRAY, false, {}, {}}, {grey16}));
  ASSERT_EQ(img.width, 5u);
  const int want[] = {0, 1, 128, 255, 4};  // round(v * 255 / 65535)
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(img.pixels[i * 4 + 0], want[i]) << i;
    EXPECT_EQ(img.pixels[i * 4 + 2], want[i]) << i;
    EXPECT_EQ(img.pixels[i * 4 + 3], 255) << i;
  }

  // An interlaced RGBA picture comes back row for row.
  const uint32_t w = 13, h = 11;
  const Bytes bgra = pattern(w, h, false);
  std::vector<Bytes> rows(h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &bgra[(size_t{y} * w + x) * 4];
      rows[y].insert(rows[y].end(), {p[2], p[1], p[0], p[3]});
    }
  const auto inter = decoded(write_png({w, h, 8, PNG_COLOR_TYPE_RGBA, true, {}, {}}, rows));
  EXPECT_EQ(inter.pixels, bgra);
}

// ---- the program's encoders, and the other codecs ----

TEST(DecodeImage, ProgramEncodersComeBack) {
  const uint32_t w = 40, h = 24;
  const Bytes px = pattern(w, h, false);
  const auto png = screenshot::encode_image(px, w, h, ShotExportFormat::Png, 90).value();
  EXPECT_EQ(decoded(png).pixels, px);
  const auto webp = screenshot::encode_image(px, w, h, ShotExportFormat::Webp, 90).value();
  const auto wimg = decoded(webp);
  EXPECT_EQ(wimg.width, w);
  EXPECT_EQ(wimg.pixels, px);

  // JPEG: an opaque smooth picture within a few levels.
  Bytes smooth(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &smooth[(size_t{y} * w + x) * 4];
      p[0] = static_cast<uint8_t>(60 + x * 2);
      p[1] = static_cast<uint8_t>(90 + y * 3);
      p[2] = 150;
      p[3] = 255;
    }
  const auto jpeg = screenshot::encode_image(smooth, w, h, ShotExportFormat::Jpeg, 100).value();
  const auto jimg = decoded(jpeg);
  ASSERT_EQ(jimg.pixels.size(), smooth.size());
  int worst = 0;
  for (size_t i = 0; i < smooth.size(); ++i)
    worst = std::max(worst, std::abs(int(jimg.pixels[i]) - int(smooth[i])));
  EXPECT_LE(worst, 4);

  // GIF: the first of two frames, transparent pixels with alpha 0.
  Bytes first(size_t{4} * 3 * 4, 0);
  for (size_t i = 0; i < 12; ++i) {
    if (i == 5) continue;  // stays transparent
    first[i * 4 + 0] = 200;
    first[i * 4 + 1] = 10;
    first[i * 4 + 2] = 40;
    first[i * 4 + 3] = 255;
  }
  Bytes second(first.size(), 255);
  const GifFrame frames[] = {{first, 4, 3}, {second, 4, 3}};
  const auto gif = encode_compare_gif_bytes(frames, 500).value();
  const auto gimg = decoded(gif);
  ASSERT_EQ(gimg.width, 4u);
  ASSERT_EQ(gimg.height, 3u);
  EXPECT_EQ(gimg.pixels[5 * 4 + 3], 0);
  for (size_t i : {0u, 4u, 11u}) {
    EXPECT_NEAR(gimg.pixels[i * 4 + 0], 200, 2);
    EXPECT_NEAR(gimg.pixels[i * 4 + 2], 40, 2);
    EXPECT_EQ(gimg.pixels[i * 4 + 3], 255);
  }
}

// An animated WebP of two lossless frames.
Bytes animated_webp(const Bytes& first, const Bytes& second, int w, int h) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* enc = WebPAnimEncoderNew(w, h, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const Bytes* frame : {&first, &second}) {
    WebPPicture pic;
    WebPPictureInit(&pic);
    pic.use_argb = 1;
    pic.width = w;
    pic.height = h;
    WebPPictureImportBGRA(&pic, frame->data(), w * 4);
    WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
    WebPPictureFree(&pic);
    timestamp += 100;
  }
  WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(enc, &data);
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(enc);
  return out;
}

TEST(DecodeImage, AnimatedWebpGivesItsFirstFrame) {
  const Bytes first = pattern(6, 4, true);
  const Bytes second(first.size(), 255);
  const auto img = decoded(animated_webp(first, second, 6, 4));
  ASSERT_EQ(img.width, 6u);
  ASSERT_EQ(img.height, 4u);
  EXPECT_EQ(img.pixels, first);
}

int gif_append(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// An interlaced GIF whose row y is palette index y % 4, written by giflib; index 3 transparent.
Bytes interlaced_gif(int w, int h) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  const GifByteType gce[4] = {1, 0, 0, 3};
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  EGifPutImageDesc(gif, 0, 0, w, h, true, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int y = start; y < h; y += step) {
      std::fill(line.begin(), line.end(), static_cast<GifPixelType>(y % 4));
      EGifPutLine(gif, line.data(), w);
    }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(DecodeImage, InterlacedGifRowsLandInPlace) {
  const auto img = decoded(interlaced_gif(3, 11));
  ASSERT_EQ(img.height, 11u);
  for (uint32_t y = 0; y < 11; ++y) {
    const uint8_t* p = &img.pixels[size_t{y} * 3 * 4];
    switch (y % 4) {
      case 0:
        EXPECT_EQ(p[2], 255) << y;
        break;  // red
      case 1:
        EXPECT_EQ(p[1], 255) << y;
        break;  // green
      case 2:
        EXPECT_EQ(p[0], 255) << y;
        break;  // blue
      case 3:
        EXPECT_EQ(p[3], 0) << y;
        break;  // the transparent index
    }
    if (y % 4 != 3) {
      EXPECT_EQ(p[3], 255) << y;
    }
  }
}

Bytes write_tiff(uint32_t w, uint32_t h, const Bytes& rgb) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vexil-decode-" + std::to_string(::getpid()) + ".tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
  for (uint32_t y = 0; y < h; ++y)
    TIFFWriteScanline(tif, const_cast<uint8_t*>(rgb.data() + size_t{y} * w * 3), y, 0);
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  Bytes out{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  return out;
}

TEST(DecodeImage, TiffWrittenWithLibtiff) {
  const uint32_t w = 7, h = 5;
  Bytes rgb(size_t{w} * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 11);
  const auto img = decoded(write_tiff(w, h, rgb));
  ASSERT_EQ(img.width, w);
  ASSERT_EQ(img.height, h);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    EXPECT_EQ(img.pixels[i * 4 + 0], rgb[i * 3 + 2]);
    EXPECT_EQ(img.pixels[i * 4 + 1], rgb[i * 3 + 1]);
    EXPECT_EQ(img.pixels[i * 4 + 2], rgb[i * 3 + 0]);
    EXPECT_EQ(img.pixels[i * 4 + 3], 255);
  }
}

// ---- refusals ----

TEST(DecodeImage, UnknownEmptyAndBrokenInput) {
  EXPECT_EQ(decode_error({}), "unsupported image format");
  EXPECT_EQ(decode_error({'h', 'e', 'l', 'l', 'o'}), "unsupported image format");
  EXPECT_FALSE(known_image_format(Bytes{'B', 'M', 0, 0, 0, 0}));  // left to another decoder
  // A GIF of 0 x 0 pixels: header, no colour table, trailer.
  const Bytes empty_gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0x3b};
  EXPECT_EQ(decode_error(empty_gif), "empty image");
  // A PNG cut inside its pixel data is the codec's error, not a crash.
  const auto png =
      screenshot::encode_image(pattern(30, 30, false), 30, 30, ShotExportFormat::Png, 90).value();
  EXPECT_EQ(decode_error(Bytes(png.begin(), png.begin() + png.size() / 2)).rfind("PNG: ", 0), 0u);
  const Bytes jpeg_junk = {0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0};
  EXPECT_EQ(decode_error(jpeg_junk).rfind("JPEG: ", 0), 0u) << decode_error(jpeg_junk);
}

// Files cut off right after their size fields: a decoder that began decoding would report the
// truncation instead.
TEST(DecodeImage, HeadersClaimingGiganticPicturesAreRefusedFirst) {
  auto be32 = [](Bytes& b, uint32_t v) {
    for (int s : {24, 16, 8, 0}) b.push_back(static_cast<uint8_t>(v >> s));
  };
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  be32(png, 100000);
  be32(png, 100000);
  EXPECT_EQ(decode_error(png), "image too large: 100000 x 100000 pixels");

  // Little-endian TIFF: header, directory of 2 entries (ImageWidth, ImageLength as LONG).
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
  for (uint16_t tag : {256, 257}) {
    tiff.insert(tiff.end(), {static_cast<uint8_t>(tag & 0xff), static_cast<uint8_t>(tag >> 8), 4, 0,
                             1, 0, 0, 0});
    const uint32_t v = 100000;
    tiff.insert(tiff.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v >> 16), 0});
  }
  EXPECT_EQ(decode_error(tiff), "image too large: 100000 x 100000 pixels");

  // JPEG: SOI, APP0 (empty), SOF0 up to its width.
  const Bytes jpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 2, 0xff, 0xc0, 0, 17, 8, 0xfd, 0xe8, 0xfd, 0xe8};
  EXPECT_EQ(decode_error(jpeg), "image too large: 65000 x 65000 pixels");

  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0xe8, 0xfd, 0xe8, 0xfd};
  EXPECT_EQ(decode_error(gif), "image too large: 65000 x 65000 pixels");

  // At the limit a picture is allowed past the header check (and then fails as broken), given
  // enough bytes that its data could hold it.
  Bytes edge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  be32(edge, 7680);
  be32(edge, 32768);
  edge.resize(32 << 10);
  EXPECT_EQ(decode_error(edge).rfind("PNG: ", 0), 0u);
}

// A classic TIFF has 4-byte value fields; an 8-byte type there must not be read as 8 bytes.
// The entry ends the data, so reading its value as 8 bytes would run past the buffer.
TEST(DecodeImage, TiffEightByteTypeOnlyInBigTiff) {
  auto classic = [](uint16_t type) {
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
    for (uint16_t tag : {256, 257})
      t.insert(t.end(), {static_cast<uint8_t>(tag & 0xff), static_cast<uint8_t>(tag >> 8),
                         static_cast<uint8_t>(type), 0, 1, 0, 0, 0, 0xa0, 0x86, 0x01, 0});
    return t;  // exactly as long as the directory: no bytes after the last entry
  };
  EXPECT_EQ(decode_error(classic(4)), "image too large: 100000 x 100000 pixels");
  const Bytes long8 = classic(16);
  EXPECT_NE(decode_error(long8), "image too large: 100000 x 100000 pixels");
  // The same sizes as LONG8 in a BigTIFF directory are read.
  Bytes big = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  for (uint16_t tag : {256, 257}) {
    big.insert(big.end(), {static_cast<uint8_t>(tag & 0xff), static_cast<uint8_t>(tag >> 8), 16, 0,
                           1, 0, 0, 0, 0, 0, 0, 0});
    big.insert(big.end(), {0xa0, 0x86, 0x01, 0, 0, 0, 0, 0});
  }
  EXPECT_EQ(decode_error(big), "image too large: 100000 x 100000 pixels");
}

TEST(DecodeImage, PathReadsRegularFilesOnly) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vexil-decode-path-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto png =
      screenshot::encode_image(pattern(3, 3, true), 3, 3, ShotExportFormat::Png, 90).value();
  {
    std::ofstream out(dir / "a.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto ok = decode_image_bgra_path(dir / "a.png");
  ASSERT_TRUE(ok.ok()) << ok.error().text;
  EXPECT_EQ(ok->pixels, pattern(3, 3, true));
  EXPECT_FALSE(decode_image_bgra_path(dir).ok());
  EXPECT_FALSE(decode_image_bgra_path(dir / "missing.png").ok());
  std::filesystem::remove_all(dir);
}

}  // namespace decode_test
}  // namespace
}  // namespace vexil_app::shot_image_overlay

namespace vexil_app::shot_image_overlay {
namespace {
namespace decode_test {

// A JPEG whose one scan is repeated until it has `scans` of them: the scan counter runs before the
// decoder, so the repeats need not make sense to it.
Bytes jpeg_with_scans(size_t scans) {
  const auto base =
      screenshot::encode_image(pattern(16, 16, true), 16, 16, ShotExportFormat::Jpeg, 90).value();
  const Bytes jpeg(base.begin(), base.end());
  size_t sos = 0;
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xda) sos = i;  // entropy data never holds ff da
  EXPECT_GT(sos, 0u);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xff);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xd9);
  const Bytes scan(jpeg.begin() + static_cast<ptrdiff_t>(sos), jpeg.end() - 2);
  Bytes out(jpeg.begin(), jpeg.end() - 2);
  for (size_t i = 1; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xff, 0xd9});
  return out;
}

TEST(DecodeImage, JpegWithTooManyScansIsRefusedBeforeDecoding) {
  EXPECT_EQ(decoded(jpeg_with_scans(1)).width, 16u);
  const std::string at_limit = decode_error(jpeg_with_scans(kMaxJpegScans));
  EXPECT_EQ(at_limit.find("scans"), std::string::npos) << at_limit;
  EXPECT_EQ(decode_error(jpeg_with_scans(kMaxJpegScans + 1)), "JPEG: more than 1000 scans");
  // Markers hidden in an application segment do not count: the segment is skipped whole.
  Bytes hidden = {0xff, 0xd8, 0xff, 0xe1, 0x13, 0x8a};
  for (int i = 0; i < 2500; ++i) hidden.insert(hidden.end(), {0xff, 0xda});
  hidden.resize(6 + 0x1388);
  const Bytes one = jpeg_with_scans(1);
  hidden.insert(hidden.end(), one.begin() + 2, one.end());
  EXPECT_EQ(decoded(hidden).width, 16u);
}

TEST(DecodeImage, FilesOverTheCapAreRefusedFromTheirSize) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vexil-decode-cap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Sparse: a GIF header, then a hole up to one byte past the cap. Reading it would take seconds.
  const auto big = dir / "big.gif";
  {
    std::ofstream out(big, std::ios::binary);
    out.write("GIF89a\x10\x00\x10\x00", 10);
  }
  std::filesystem::resize_file(big, kMaxDecodeFileBytes + 1);
  auto refused = decode_image_bgra_path(big);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().fault, PictureFault::TooLarge);
  std::filesystem::resize_file(big, 64);
  EXPECT_NE(decode_image_bgra_path(big).error().fault, PictureFault::TooLarge);
  std::filesystem::remove_all(dir);
}

// Each format's picture ends where its own structure says, whatever follows it; a picture that
// does not add up (cut short) keeps all its bytes, and one whose end cannot be told cheaply too.
TEST(EncodedLength, EndsWhereThePictureEnds) {
  const auto encode = [](ShotExportFormat format) {
    const auto b = screenshot::encode_image(pattern(24, 16, false), 24, 16, format, 90).value();
    return Bytes(b.begin(), b.end());
  };
  const struct Case {
    const char* name;
    Bytes picture;
    bool told;  // false: its end is not looked for
  } cases[] = {
      {"png", encode(ShotExportFormat::Png), true},
      {"jpeg", encode(ShotExportFormat::Jpeg), true},
      {"jpeg of three scans", jpeg_with_scans(3), true},
      {"webp", encode(ShotExportFormat::Webp), true},
      {"animated webp", animated_webp(pattern(8, 8, true), pattern(8, 8, false), 8, 8), true},
      {"interlaced gif", interlaced_gif(12, 9), true},
      {"tiff", write_tiff(4, 4, Bytes(48, 0x20)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.picture.size(), 16u);
    EXPECT_EQ(encoded_length(c.picture), c.picture.size());
    for (const Bytes& junk : {Bytes(1, 0), Bytes(70000, 0xff), pattern(40, 40, true)}) {
      Bytes carried = c.picture;
      carried.insert(carried.end(), junk.begin(), junk.end());
      EXPECT_EQ(encoded_length(carried), c.told ? c.picture.size() : carried.size());
    }
    const Bytes cut(c.picture.begin(), c.picture.end() - 3);
    EXPECT_EQ(encoded_length(cut), cut.size());
    if (c.told && c.picture != jpeg_with_scans(3)) {  // the repeated scans do not decode
      Bytes carried = c.picture;
      carried.resize(carried.size() + 1000, 'x');
      const Bytes kept(carried.begin(),
                       carried.begin() + static_cast<ptrdiff_t>(encoded_length(carried)));
      EXPECT_EQ(decoded(kept).width, decoded(c.picture).width);
    }
  }
  EXPECT_EQ(encoded_length(Bytes{}), 0u);
  EXPECT_EQ(encoded_length(Bytes{'B', 'M', 9, 0, 0, 0}), 6u);  // claims less than a header
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// One colour, written row by row so the test itself holds one row.
Bytes flat_png(uint32_t w, uint32_t h) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes row(size_t{w} * 3, 0x40);
  for (uint32_t y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The address space of the process is capped just above what it uses, so the picture's buffer
// cannot be had: the decoder answers an error and the process goes on.
TEST(DecodeImageDeathTest, AllocationFailureIsAnErrorNotAnEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes png = flat_png(4000, 4000);  // 64 MB as BGRA
  auto child = [&] {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                       (rlim_t{16} << 20);
    const rlimit limit{cap, cap};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    auto image = decode_image_bgra(png);
    if (image.ok()) std::_Exit(3);
    std::fprintf(stderr, "error: %s\n", image.error().text.c_str());
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "error: (cannot allocate|out of memory)");
}
#endif

}  // namespace decode_test
}  // namespace
}  // namespace vexil_app::shot_image_overlay
