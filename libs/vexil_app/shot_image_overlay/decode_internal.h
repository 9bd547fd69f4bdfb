// Pieces shared by the sources of the picture decoder: the sizes headers claim with their limit
// (decode_headers.cpp) and the codecs that turn each format into BGRA (decode_codecs.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_image_overlay/picture_error.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_image_overlay::decoding {

using Bytes = std::span<const uint8_t>;
using Decoded = vexil_core::Result<bgra::Image, PictureError>;

// A codec's refusal of data it cannot decode.
inline vexil_core::Err<PictureError> damaged(std::string text) {
  return vexil_core::Err{picture_error(PictureFault::Damaged, std::move(text))};
}

inline bool starts_with(Bytes b, std::string_view magic, size_t at = 0) {
  return b.size() >= at + magic.size() &&
         std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

struct Size {
  uint64_t width = 0;
  uint64_t height = 0;
};

// Refuses a size over the limit (TooLarge); a side of 0 is Damaged ("empty image").
std::optional<PictureError> check_size(Size s);

// The sizes the headers claim, read by our own parsing; nothing when the bytes end before them.
std::optional<Size> png_size(Bytes b);
std::optional<Size> jpeg_size(Bytes b);
// Where the frame header (SOFn marker) of a JPEG starts, when its size fields are present.
std::optional<size_t> jpeg_frame_header(Bytes b);
// True when the frame is arithmetic-coded (SOF9 to SOF15).
bool jpeg_arithmetic(Bytes b);
std::optional<Size> gif_size(Bytes b);
std::optional<Size> tiff_size(Bytes b);
// Counts the scans (SOS markers) of a JPEG stream, stopping once there are more than `limit`.
size_t jpeg_scans(Bytes b, size_t limit);

// The sizes WebP and HEIF headers claim, read by their libraries without decoding.
std::optional<Size> webp_size(Bytes b);
std::optional<Size> heif_size(Bytes bytes);

// The codecs: the picture as straight BGRA, its size checked before any pixel buffer exists.
Decoded decode_png(Bytes bytes);
Decoded decode_jpeg(Bytes bytes);
Decoded decode_gif(Bytes bytes);
Decoded decode_webp(Bytes bytes);
Decoded decode_tiff(Bytes bytes);
Decoded decode_heif(Bytes bytes);

}  // namespace vexil_app::shot_image_overlay::decoding
