// Reading pixels from the X server: MIT-SHM grabs (xcb_shm_get_image into a shared memory segment
// kept between grabs) with plain xcb_get_image as the fallback, and the conversion of ZPixmap data
// to packed BGRA with alpha 255.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/provider.h"
#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

// The layout of ZPixmap image data.
struct PixelFormat {
  uint8_t depth = 24;
  uint8_t bits_per_pixel = 32;
  uint8_t scanline_pad = 32;
  bool lsb_first = true;  // image byte order
  uint32_t red_mask = 0xff0000;
  uint32_t green_mask = 0x00ff00;
  uint32_t blue_mask = 0x0000ff;
};

// The format of images of a drawable with `depth` and `visual`; none for a depth the server does
// not list or a visual of another class than TrueColor/DirectColor.
std::optional<PixelFormat> pixel_format(const Connection& conn, uint8_t depth,
                                        xcb_visualid_t visual);

// Bytes per row of a ZPixmap image `width` pixels wide.
uint64_t zpixmap_stride(const PixelFormat& fmt, uint32_t width);

// Copies `height` rows of B, G, R, X pixels (32 bits each, little-endian) `src_stride` bytes apart
// into packed BGRA with alpha 255 at `dst`: the copy out of a grab and the alpha in one pass.
void copy_bgrx_opaque(const uint8_t* src, uint64_t src_stride, uint32_t width, uint32_t height,
                      uint8_t* dst);

// Converts `height` rows of ZPixmap data to packed BGRA with alpha 255 into `dst` (width × height
// × 4 bytes). False when `src_size` is too small or the format is not 16, 24 or 32 bits a pixel.
bool zpixmap_to_bgra(const uint8_t* src, size_t src_size, const PixelFormat& fmt, uint32_t width,
                     uint32_t height, uint8_t* dst);

class ImageGrabber {
 public:
  // `use_shm` false forces plain GetImage.
  explicit ImageGrabber(const Connection& conn, bool use_shm = true);
  ~ImageGrabber();
  ImageGrabber(const ImageGrabber&) = delete;
  ImageGrabber& operator=(const ImageGrabber&) = delete;

  // The rectangle (x, y, width, height) of `drawable`, which must lie inside it. The pixels are
  // written straight into `into` (a buffer the caller no longer needs): one of the right size is
  // neither allocated nor cleared again.
  vexil_core::Result<BgraImage, std::string> grab(xcb_drawable_t drawable, const PixelFormat& fmt,
                                                  int32_t x, int32_t y, uint32_t width,
                                                  uint32_t height, std::vector<uint8_t> into = {});
  // Whether grabs go through shared memory (false after SHM failed once).
  bool uses_shm() const;

 private:
  vexil_core::Result<BgraImage, std::string> grab_shm(xcb_drawable_t drawable,
                                                      const PixelFormat& fmt, int16_t x, int16_t y,
                                                      uint16_t width, uint16_t height, size_t bytes,
                                                      std::vector<uint8_t> into);
  vexil_core::Result<BgraImage, std::string> grab_plain(xcb_drawable_t drawable,
                                                        const PixelFormat& fmt, int16_t x,
                                                        int16_t y, uint16_t width, uint16_t height,
                                                        std::vector<uint8_t> into);
  // Makes the segment at least `bytes` large; false when shared memory cannot be used.
  bool ensure_segment(size_t bytes);
  void release_segment();

  const Connection& conn_;
  mutable std::mutex mu_;
  bool shm_ok_;
  uint32_t seg_ = 0;  // xcb_shm_seg_t, 0 when none is attached
  uint8_t* mem_ = nullptr;
  size_t mem_size_ = 0;
};

}  // namespace vexil_capture::x11
