// Image overlays of the annotation editor: reference pictures laid over a shot, normally or as the
// per-channel difference, their placement and drawing; the decoder of pictures users bring in; and
// the GIF writer that the comparison export and every GIF save use. Images are BGRA, 4 bytes a
// pixel, rows packed end to end. The stored forms are in json.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_image_overlay/picture_error.h"
#include "vexil_core/json/fwd.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_image_overlay {

enum class ShotOverlayBlend : uint8_t { Normal, Difference };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ShotOverlayBlend>);

// How the overlays are compared with the shot: drawn over it, or alternating with it.
enum class ShotOverlayCompareMode : uint8_t { Stacked, Flash };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ShotOverlayCompareMode>);

struct ShotOverlayCompare {
  ShotOverlayCompareMode mode = ShotOverlayCompareMode::Stacked;
  uint32_t flash_ms = 500;  // interval of the flash comparison

  friend bool operator==(const ShotOverlayCompare&, const ShotOverlayCompare&) = default;
};

// One reference picture on the canvas of a shot; positions in pixels of the shot's base image.
struct ShotImageOverlay {
  std::string name;
  std::shared_ptr<const std::vector<uint8_t>> image;  // BGRA, never changed after decoding
  uint32_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float x = 0;  // top-left corner of the unturned picture
  float y = 0;
  float scale = 1;     // canvas pixels per picture pixel; drawn at least 0.05
  float rotation = 0;  // degrees clockwise about the picture's centre
  float opacity = 0.5f;
  ShotOverlayBlend blend = ShotOverlayBlend::Normal;
  bool visible = true;
  bool locked = false;

  // Scales the picture to fit a cw x ch canvas (never enlarged, at least 0.05) and centres it.
  ShotImageOverlay& fit_center(float cw, float ch);
};

// Draws the overlays over the canvas in list order (the first lowest). Nothing with hide_all or an
// empty canvas; `full_opacity` draws every visible overlay as if opaque; `view_scale` maps canvas
// pixels to pixels of the buffer drawn into. Overlays that cannot be drawn are skipped, and so are
// pixels outside the canvas bytes.
void composite_image_overlays(std::span<uint8_t> canvas, uint32_t cw, uint32_t ch,
                              std::span<const ShotImageOverlay> overlays, bool hide_all,
                              bool full_opacity, float view_scale);

// ---- decoding pictures users bring in ----

// Largest picture decoded, in pixels (1 GiB as BGRA); a 7680 x 32768 scrolling capture fits.
inline constexpr uint64_t kMaxDecodePixels = uint64_t{1} << 28;
// Largest picture file decode_image_bgra_path reads; its size is checked before any byte is read.
inline constexpr uint64_t kMaxDecodeFileBytes = uint64_t{256} << 20;
// Most scans a JPEG may have: a progressive picture has about ten; thousands of tiny scans make
// the decoder redo the whole picture each time.
inline constexpr size_t kMaxJpegScans = 1000;

// The pixel size a picture's header claims.
struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// A PNG, JPEG, GIF (first frame), WebP (first frame of an animation), TIFF or HEIF picture as 8-bit
// straight BGRA, the format told by its first bytes. The size is read from the header before any
// pixel buffer exists: more than kMaxDecodePixels is TooLarge ("image too large: W x H pixels").
// Other faults: NotAPicture (a format not known), Damaged (a side of 0, more than 1000 JPEG
// scans, the codec's refusal), OutOfMemory: an allocation that fails never leaves this function
// as an exception.
vexil_core::Result<bgra::Image, PictureError> decode_image_bgra(std::span<const uint8_t> bytes);

// Whether the first bytes are of a format decode_image_bgra reads (PNG, JPEG, GIF, WebP, TIFF,
// HEIF): callers with another decoder for the rest ask this, not the error's text.
bool known_image_format(std::span<const uint8_t> bytes);

// Whether decode_image_bgra would start on these bytes: a known format whose header, as far as it
// is present, claims a size within the limit. The error is decode_image_bgra's.
vexil_core::Result<void, PictureError> check_image_header(std::span<const uint8_t> bytes);
// The same check, answering the size the header claims; nothing when the bytes end before it.
vexil_core::Result<std::optional<ImageSize>, PictureError> image_header_size(
    std::span<const uint8_t> bytes);

// The whole bytes of a picture: a known format whose header is complete, claims a size within
// the limit, and no more pixels than its data can hold (decode_image_bgra refuses such a picture
// as TooLarge: "image too large: W x H pixels in N bytes"). The size, or decode_image_bgra's
// error, or Damaged ("image header cut short").
vexil_core::Result<ImageSize, PictureError> check_image_bytes(std::span<const uint8_t> bytes);
// The length of the picture at the start of `bytes`, without what follows it (PNG through IEND,
// JPEG through its end marker, GIF through its trailer, WebP and BMP by their headers' lengths);
// all of `bytes` for other formats and for a picture whose structure does not add up.
size_t encoded_length(std::span<const uint8_t> bytes);
// The size the header of a whole picture file claims, checked as decode_image_bgra checks it
// (within the limit, and no more pixels than the data can hold) before any room is waited for;
// nothing when the header does not tell (WebP, HEIF, a header cut short).
vexil_core::Result<std::optional<ImageSize>, PictureError> claimed_image_size(
    std::span<const uint8_t> bytes);

// The bytes of a picture file: a regular file of at most kMaxDecodeFileBytes, else Unreadable
// with the file system's error, or TooLarge ("file too large", told from the size before reading).
vexil_core::Result<std::string, PictureError> read_image_file(const std::filesystem::path& path);

// read_image_file, then decode_image_bgra.
vexil_core::Result<bgra::Image, PictureError> decode_image_bgra_path(
    const std::filesystem::path& path);

// ---- the comparison GIF ----

// One frame of a GIF, borrowed from its owner.
struct GifFrame {
  std::span<const uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A looping GIF of `frames` in memory: each frame quantised to its own palette (fully transparent
// pixels become the palette's transparent entry, all others opaque), shown for delay_ms (at least
// 20 ms) in hundredths of a second. Errors: "gif needs frames", "gif frame" (a frame holds fewer
// bytes than its size says), or the quantiser's or encoder's text.
vexil_core::Result<std::vector<uint8_t>, std::string> encode_compare_gif_bytes(
    std::span<const GifFrame> frames, uint32_t delay_ms);

// Builds the GIF as encode_compare_gif_bytes does and writes it to `path` in one piece, creating
// or replacing the file. Nothing is written when encoding fails; a write error gives the file
// system's text.
vexil_core::Result<void, std::string> encode_compare_gif(const std::filesystem::path& path,
                                                         std::span<const GifFrame> frames,
                                                         uint32_t delay_ms);

}  // namespace vexil_app::shot_image_overlay
