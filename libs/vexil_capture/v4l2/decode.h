// Camera frames to packed BGRA (alpha 255), straight from the formats cameras deliver: MJPEG
// through libjpeg-turbo, YUYV 4:2:2 and NV12 by the integer ITU-R BT.601 limited-range rule,
// greyscale, RGB and BGR. Frames are device data: every size is checked, products are 64-bit,
// and a frame that does not decode is dropped (none), never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vexil_capture::v4l2 {

enum class FrameFormat { Mjpeg, Yuyv, Nv12, Grey, Rgb24, Bgr24 };

struct BgraFrame {
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The largest side a frame may have; a JPEG header asking for more is refused.
inline constexpr uint32_t kMaxFrameSide = 16384;

// YUYV: `data` is the flat Y0 U Y1 V sequence (its size a multiple of 4, at least width × height
// pixels). NV12: width and height even, exactly width × height × 3 / 2 bytes. Each writes
// width × height × 4 bytes at `dst`; false (nothing written) when the data does not fit the rule.
bool yuyv_to_bgra(std::span<const uint8_t> data, uint32_t width, uint32_t height, uint8_t* dst);
bool nv12_to_bgra(std::span<const uint8_t> data, uint32_t width, uint32_t height, uint8_t* dst);

// Decodes frames of one camera; keeps the JPEG decoder between frames. Not thread-safe.
class FrameDecoder {
 public:
  FrameDecoder();
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // A frame of `width` × `height` (MJPEG: the size in the JPEG header counts) or none.
  std::optional<BgraFrame> decode(FrameFormat format, uint32_t width, uint32_t height,
                                  std::span<const uint8_t> data);

 private:
  std::optional<BgraFrame> decode_jpeg(std::span<const uint8_t> data);
  void* jpeg_ = nullptr;  // tjhandle
};

}  // namespace vexil_capture::v4l2
