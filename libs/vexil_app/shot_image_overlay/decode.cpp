// The entry points of the decoder of pictures users bring in: the format from the first bytes, the
// size the header claims checked before a codec sees the bytes, and the reading of files. An
// allocation that fails inside a codec is caught here and answered as "out of memory".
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

}  // namespace

bool is_allocation_error(std::string_view error) {
  return error == "out of memory" || error.ends_with(": out of memory") ||
         error.starts_with("cannot allocate a ");
}

Result<std::optional<ImageSize>, std::string> image_header_size(std::span<const uint8_t> bytes) {
  const Format format = sniff(bytes);
  if (format == Format::Unknown) return Err{std::string("unsupported image format")};
  const std::optional<Size> size = header_size(format, bytes);
  if (!size) return std::optional<ImageSize>();
  if (auto bad = check_size(*size)) return Err{*bad};
  return std::optional<ImageSize>(
      ImageSize{static_cast<uint32_t>(size->width), static_cast<uint32_t>(size->height)});
}

Result<void, std::string> check_image_header(std::span<const uint8_t> bytes) {
  auto size = image_header_size(bytes);
  if (!size.ok()) return Err{size.error()};
  return {};
}

Result<bgra::Image, std::string> decode_image_bgra(std::span<const uint8_t> bytes) {
  const Format format = sniff(bytes);
  if (format == Format::Unknown) return Err{std::string("unsupported image format")};
  // The WebP and HEIF decoders read their headers first themselves.
  if (format != Format::Webp && format != Format::Heif)
    if (auto size = header_size(format, bytes))
      if (auto bad = check_size(*size)) return Err{*bad};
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
    return Err{std::string("out of memory")};
  } catch (const std::length_error&) {
    return Err{std::string("out of memory")};
  }
  return Err{std::string("unsupported image format")};
}

Result<std::string, std::string> read_image_file(const std::filesystem::path& path) {
  try {
    auto bytes = vexil_core::fs::read_file(path, kMaxDecodeFileBytes);
    if (!bytes.ok()) {
      if (bytes.error() == std::errc::file_too_large) return Err{std::string("file too large")};
      return Err{bytes.error().message()};
    }
    return std::move(*bytes);
  } catch (const std::bad_alloc&) {
    return Err{std::string("out of memory")};
  }
}

Result<bgra::Image, std::string> decode_image_bgra_path(const std::filesystem::path& path) {
  auto bytes = read_image_file(path);
  if (!bytes.ok()) return Err{bytes.error()};
  return decode_image_bgra(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace vexil_app::shot_image_overlay
