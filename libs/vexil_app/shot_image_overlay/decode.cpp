// The entry points of the decoder of pictures users bring in: the format from the first bytes, the
// size the header claims checked before a codec sees the bytes, and the reading of files. An
// allocation that fails inside a codec is caught here and answered as OutOfMemory.
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vexil_app/shot_image_overlay/decode_internal.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/fs.h"

namespace vexil_app::shot_image_overlay {

using namespace decoding;
using vexil_core::Err;
using vexil_core::Result;

namespace {

enum class Format { Png, Jpeg, Gif, Webp, Tiff, Heif, Unknown };

Format sniff(Bytes b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return Format::Png;
  if (starts_with(b, "\xff\xd8\xff")) return Format::Jpeg;
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return Format::Gif;
  if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return Format::Webp;
  if (starts_with(b, std::string_view("II*\0", 4)) ||
      starts_with(b, std::string_view("MM\0*", 4)) ||
      starts_with(b, std::string_view("II+\0", 4)) || starts_with(b, std::string_view("MM\0+", 4)))
    return Format::Tiff;
  if (starts_with(b, "ftyp", 4)) {
    for (std::string_view brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
      if (starts_with(b, brand, 8)) return Format::Heif;
  }
  return Format::Unknown;
}

// The size the header claims, read by our own parsing; nothing when the bytes end first.
std::optional<Size> header_size(Format format, Bytes bytes) {
  switch (format) {
    case Format::Png:
      return png_size(bytes);
    case Format::Jpeg:
      return jpeg_size(bytes);
    case Format::Gif:
      return gif_size(bytes);
    case Format::Tiff:
      return tiff_size(bytes);
    case Format::Webp:  // sides of at most 2^24: the library reads them without decoding
      return webp_size(bytes);
    case Format::Heif:
      return heif_size(bytes);
    case Format::Unknown:
      break;
  }
  return std::nullopt;
}

// Pixels a decoder may make up beyond what the data can hold: a picture cut short is filled with
// grey by its decoder, up to this much (64 MB as BGRA).
constexpr uint64_t kFillPixels = uint64_t{1} << 24;

// The most pixels one byte of compressed data can stand for, per format: deflate expands at most
// 1032 times and a PNG pixel takes at least one bit; a Huffman-coded JPEG spends at least one bit
// on each 8 x 8 block's DC value; a GIF code of at least a byte and a half gives at most 4096
// pixels. Arithmetic-coded JPEGs and TIFF's fax codings can do far better and get a wide bound.
// WebP and HEIF: none (their sides are small enough already).
std::optional<uint64_t> pixels_per_byte(Format format, Bytes bytes) {
  switch (format) {
    case Format::Png:
      return uint64_t{1032} * 8;
    case Format::Jpeg:
      return jpeg_arithmetic(bytes) ? uint64_t{1} << 16 : uint64_t{512};
    case Format::Gif:
      return uint64_t{4096};
    case Format::Tiff:
      return uint64_t{1} << 19;
    default:
      return std::nullopt;
  }
}

// A header claiming more pixels than the file's data can hold, beyond a bounded fill, is refused:
// decoding it would cost the full picture's memory and time for a few bytes.
std::optional<PictureError> check_data_holds(Format format, Size size, Bytes bytes) {
  const std::optional<uint64_t> ratio = pixels_per_byte(format, bytes);
  if (!ratio) return std::nullopt;
  const uint64_t pixels = size.width * size.height;  // both checked to be within kMaxDecodePixels
  if (pixels <= kFillPixels || (pixels - kFillPixels) / *ratio <= bytes.size()) return std::nullopt;
  return picture_error(PictureFault::TooLarge, "image too large: " + std::to_string(size.width) +
                                                   " x " + std::to_string(size.height) +
                                                   " pixels in " + std::to_string(bytes.size()) +
                                                   " bytes");
}

PictureError not_a_picture() {
  return picture_error(PictureFault::NotAPicture, "unsupported image format");
}
PictureError out_of_memory() { return picture_error(PictureFault::OutOfMemory, "out of memory"); }

}  // namespace

bool known_image_format(std::span<const uint8_t> bytes) { return sniff(bytes) != Format::Unknown; }

Result<std::optional<ImageSize>, PictureError> image_header_size(std::span<const uint8_t> bytes) {
  const Format format = sniff(bytes);
  if (format == Format::Unknown) return Err{not_a_picture()};
  const std::optional<Size> size = header_size(format, bytes);
  if (!size) return std::optional<ImageSize>();
  if (auto bad = check_size(*size)) return Err{*bad};
  return std::optional<ImageSize>(
      ImageSize{static_cast<uint32_t>(size->width), static_cast<uint32_t>(size->height)});
}

Result<ImageSize, PictureError> check_image_bytes(std::span<const uint8_t> bytes) {
  const Format format = sniff(bytes);
  VEXIL_TRY_ASSIGN(std::optional<ImageSize> size, image_header_size(bytes));
  if (!size) return Err{picture_error(PictureFault::Damaged, "image header cut short")};
  if (auto bad = check_data_holds(format, Size{size->width, size->height}, bytes)) return Err{*bad};
  return *size;
}

Result<std::optional<ImageSize>, PictureError> claimed_image_size(std::span<const uint8_t> bytes) {
  const Format format = sniff(bytes);
  VEXIL_TRY_ASSIGN(std::optional<ImageSize> size, image_header_size(bytes));
  if (size)
    if (auto bad = check_data_holds(format, Size{size->width, size->height}, bytes))
      return Err{*bad};
  return size;
}

Result<void, PictureError> check_image_header(std::span<const uint8_t> bytes) {
  auto size = image_header_size(bytes);
  if (!size.ok()) return Err{size.error()};
  return {};
}

Result<bgra::Image, PictureError> decode_image_bgra(std::span<const uint8_t> bytes) {
  const Format format = sniff(bytes);
  if (format == Format::Unknown) return Err{not_a_picture()};
  // The WebP and HEIF decoders read their headers first themselves.
  if (format != Format::Webp && format != Format::Heif)
    if (auto size = header_size(format, bytes)) {
      if (auto bad = check_size(*size)) return Err{*bad};
      if (auto bad = check_data_holds(format, *size, bytes)) return Err{*bad};
    }
  try {
    switch (format) {
      case Format::Png:
        return decode_png(bytes);
      case Format::Jpeg:
        return decode_jpeg(bytes);
      case Format::Gif:
        return decode_gif(bytes);
      case Format::Webp:
        return decode_webp(bytes);
      case Format::Tiff:
        return decode_tiff(bytes);
      case Format::Heif:
        return decode_heif(bytes);
      case Format::Unknown:
        break;
    }
  } catch (const std::bad_alloc&) {
    return Err{out_of_memory()};
  } catch (const std::length_error&) {
    return Err{out_of_memory()};
  }
  return Err{not_a_picture()};
}

Result<std::string, PictureError> read_image_file(const std::filesystem::path& path) {
  try {
    auto bytes = vexil_core::fs::read_file(path, kMaxDecodeFileBytes);
    if (!bytes.ok()) {
      if (bytes.error() == std::errc::file_too_large)
        return Err{picture_error(PictureFault::TooLarge, "file too large")};
      return Err{PictureError{PictureFault::Unreadable, bytes.error().message(), bytes.error()}};
    }
    return std::move(*bytes);
  } catch (const std::bad_alloc&) {
    return Err{out_of_memory()};
  }
}

Result<bgra::Image, PictureError> decode_image_bgra_path(const std::filesystem::path& path) {
  auto bytes = read_image_file(path);
  if (!bytes.ok()) return Err{bytes.error()};
  return decode_image_bgra(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace vexil_app::shot_image_overlay
