// The picture sizes the headers of PNG, JPEG, GIF and TIFF claim, read by our own parsing before
// a codec sees the bytes; the count of a JPEG's scans; and the limit every size is checked
// against.
#include <optional>
#include <string>

#include "vexil_app/shot_image_overlay/decode_internal.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay::decoding {
namespace {

uint32_t be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t le16(const uint8_t* p) { return uint32_t{p[1]} << 8 | p[0]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

PictureError too_large(Size s) {
  return picture_error(PictureFault::TooLarge, "image too large: " + std::to_string(s.width) +
                                                   " x " + std::to_string(s.height) + " pixels");
}

bool is_rst(uint8_t marker) { return marker >= 0xd0 && marker <= 0xd7; }

}  // namespace

// Refuses a size over the limit; a side of 0 is "empty image".
std::optional<PictureError> check_size(Size s) {
  if (s.width == 0 || s.height == 0) return picture_error(PictureFault::Damaged, "empty image");
  if (s.width * s.height > kMaxDecodePixels || s.width > UINT32_MAX || s.height > UINT32_MAX)
    return too_large(s);
  return std::nullopt;
}

std::optional<Size> png_size(Bytes b) {
  if (b.size() < 24 || !starts_with(b, "IHDR", 12)) return std::nullopt;
  return Size{be32(&b[16]), be32(&b[20])};
}

// Walks the markers up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC).
std::optional<Size> jpeg_size(Bytes b) {
  const std::optional<size_t> at = jpeg_frame_header(b);
  if (!at) return std::nullopt;
  return Size{be16(&b[*at + 7]), be16(&b[*at + 5])};
}

bool jpeg_arithmetic(Bytes b) {
  const std::optional<size_t> at = jpeg_frame_header(b);
  return at && b[*at + 1] >= 0xc9;  // SOF9 and after (DHT 0xc4, DAC 0xcc never start a frame)
}

std::optional<size_t> jpeg_frame_header(Bytes b) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xff) return std::nullopt;
    const uint8_t marker = b[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const bool sof =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (sof) {
      if (at + 9 > b.size()) return std::nullopt;
      return at;
    }
    at += 2 + be16(&b[at + 2]);
  }
  return std::nullopt;
}

// Counts the scans (SOS markers) of a JPEG stream, stopping once there are more than `limit`.
// Marker segments are skipped by their lengths; the entropy-coded data after a scan header runs
// to the next 0xff that is neither a stuffed zero nor a restart marker. Bytes where a marker is
// due are skipped up to the next 0xff, as the decoder itself resynchronises.
size_t jpeg_scans(Bytes b, size_t limit) {
  size_t at = 2, scans = 0;
  while (at + 1 < b.size()) {
    if (b[at] != 0xff) {
      const void* next = std::memchr(b.data() + at, 0xff, b.size() - at);
      if (!next) break;
      at = static_cast<size_t>(static_cast<const uint8_t*>(next) - b.data());
      continue;
    }
    const uint8_t marker = b[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) break;  // end of image
    if (marker == 0xd8 || is_rst(marker) || marker == 0x01 || marker == 0x00) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size()) break;
    at += 2 + be16(&b[at + 2]);
    if (marker != 0xda) continue;
    if (++scans > limit) break;
    while (at + 1 < b.size()) {
      const void* next = std::memchr(b.data() + at, 0xff, b.size() - at - 1);
      if (!next) {
        at = b.size();
        break;
      }
      at = static_cast<size_t>(static_cast<const uint8_t*>(next) - b.data());
      const uint8_t after = b[at + 1];
      if (after != 0x00 && after != 0xff && !is_rst(after)) break;
      at += after == 0xff ? 1 : 2;
    }
  }
  return scans;
}

std::optional<Size> gif_size(Bytes b) {
  if (b.size() < 10) return std::nullopt;
  return Size{le16(&b[6]), le16(&b[8])};
}

// The first directory's ImageWidth (256) and ImageLength (257), as far as the bytes reach.
std::optional<Size> tiff_size(Bytes b) {
  if (b.size() < 8) return std::nullopt;
  const bool little = b[0] == 'I';
  auto u16 = [&](size_t at) -> uint64_t { return little ? le16(&b[at]) : be16(&b[at]); };
  auto u32 = [&](size_t at) -> uint64_t {
    return little ? (u16(at + 2) << 16 | u16(at)) : (u16(at) << 16 | u16(at + 2));
  };
  auto u64 = [&](size_t at) -> uint64_t {
    return little ? (u32(at + 4) << 32 | u32(at)) : (u32(at) << 32 | u32(at + 4));
  };
  const bool big = u16(2) == 43;
  uint64_t ifd = 0, count = 0;
  size_t entry_size = 12, value_at = 8;
  if (big) {
    if (b.size() < 16) return std::nullopt;
    ifd = u64(8);
    if (ifd > b.size() || b.size() - ifd < 8) return std::nullopt;
    count = u64(ifd);
    ifd += 8;
    entry_size = 20;
    value_at = 12;
  } else {
    ifd = u32(4);
    if (ifd > b.size() || b.size() - ifd < 2) return std::nullopt;
    count = u16(ifd);
    ifd += 2;
  }
  std::optional<uint64_t> width, height;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = ifd + i * entry_size;
    if (at > b.size() || b.size() - at < entry_size) break;
    const uint64_t tag = u16(at);
    const uint64_t type = u16(at + 2);
    uint64_t value = 0;
    if (type == 3) {  // SHORT
      value = u16(at + value_at);
    } else if (type == 4) {  // LONG
      value = u32(at + value_at);
    } else if (type == 16 && big) {  // LONG8: an 8-byte value field exists only in BigTIFF
      value = u64(at + value_at);
    } else {
      continue;
    }
    if (tag == 256) width = value;
    if (tag == 257) height = value;
    if (width && height) return Size{*width, *height};
  }
  return std::nullopt;
}

}  // namespace vexil_app::shot_image_overlay::decoding
