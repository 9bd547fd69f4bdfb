// Where a picture's own bytes end: a file may carry anything after its picture (a PNG followed by
// megabytes of junk still decodes), and a copy made for later use keeps only the picture.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay {

namespace {

using Bytes = std::span<const uint8_t>;

uint32_t be16_at(Bytes b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }
uint32_t be32_at(Bytes b, size_t at) { return be16_at(b, at) << 16 | be16_at(b, at + 2); }
uint32_t le32_at(Bytes b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
bool starts(Bytes b, std::initializer_list<uint8_t> magic) {
  if (b.size() < magic.size()) return false;
  size_t i = 0;
  for (uint8_t m : magic)
    if (b[i++] != m) return false;
  return true;
}

// Chunks up to and with IEND.
size_t png_end(Bytes b) {
  size_t at = 8;
  while (at + 12 <= b.size()) {
    const uint64_t end = uint64_t{at} + 12 + be32_at(b, at);
    if (end > b.size()) break;
    if (b[at + 4] == 'I' && b[at + 5] == 'E' && b[at + 6] == 'N' && b[at + 7] == 'D')
      return static_cast<size_t>(end);
    at = static_cast<size_t>(end);
  }
  return b.size();
}

// Segments and scans up to and with the EOI marker.
size_t jpeg_end(Bytes b) {
  size_t at = 2;
  while (at + 1 < b.size()) {
    if (b[at] != 0xff) break;
    while (at + 1 < b.size() && b[at + 1] == 0xff) ++at;  // fill bytes
    if (at + 1 >= b.size()) break;
    const uint8_t marker = b[at + 1];
    if (marker == 0xd9) return at + 2;
    if (marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size()) break;
    at += 2 + be16_at(b, at + 2);
    if (marker != 0xda) continue;
    // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF nor a restart.
    while (at + 1 < b.size() && !(b[at] == 0xff && b[at + 1] != 0 && b[at + 1] != 0xff &&
                                  !(b[at + 1] >= 0xd0 && b[at + 1] <= 0xd7)))
      ++at;
  }
  return b.size();
}

// Skips sub-blocks (a size byte, that many bytes, until a size of 0); past the end on a cut.
size_t gif_sub_blocks(Bytes b, size_t at) {
  while (at < b.size() && b[at] != 0) at += 1 + size_t{b[at]};
  return at + 1;
}

// Blocks up to and with the trailer.
size_t gif_end(Bytes b) {
  if (b.size() < 13) return b.size();
  size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  while (at < b.size()) {
    const uint8_t kind = b[at];
    if (kind == 0x3b) return at + 1;
    if (kind == 0x21) {
      at = gif_sub_blocks(b, at + 2);
    } else if (kind == 0x2c) {
      if (at + 10 > b.size()) break;
      const uint8_t flags = b[at + 9];
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      at = gif_sub_blocks(b, at + 1);  // after the LZW code size
    } else {
      break;
    }
  }
  return b.size();
}

}  // namespace

size_t encoded_length(std::span<const uint8_t> b) {
  if (starts(b, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return png_end(b);
  if (starts(b, {0xff, 0xd8, 0xff})) return jpeg_end(b);
  if (starts(b, {'G', 'I', 'F', '8'})) return gif_end(b);
  if (starts(b, {'R', 'I', 'F', 'F'}) && b.size() >= 12 && b[8] == 'W' && b[9] == 'E' &&
      b[10] == 'B' && b[11] == 'P') {
    const uint64_t riff = le32_at(b, 4);
    const uint64_t end = 8 + riff + (riff & 1);
    return end <= b.size() ? static_cast<size_t>(end) : b.size();
  }
  if (starts(b, {'B', 'M'}) && b.size() >= 6) {
    const uint64_t file = le32_at(b, 2);
    return file >= 26 && file <= b.size() ? static_cast<size_t>(file) : b.size();
  }
  return b.size();  // TIFF, HEIF and the rest: their ends are not cheap to tell
}

}  // namespace vexil_app::shot_image_overlay
